#include "swscale_steps.h"

#include "failure.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstring>
#include <memory>
#include <vector>

namespace til {

namespace {

AVPixelFormat pixel_format(SwsLayout layout)
{
    switch (layout) {
    case SwsLayout::rgb24:
        return AV_PIX_FMT_RGB24;
    case SwsLayout::bgr24:
        return AV_PIX_FMT_BGR24;
    case SwsLayout::yuyv422:
        return AV_PIX_FMT_YUYV422;
    case SwsLayout::bgra:
        return AV_PIX_FMT_BGRA;
    case SwsLayout::argb:
        return AV_PIX_FMT_ARGB;
    case SwsLayout::gray_alpha:
        return AV_PIX_FMT_YA8;
    case SwsLayout::gray:
        return AV_PIX_FMT_GRAY8;
    case SwsLayout::nv12:
        return AV_PIX_FMT_NV12;
    }
    return AV_PIX_FMT_NONE;
}

struct ContextFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
using Context = std::unique_ptr<SwsContext, ContextFree>;

Context make_context(const ImageView& source, SwsLayout from, SwsLayout to)
{
    Context context{sws_getContext(source.width, source.height, pixel_format(from), source.width, source.height,
                                   pixel_format(to), SWS_FAST_BILINEAR, nullptr, nullptr, nullptr)};
    require(context != nullptr, TIL_ERROR_ALLOC_SWS_CONTEXT);
    return context;
}

size_t bytes_per_pixel(SwsLayout layout)
{
    switch (layout) {
    case SwsLayout::gray:
    case SwsLayout::nv12:
        return 1;
    case SwsLayout::yuyv422:
    case SwsLayout::gray_alpha:
        return 2;
    case SwsLayout::rgb24:
    case SwsLayout::bgr24:
        return 3;
    case SwsLayout::bgra:
    case SwsLayout::argb:
        return 4;
    }
    return 4;
}

// libswscale reads and writes whole vector blocks past the end of a row (a
// tight 4 x 4 gray output corrupts the heap), so it only ever works on planes
// with room to spare, and rows are copied in and out of them.
class RoomyPlane {
public:
    RoomyPlane(size_t row_bytes, int rows)
        : row_bytes_(row_bytes), stride_((row_bytes + 63) / 64 * 64 + 64),
          bytes_(stride_ * (static_cast<size_t>(rows) + 1))
    {
    }

    uint8_t* data() { return bytes_.data(); }
    int stride() const { return static_cast<int>(stride_); }

    // Copies the rows in; the pixel after each row repeats the last one, and
    // the row after the last repeats it, for chroma taken from pairs.
    void copy_in(const ImageView& source, SwsLayout layout)
    {
        for (int y = 0; y < source.height; ++y) {
            uint8_t* row = bytes_.data() + stride_ * static_cast<size_t>(y);
            std::memcpy(row, source.row(y), row_bytes_);
            repeat_last_pixel(row, layout);
        }
        const size_t last = stride_ * static_cast<size_t>(source.height - 1);
        std::memcpy(bytes_.data() + last + stride_, bytes_.data() + last, stride_);
    }

    void copy_out(uint8_t* out, size_t out_stride, int rows) const
    {
        for (int y = 0; y < rows; ++y)
            std::memcpy(out + out_stride * static_cast<size_t>(y), bytes_.data() + stride_ * static_cast<size_t>(y),
                        row_bytes_);
    }

private:
    // On an odd width the scaler reads one pixel past the row; it repeats the
    // last one rather than being black.
    void repeat_last_pixel(uint8_t* row, SwsLayout layout) const
    {
        if (layout != SwsLayout::yuyv422) {
            const size_t pixel = bytes_per_pixel(layout);
            std::memcpy(row + row_bytes_, row + row_bytes_ - pixel, pixel);
            return;
        }
        // A YUY2 row of odd width ends in half a pair (Y, Cb): complete it with
        // the same Y and the Cr of the pair before, or neutral chroma when there is none.
        if (row_bytes_ % 4 == 0)
            return;
        row[row_bytes_] = row[row_bytes_ - 2];
        row[row_bytes_ + 1] = row_bytes_ >= 4 ? row[row_bytes_ - 3] : 128;
    }

    size_t row_bytes_;
    size_t stride_;
    std::vector<uint8_t> bytes_;
};


void scale(SwsContext* context, const ImageView& source, SwsLayout from, uint8_t* const planes[], const int strides[])
{
    RoomyPlane input(static_cast<size_t>(source.width) * bytes_per_pixel(from), source.height);
    input.copy_in(source, from);
    const uint8_t* const source_planes[4] = {input.data(), nullptr, nullptr, nullptr};
    const int source_steps[4] = {input.stride(), 0, 0, 0};
    const int rows = sws_scale(context, source_planes, source_steps, 0, source.height, planes, strides);
    require(rows == source.height, TIL_ERROR_SWS_SCALE);
}

}  // namespace

Dib convert_layout(const ImageView& source, SwsLayout from, SwsLayout to, int out_bits)
{
    Context context = make_context(source, from, to);
    Dib result = Dib::allocate(source.width, source.height, out_bits);
    RoomyPlane output(static_cast<size_t>(source.width) * bytes_per_pixel(to), source.height);
    uint8_t* const planes[4] = {output.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {output.stride(), 0, 0, 0};
    scale(context.get(), source, from, planes, strides);
    output.copy_out(result.pixels.data(), result.stride(), source.height);
    return result;
}

void convert_to_nv12(const ImageView& source, SwsLayout from, uint8_t* const planes[2], const int strides[2])
{
    Context context = make_context(source, from, SwsLayout::nv12);
    const int chroma_rows = (source.height + 1) / 2;
    RoomyPlane luma(static_cast<size_t>(source.width), source.height);
    RoomyPlane chroma(static_cast<size_t>(source.width + source.width % 2), chroma_rows);
    uint8_t* const out_planes[4] = {luma.data(), chroma.data(), nullptr, nullptr};
    const int out_strides[4] = {luma.stride(), chroma.stride(), 0, 0};
    scale(context.get(), source, from, out_planes, out_strides);
    luma.copy_out(planes[0], static_cast<size_t>(strides[0]), source.height);
    chroma.copy_out(planes[1], static_cast<size_t>(strides[1]), chroma_rows);
}

}  // namespace til
