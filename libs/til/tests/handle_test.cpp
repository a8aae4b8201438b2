/*
 * Checks how a handle arrives at a back end and which raw image sizes are accepted. The first test
 * takes a handle through the exports in the order create, start, clean up, delete; the next two
 * build a TIL_CONTEXT directly, to choose the processor type and search folders or to set accMode
 * by hand. A context that was not started routes to no back end, and a started one that finds no
 * accelerated libraries routes to the generic one.
 */
#include "handle.h"
#include "raw_image.h"
#include "test_images.h"

#include <til/til.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using til_test::Handle;

TEST(Handle, LifecycleAndNullHandle)
{
    Handle handle{TIL_Create()};
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(TIL_GetAccMode(handle.get()), -1);
    EXPECT_EQ(TIL_Startup(handle.get()), 0);
    // No accelerated libraries are installed on the machines that build this.
    EXPECT_EQ(TIL_GetAccMode(handle.get()), 0);
    // Cleaning up leaves the mode at 0; it does not go back to the -1 of a handle that was not
    // started.
    EXPECT_EQ(TIL_Cleanup(handle.get()), 0);
    EXPECT_EQ(TIL_GetAccMode(handle.get()), 0);

    EXPECT_EQ(TIL_Startup(nullptr), 1);
    EXPECT_EQ(TIL_Cleanup(nullptr), 1);
    EXPECT_EQ(TIL_Delete(nullptr), 1);
    EXPECT_EQ(TIL_GetAccMode(nullptr), -1);
}

TEST(Handle, AcceleratedBackEndIsProbedOnlyOnIntelAndOnlyInTheGivenFolders)
{
    const std::vector<std::filesystem::path> no_folders;
    const std::vector<std::filesystem::path> empty_folder{std::filesystem::temp_directory_path() / "til-no-ipp"};
    for (int cpu_type : {0, 1, 2}) {
        for (const auto& folders : {no_folders, empty_folder}) {
            TIL_CONTEXT handle;
            til::start_up(handle, cpu_type, folders);
            EXPECT_EQ(handle.accMode, 0);
            EXPECT_EQ(handle.ipp.ippcc_module, nullptr);
            EXPECT_EQ(til::backend_of(handle), til::Backend::generic);
        }
    }
}

TEST(Handle, NeverStartedHandleRoutesToNoBackEnd)
{
    TIL_CONTEXT handle;
    EXPECT_EQ(til::backend_of(handle), til::Backend::none);
    handle.accMode = 1;  // chosen once, but its libraries are gone after TIL_Cleanup
    EXPECT_EQ(til::backend_of(handle), til::Backend::generic);
}

TEST(RawImage, RowStrideFollowsTheConvention)
{
    struct Case {
        int width;
        int bits;
        int64_t stride;
    };
    // Rows round up to 4 bytes: 33 one-bit pixels need 5 bytes and take 8.
    for (const Case& c : {Case{1, 1, 4}, Case{3, 24, 12}, Case{5, 8, 8}, Case{33, 1, 8}, Case{1, 32, 4},
                          Case{4608, 24, 13824}, Case{7, 24, 24}}) {
        EXPECT_EQ(til::row_stride(c.width, c.bits), c.stride) << c.width << " x " << c.bits;
    }
}

TEST(RawImage, SizesThatCannotBeOneBlockAreRefused)
{
    EXPECT_TRUE(til::is_valid_size(1, 1, 1));
    EXPECT_FALSE(til::is_valid_size(0, 1, 24));
    EXPECT_FALSE(til::is_valid_size(1, -1, 24));
    EXPECT_FALSE(til::is_valid_size(INT32_MAX, 1, 32));
    EXPECT_FALSE(til::is_valid_size(65536, 65536, 8));
}
