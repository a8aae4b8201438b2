// JPEG lists own the blocks they are given.
#include "file_test_support.h"

using namespace files_test;

namespace {

// Blocks come from TUL_Alloc because the list takes over and frees what it accepts, so stack or
// static memory would not do.
unsigned char* block_of(int length) { return static_cast<unsigned char*>(TUL_Alloc(length)); }

TEST(JpegList, ItemsAreCheckedCountedClearedAndFreed) {
  TIL_HLIST* list = TIL_HList_Create();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(TIL_HList_Add(nullptr, 4, nullptr), TIL_ERROR_INVALID_HANDLE);
  unsigned char* kept = block_of(4);
  // A refused add leaves the block with the caller, so the same block can go in afterwards.
  EXPECT_EQ(TIL_HList_Add(list, 0, kept), TIL_ERROR_INVALID_SIZE);
  EXPECT_EQ(TIL_HList_Add(list, 4, nullptr), TIL_ERROR_NULL_POINTER);
  EXPECT_EQ(TIL_HList_Add(list, 4, kept), 0);
  EXPECT_EQ(TIL_HList_Add(list, 8, block_of(8)), 0);
  int count = -1;
  EXPECT_EQ(TIL_HList_Count(list, &count), 0);
  EXPECT_EQ(count, 2);
  // The 42 must survive, showing that a refused count writes nothing to its output.
  count = 42;
  EXPECT_EQ(TIL_HList_Count(nullptr, &count), TIL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(count, 42);
  EXPECT_EQ(TIL_HList_Clear(list), 0);
  EXPECT_EQ(TIL_HList_Count(list, &count), 0);
  EXPECT_EQ(count, 0);
  // Clearing leaves the handle usable, and Delete then runs with this block still in the list.
  EXPECT_EQ(TIL_HList_Add(list, 2, block_of(2)), 0);
  EXPECT_EQ(TIL_HList_Delete(list), 0);
  EXPECT_EQ(TIL_HList_Clear(nullptr), TIL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(TIL_HList_Delete(nullptr), TIL_ERROR_INVALID_HANDLE);
}

}  // namespace
