// The program's skin-change observer.
#include "skin_observer.h"

SkinChangedObserver* GetSkinObserver() {
  static auto* const observer = new SkinChangedObserver;
  return observer;
}
