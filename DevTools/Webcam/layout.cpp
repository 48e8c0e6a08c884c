#include "DevTools/Webcam/layout.h"

#include <cstring>

#include <linux/videodev2.h>

namespace webcam {

namespace {

// Built on first use: the C library's stand-ins may ask for the layout
// while the process's static objects are still being built (a library's
// constructor reading sysfs).
CameraInfo built_in()
{
    return {"Integrated Camera: Integrated C", "usb-0000:00:14.0-5",
            "usb-Chicony_Electronics_Co._Ltd._Integrated_Camera_0001", 100, 100};
}
CameraInfo usb_webcam()
{
    return {"USB 2.0 Camera: USB 2.0 Camera", "usb-0000:00:14.0-2",
            "usb-Sonix_Technology_Co.__Ltd._USB_2.0_Camera_SN0001", 88, 96};
}

// Node numbers in the order the kernel hands them out as the cameras probe.
Layout with_cameras(std::string name, std::vector<CameraInfo> cameras, bool metadata)
{
    Layout layout{std::move(name), std::move(cameras), {}, metadata};
    int number = 0;
    for (int camera = 0; camera < static_cast<int>(layout.cameras.size()); ++camera) {
        layout.nodes.push_back({number++, camera, NodeKind::video, 0});
        if (metadata) layout.nodes.push_back({number++, camera, NodeKind::metadata, 1});
    }
    return layout;
}

}  // namespace

std::string node_path(int number) { return "/dev/video" + std::to_string(number); }

std::optional<Layout> layout_named(const std::string& name)
{
    if (name == "desktop") return with_cameras(name, {usb_webcam()}, true);
    if (name == "laptop") return with_cameras(name, {built_in(), usb_webcam()}, true);
    if (name == "legacy") return with_cameras(name, {built_in(), usb_webcam()}, false);
    return std::nullopt;
}

const Node* Layout::node_numbered(int number) const
{
    for (const Node& n : nodes)
        if (n.number == number) return &n;
    return nullptr;
}

std::string Layout::link_of(const Node& node) const
{
    return "/dev/v4l/by-id/" + cameras[node.camera].by_id + "-video-index"
           + std::to_string(node.index);
}

const Node* Layout::node_at(const char* path) const
{
    static const char kVideo[] = "/dev/video";
    if (std::strncmp(path, kVideo, sizeof kVideo - 1) == 0) {
        const char* digits = path + sizeof kVideo - 1;
        if (*digits == '\0' || std::strlen(digits) > 3) return nullptr;
        int number = 0;
        for (const char* c = digits; *c; ++c) {
            if (*c < '0' || *c > '9') return nullptr;
            number = number * 10 + (*c - '0');
        }
        // The kernel names nodes without leading zeros.
        if (digits[0] == '0' && digits[1] != '\0') return nullptr;
        return node_numbered(number);
    }
    if (std::strncmp(path, "/dev/v4l/by-id/", 15) != 0) return nullptr;
    for (const Node& n : nodes)
        if (link_of(n) == path) return &n;
    return nullptr;
}

uint32_t Layout::device_caps(const Node& node)
{
    const uint32_t kind =
        node.kind == NodeKind::video ? V4L2_CAP_VIDEO_CAPTURE : V4L2_CAP_META_CAPTURE;
    return kind | V4L2_CAP_STREAMING | V4L2_CAP_EXT_PIX_FORMAT;
}

uint32_t Layout::capabilities(const Node&) const
{
    // The whole device: the video node's and, where there is one, the metadata node's.
    uint32_t caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_EXT_PIX_FORMAT
                    | V4L2_CAP_DEVICE_CAPS;
    if (metadata_nodes) caps |= V4L2_CAP_META_CAPTURE;
    return caps;
}

}  // namespace webcam
