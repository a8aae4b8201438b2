#include "test_images.h"

#include <til/til.h>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

using namespace til_test;

namespace {

// A smooth picture, so that chroma subsampling choices stay within a level or two.
cv::Mat smooth_bgr(int width, int height)
{
    cv::Mat image(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uint8_t>(40 + x * 3), static_cast<uint8_t>(200 - y * 2),
                                                   static_cast<uint8_t>(90 + (x + y)));
    return image;
}

std::vector<uint8_t> as_dib(const cv::Mat& image)
{
    const int bits = static_cast<int>(image.elemSize()) * 8;
    std::vector<uint8_t> dib(stride(image.cols, bits) * static_cast<size_t>(image.rows), 0);
    image.copyTo(view(dib, image.cols, image.rows, bits));
    return dib;
}

}  // namespace

TEST(ColourPlanes, Nv12MatchesStudioRangeBt601)
{
    const Handle handle = started_handle();
    for (const auto& [width, height] : {std::pair{32, 16}, std::pair{17, 9}}) {
        const cv::Mat bgr = smooth_bgr(width, height);
        const auto source = as_dib(bgr);

        // OpenCV's I420 is the same BT.601 studio range, with the chroma planes apart.
        const int even_width = width + width % 2;
        const int even_height = height + height % 2;
        cv::Mat padded;
        cv::copyMakeBorder(bgr, padded, 0, even_height - height, 0, even_width - width, cv::BORDER_REPLICATE);
        cv::Mat i420;
        cv::cvtColor(padded, i420, cv::COLOR_BGR2YUV_I420);
        const cv::Mat expected_luma = i420.rowRange(0, even_height).colRange(0, width);
        const int chroma_width = even_width / 2;
        const int chroma_height = even_height / 2;
        uint8_t* const u_plane = i420.ptr(even_height);
        const cv::Mat u(chroma_height, chroma_width, CV_8UC1, u_plane);
        const cv::Mat v(chroma_height, chroma_width, CV_8UC1, u_plane + chroma_width * chroma_height);

        const int luma_stride = width + 5;  // planes with strides of the caller's own
        const int chroma_stride = even_width + 3;
        std::vector<uint8_t> luma(static_cast<size_t>(luma_stride) * height, 0);
        std::vector<uint8_t> chroma(static_cast<size_t>(chroma_stride) * chroma_height, 0);
        unsigned char* const planes[2] = {luma.data(), chroma.data()};
        const int strides[2] = {luma_stride, chroma_stride};
        for (int format : {TIL_DIB_BGR, TIL_DIB_RGB}) {
            std::vector<uint8_t> input = source;
            if (format == TIL_DIB_RGB)
                cv::cvtColor(view(source, width, height, 24), view(input, width, height, 24), cv::COLOR_BGR2RGB);
            ASSERT_EQ(TIL_DIB_To_NV12(handle.get(), format, width, height, input.data(), planes, strides), 0);
            const cv::Mat actual_luma(height, width, CV_8UC1, luma.data(), static_cast<size_t>(luma_stride));
            EXPECT_LE(largest_difference(expected_luma(cv::Rect(0, 0, width, height)), actual_luma), 1) << width;
            const cv::Mat actual_chroma(chroma_height, chroma_width, CV_8UC2, chroma.data(),
                                        static_cast<size_t>(chroma_stride));
            cv::Mat expected_chroma;
            cv::merge(std::vector<cv::Mat>{u, v}, expected_chroma);
            EXPECT_LE(largest_difference(expected_chroma, actual_chroma), 3) << width;
            // Bytes past each row of the caller's planes are left alone.
            EXPECT_EQ(luma[width], 0);
            EXPECT_EQ(chroma[even_width], 0);
        }
    }
}

TEST(ColourPlanes, Yuy2MatchesOpenCv)
{
    const Handle handle = started_handle();
    for (const auto& [width, height] : {std::pair{16, 4}, std::pair{10, 3}}) {
        cv::Mat yuy2(height, width, CV_8UC2);
        cv::randu(yuy2, cv::Scalar(16, 16), cv::Scalar(235, 240));
        for (const auto& [format, code] : {std::pair{TIL_DIB_BGR, cv::COLOR_YUV2BGR_YUY2},
                                           std::pair{TIL_DIB_RGB, cv::COLOR_YUV2RGB_YUY2}}) {
            cv::Mat expected;
            cv::cvtColor(yuy2, expected, code);
            unsigned char* raw = nullptr;
            ASSERT_EQ(TIL_YUY2_To_DIB(handle.get(), width, height, yuy2.data, format, &raw), 0);
            const Block output{raw};
            // Both are BT.601 studio range; their fixed-point roundings differ by a few levels.
            EXPECT_LE(largest_difference(expected, view(output.get(), width, height, 24)), 4) << width;
            EXPECT_TRUE(padding_is_zero(output.get(), width, height, 24));
        }
    }
}
