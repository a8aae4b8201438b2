// The handle's life cycle through the exports.
#include "test_images.h"

#include <til/til.h>

#include <gtest/gtest.h>

using til_test::Handle;

TEST(Handle, LifecycleAndNullHandle) {
  Handle handle{TIL_Create()};
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(TIL_GetAccMode(handle.get()), -1);
  EXPECT_EQ(TIL_Startup(handle.get()), 0);
  // No accelerated libraries are installed on the machines that build this.
  EXPECT_EQ(TIL_GetAccMode(handle.get()), 0);
  EXPECT_EQ(TIL_Cleanup(handle.get()), 0);
  EXPECT_EQ(TIL_GetAccMode(handle.get()), 0);

  EXPECT_EQ(TIL_Startup(nullptr), TIL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(TIL_Cleanup(nullptr), TIL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(TIL_Delete(nullptr), TIL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(TIL_GetAccMode(nullptr), -1);
}
