// The formats a UVC webcam offers and how the driver picks among them.
#pragma once

#include <cstdint>

#include <linux/videodev2.h>

namespace webcam {

struct Format {
    uint32_t fourcc = V4L2_PIX_FMT_YUYV;
    int width = 640, height = 480;
};

// Frames a second, the one rate the camera offers at every size.
constexpr int kFps = 30;
// What the UVC driver's metadata node holds per buffer.
constexpr uint32_t kMetadataBufferSize = 10240;

// The format the driver settles on for a request: the fourcc if offered
// (else the default's), and the offered size that overlaps the asked one most.
Format nearest_format(const v4l2_pix_format& asked);
// The pix fields as the driver fills them for a format.
void describe_format(const Format& format, v4l2_pix_format& pix);
// Bytes of a full frame buffer: the largest frame the camera may send.
uint32_t frame_buffer_size(const Format& format);

// VIDIOC_ENUM_FMT, VIDIOC_ENUM_FRAMESIZES, VIDIOC_ENUM_FRAMEINTERVALS: 0 or an errno.
int enum_format(v4l2_fmtdesc& d);
int enum_frame_size(v4l2_frmsizeenum& s);
int enum_frame_interval(v4l2_frmivalenum& i);

// "YUYV", "MJPG".
const char* fourcc_name(uint32_t fourcc);

}  // namespace webcam
