// The exported class's own members: construction, copying, the factory and its release.
#include <new>

#include "engine.h"

CDLL_CamvexImp::CDLL_CamvexImp() = default;
CDLL_CamvexImp::CDLL_CamvexImp(const CDLL_CamvexImp&) = default;
CDLL_CamvexImp& CDLL_CamvexImp::operator=(const CDLL_CamvexImp&) { return *this; }
CDLL_CamvexImp::~CDLL_CamvexImp() = default;

CDLL_CamvexImp* CDLL_CamvexImp::CreateInstance() { return new (std::nothrow) camvex::CDLL_Camvex(); }

void CDLL_CamvexImp::Realease(CDLL_CamvexImp*& engine) {
  if (!engine) return;
  delete engine;
  engine = nullptr;
}
