// The exported class's factory and its release.
#include <new>

#include "engine.h"

CDLL_CamvexImp* CDLL_CamvexImp::CreateInstance() { return new (std::nothrow) camvex::CDLL_Camvex(); }

void CDLL_CamvexImp::Realease(CDLL_CamvexImp*& engine) {
  if (!engine) return;
  delete engine;
  engine = nullptr;
}
