#include "yuv_steps.h"

#include "failure.h"
#include "opencv_steps.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace til {

namespace {

// OpenCV converts YUY2 in whole pixel pairs. A row of odd width ends in half a
// pair (Y, Cb); it is completed with the same Y and the Cr of the pair before,
// or neutral chroma when there is none.
cv::Mat whole_pairs(const ImageView& yuy2)
{
    const cv::Mat rows = as_mat(yuy2, 2);
    if (yuy2.width % 2 == 0)
        return rows;
    cv::Mat padded(yuy2.height, yuy2.width + 1, CV_8UC2);
    const size_t row_bytes = static_cast<size_t>(yuy2.width) * 2;
    for (int y = 0; y < yuy2.height; ++y) {
        uint8_t* row = padded.ptr(y);
        std::memcpy(row, yuy2.row(y), row_bytes);
        row[row_bytes] = row[row_bytes - 2];
        row[row_bytes + 1] = row_bytes >= 4 ? row[row_bytes - 3] : 128;
    }
    return padded;
}

// OpenCV's I420 needs an even size; an odd edge repeats its last row or column.
cv::Mat even_sized(const ImageView& source)
{
    const cv::Mat picture = as_mat(source, 3);
    if (source.width % 2 == 0 && source.height % 2 == 0)
        return picture;
    cv::Mat padded;
    cv::copyMakeBorder(picture, padded, 0, source.height % 2, 0, source.width % 2, cv::BORDER_REPLICATE);
    return padded;
}

}  // namespace

Dib yuy2_to_24_generic(const ImageView& yuy2, bool rgb)
{
    Dib result = Dib::allocate(yuy2.width, yuy2.height, 24);
    mapping_exceptions<cv::Exception>(TIL_ERROR_COLOR_CONVERSION, [&] {
        const int code = rgb ? cv::COLOR_YUV2RGB_YUY2 : cv::COLOR_YUV2BGR_YUY2;
        const cv::Mat pairs = whole_pairs(yuy2);
        cv::Mat out = as_mat(result);
        if (pairs.cols == yuy2.width) {
            cv::cvtColor(pairs, out, code);
            require(out.data == result.pixels.data(), TIL_ERROR_COLOR_CONVERSION);
            return;
        }
        cv::Mat converted;
        cv::cvtColor(pairs, converted, code);
        converted.colRange(0, yuy2.width).copyTo(out);
    });
    return result;
}

void to_nv12_generic(const ImageView& source, bool rgb, uint8_t* const planes[2], const int strides[2])
{
    mapping_exceptions<cv::Exception>(TIL_ERROR_COLOR_CONVERSION, [&] {
        const cv::Mat picture = even_sized(source);
        cv::Mat i420;
        cv::cvtColor(picture, i420, rgb ? cv::COLOR_RGB2YUV_I420 : cv::COLOR_BGR2YUV_I420);
        const int chroma_width = picture.cols / 2;
        const int chroma_height = picture.rows / 2;
        cv::Mat luma(source.height, source.width, CV_8UC1, planes[0], static_cast<size_t>(strides[0]));
        i420(cv::Rect(0, 0, source.width, source.height)).copyTo(luma);
        // I420 keeps Cb and Cr in planes of their own; NV12 interleaves them.
        const uint8_t* cb = i420.ptr(picture.rows);
        const uint8_t* cr = cb + static_cast<size_t>(chroma_width) * chroma_height;
        const cv::Mat planes_apart[2] = {cv::Mat(chroma_height, chroma_width, CV_8UC1, const_cast<uint8_t*>(cb)),
                                         cv::Mat(chroma_height, chroma_width, CV_8UC1, const_cast<uint8_t*>(cr))};
        cv::Mat chroma(chroma_height, chroma_width, CV_8UC2, planes[1], static_cast<size_t>(strides[1]));
        cv::merge(planes_apart, 2, chroma);
        require(chroma.data == planes[1] && luma.data == planes[0], TIL_ERROR_COLOR_CONVERSION);
    });
}

}  // namespace til
