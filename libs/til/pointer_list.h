// The growable array behind path lists (TIL_LIST) and JPEG lists (TIL_HLIST):
// pointers to TUL_Alloc blocks that the list owns, in the order they were added.
#pragma once

#include <til/til.h>

#include <vector>

struct TIL_POINTER_LIST {
  std::vector<void*> entries;
};
