// Exported path lists.
#include "failure.h"
#include "pointer_list.h"

#include <tul/tul.h>

#include <cstring>
#include <new>
#include <string_view>

using namespace til;

namespace {

void free_paths(TIL_LIST& list) {
  for (void* path : list.entries) TUL_Free(path);
  std::vector<void*>().swap(list.entries);
}

}  // namespace

extern "C" {

TIL_LIST* TIL_List_Create(void) { return new (std::nothrow) TIL_POINTER_LIST; }

TIL_HLIST* TIL_HList_Create(void) { return TIL_List_Create(); }

int TIL_List_Add(TIL_LIST* list, const char16_t* path) {
  return guarded([&] {
    require(list != nullptr, TIL_ERROR_INVALID_HANDLE);
    require(path != nullptr, TIL_ERROR_NULL_POINTER);
    const size_t bytes = (std::u16string_view(path).size() + 1) * sizeof(char16_t);
    require(bytes <= INT32_MAX, TIL_ERROR_OUT_OF_MEMORY);
    list->entries.reserve(list->entries.size() + 1);
    void* copy = TUL_Alloc(static_cast<int>(bytes));
    require(copy != nullptr, TIL_ERROR_OUT_OF_MEMORY);
    std::memcpy(copy, path, bytes);
    list->entries.push_back(copy);
  });
}

int TIL_List_Count(TIL_LIST* list, int* count) {
  return guarded([&] {
    if (count != nullptr) *count = 0;
    require(list != nullptr, TIL_ERROR_INVALID_HANDLE);
    require(count != nullptr, TIL_ERROR_NULL_POINTER);
    *count = static_cast<int>(list->entries.size());
  });
}

int TIL_List_Clear(TIL_LIST* list) {
  if (list == nullptr) return TIL_ERROR_INVALID_HANDLE;
  free_paths(*list);
  return TIL_ERROR_NONE;
}

int TIL_List_Delete(TIL_LIST* list) {
  if (list == nullptr) return TIL_ERROR_INVALID_HANDLE;
  free_paths(*list);
  delete list;
  return TIL_ERROR_NONE;
}
}
