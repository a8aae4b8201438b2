// Exported JPEG lists: items of {length, data} whose data blocks the list owns.
#include "failure.h"
#include "pointer_list.h"

#include <tul/tul.h>

using namespace til;

namespace {

// Frees each data block before its item, because the item holds the only pointer to the block that
// the list has.
void free_items(TIL_HLIST& list) {
  for (void* entry : list.entries) {
    TUL_Free(static_cast<TIL_HLIST_ITEM*>(entry)->data);
    TUL_Free(entry);
  }
  // Swapping with an empty vector also gives back the capacity, which clear would keep. The list
  // itself stays usable.
  std::vector<void*>().swap(list.entries);
}

}  // namespace

extern "C" {

// Ownership of data passes to the list only on success; after an error the caller still has to
// free it.
int TIL_HList_Add(TIL_HLIST* list, int length, unsigned char* data) {
  return guarded([&] {
    require(list != nullptr, TIL_ERROR_INVALID_HANDLE);
    require(length > 0, TIL_ERROR_INVALID_SIZE);
    require(data != nullptr, TIL_ERROR_NULL_POINTER);
    // Reserving first means push_back below cannot throw, so the new item cannot be lost between
    // its allocation and the list.
    list->entries.reserve(list->entries.size() + 1);
    auto* item = static_cast<TIL_HLIST_ITEM*>(TUL_Alloc(sizeof(TIL_HLIST_ITEM)));
    require(item != nullptr, TIL_ERROR_OUT_OF_MEMORY);
    item->length = length;
    item->data = data;
    list->entries.push_back(item);
  });
}

int TIL_HList_Count(TIL_HLIST* list, int* count) {
  if (list == nullptr) return TIL_ERROR_INVALID_HANDLE;
  *count = static_cast<int>(list->entries.size());
  return TIL_ERROR_NONE;
}

int TIL_HList_Clear(TIL_HLIST* list) {
  if (list == nullptr) return TIL_ERROR_INVALID_HANDLE;
  free_items(*list);
  return TIL_ERROR_NONE;
}

int TIL_HList_Delete(TIL_HLIST* list) {
  if (list == nullptr) return TIL_ERROR_INVALID_HANDLE;
  free_items(*list);
  delete list;
  return TIL_ERROR_NONE;
}

}  // extern "C"
