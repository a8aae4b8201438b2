// The path list exports.
#include <til/til.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Frees the list on every way out of a test, also when a fatal assertion returns early.
struct ListDeleter {
  void operator()(TIL_LIST* list) const { TIL_List_Delete(list); }
};
using List = std::unique_ptr<TIL_LIST, ListDeleter>;

int count_of(TIL_LIST* list) {
  // Starts at a value no count can have, so an export that returns 0 without writing is noticed.
  int count = -1;
  EXPECT_EQ(TIL_List_Count(list, &count), 0);
  return count;
}

}  // namespace

TEST(PathList, AddsCopiesCountsClearsAndRefills) {
  const List list{TIL_List_Create()};
  ASSERT_NE(list, nullptr);
  std::u16string path = u"/home/\u00e9l\u00e8ve/IMG_0001.jpg";
  ASSERT_EQ(TIL_List_Add(list.get(), path.c_str()), 0);
  path.assign(path.size(), u'x');  // the list holds its own copy
  // An empty path is an entry like any other, hence the count of 2.
  ASSERT_EQ(TIL_List_Add(list.get(), u""), 0);
  EXPECT_EQ(count_of(list.get()), 2);

  ASSERT_EQ(TIL_List_Clear(list.get()), 0);
  EXPECT_EQ(count_of(list.get()), 0);
  ASSERT_EQ(TIL_List_Add(list.get(), u"/tmp/a.jpg"), 0);
  EXPECT_EQ(count_of(list.get()), 1);
}

TEST(PathList, RefusesNullListAndPath) {
  // Starts nonzero to show that the count is set to 0 even when the list is refused.
  int count = 7;
  EXPECT_EQ(TIL_List_Count(nullptr, &count), TIL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(TIL_List_Add(nullptr, u"/tmp/a.jpg"), TIL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(TIL_List_Clear(nullptr), TIL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(TIL_List_Delete(nullptr), TIL_ERROR_INVALID_HANDLE);

  const List list{TIL_HList_Create()};
  EXPECT_EQ(TIL_List_Add(list.get(), nullptr), TIL_ERROR_NULL_POINTER);
  EXPECT_EQ(TIL_List_Count(list.get(), nullptr), TIL_ERROR_NULL_POINTER);
  // The refused null path must not have left an entry behind.
  EXPECT_EQ(count_of(list.get()), 0);
}
