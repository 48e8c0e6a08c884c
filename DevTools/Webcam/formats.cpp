/*
 * Answers a capture node's format questions from two fixed tables, one of pixel formats and one of
 * frame sizes. The enumeration calls step through the tables by the caller's index and end with
 * EINVAL, while nearest_format turns a request into a supported pair that describe_format spells
 * out as pix fields. The tables are constant, so the functions share no changing state and need no
 * order of calls.
 */
#include "DevTools/Webcam/formats.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace webcam {

namespace {

struct Offered {
    uint32_t fourcc;
    const char* description;
    uint32_t flags;
};
// In the order the camera's descriptors list them; the first is the default.
const Offered kFormats[] = {
    {V4L2_PIX_FMT_YUYV, "YUYV 4:2:2", 0},
    {V4L2_PIX_FMT_MJPEG, "Motion-JPEG", V4L2_FMT_FLAG_COMPRESSED},
};
struct Size {
    int width, height;
};
const Size kSizes[] = {{640, 480}, {1280, 720}};

bool offered(uint32_t fourcc)
{
    for (const Offered& f : kFormats)
        if (f.fourcc == fourcc) return true;
    return false;
}

// The size must match exactly here, unlike in nearest_format: 640 by 480 passes, 641 by 480 does
// not.
bool offered(uint32_t fourcc, uint32_t width, uint32_t height)
{
    if (!offered(fourcc)) return false;
    for (const Size& s : kSizes)
        if (static_cast<uint32_t>(s.width) == width && static_cast<uint32_t>(s.height) == height)
            return true;
    return false;
}

}  // namespace

Format nearest_format(const v4l2_pix_format& asked)
{
    Format format;
    format.fourcc = offered(asked.pixelformat) ? asked.pixelformat : kFormats[0].fourcc;
    // The distance of two sizes: the pixels of each that the other does not cover.
    // Any size past the largest is as far: a huge one (v4l2-compliance asks
    // for ~0u by ~0u) must not overflow the products.
    constexpr long kFarthest = 1 << 16;
    // With both sides capped at 65536 the product is at most 2^32, which a 64-bit long holds.
    const long asked_w = std::min<long>(asked.width, kFarthest),
               asked_h = std::min<long>(asked.height, kFarthest);
    long best = -1;
    for (const Size& s : kSizes) {
        const long w = std::min<long>(s.width, asked_w);
        const long h = std::min<long>(s.height, asked_h);
        // Asked for 800x600, 640x480 is 307200 + 480000 - 2 * 307200 = 172800 away and 1280x720 is
        // 921600 + 480000 - 2 * 480000 = 441600, so 640x480 wins.
        const long d = static_cast<long>(s.width) * s.height + asked_w * asked_h - 2 * w * h;
        // The negative start makes the first size win at once; after that a tie keeps the earlier
        // one.
        if (best < 0 || d < best) {
            best = d;
            format.width = s.width;
            format.height = s.height;
        }
    }
    return format;
}

uint32_t frame_buffer_size(const Format& format)
{
    // Two bytes a pixel, 614400 for 640x480; Motion-JPEG gets the same room.
    return static_cast<uint32_t>(format.width * format.height * 2);
}

void describe_format(const Format& format, v4l2_pix_format& pix)
{
    std::memset(&pix, 0, sizeof pix);
    pix.width = static_cast<uint32_t>(format.width);
    pix.height = static_cast<uint32_t>(format.height);
    pix.pixelformat = format.fourcc;
    pix.field = V4L2_FIELD_NONE;
    // Compressed formats have no line length.
    pix.bytesperline = format.fourcc == V4L2_PIX_FMT_YUYV ? pix.width * 2 : 0;
    pix.sizeimage = frame_buffer_size(format);
    pix.colorspace = V4L2_COLORSPACE_SRGB;
    pix.priv = V4L2_PIX_FMT_PRIV_MAGIC;
    pix.xfer_func = V4L2_XFER_FUNC_SRGB;
    pix.ycbcr_enc = V4L2_YCBCR_ENC_601;
}

int enum_format(v4l2_fmtdesc& d)
{
    if (d.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || d.index >= std::size(kFormats)) return EINVAL;
    const Offered& f = kFormats[d.index];
    // The caller's inputs lie in the struct about to be cleared, so they are saved first; what is
    // not set again stays zero.
    const uint32_t index = d.index, type = d.type, mbus_code = d.mbus_code;
    std::memset(&d, 0, sizeof d);
    d.index = index;
    d.type = type;
    d.mbus_code = mbus_code;
    d.flags = f.flags;
    // The copy stops one byte short and the struct was zeroed, so the text stays terminated.
    std::strncpy(reinterpret_cast<char*>(d.description), f.description, sizeof d.description - 1);
    d.pixelformat = f.fourcc;
    return 0;
}

int enum_frame_size(v4l2_frmsizeenum& s)
{
    if (!offered(s.pixel_format) || s.index >= std::size(kSizes)) return EINVAL;
    const uint32_t index = s.index, fourcc = s.pixel_format;
    std::memset(&s, 0, sizeof s);
    s.index = index;
    s.pixel_format = fourcc;
    s.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    s.discrete.width = static_cast<uint32_t>(kSizes[s.index].width);
    s.discrete.height = static_cast<uint32_t>(kSizes[s.index].height);
    return 0;
}

int enum_frame_interval(v4l2_frmivalenum& i)
{
    // There is one interval for each size, so index 1 already ends the enumeration.
    if (!offered(i.pixel_format, i.width, i.height) || i.index != 0) return EINVAL;
    const uint32_t fourcc = i.pixel_format, width = i.width, height = i.height;
    std::memset(&i, 0, sizeof i);
    i.pixel_format = fourcc;
    i.width = width;
    i.height = height;
    i.type = V4L2_FRMIVAL_TYPE_DISCRETE;
    // An interval is seconds a frame, the inverse of the rate: 1/30.
    i.discrete.numerator = 1;
    i.discrete.denominator = kFps;
    return 0;
}

const char* fourcc_name(uint32_t fourcc) { return fourcc == V4L2_PIX_FMT_MJPEG ? "MJPG" : "YUYV"; }

}  // namespace webcam
