// What sysfs holds for the emulated nodes, as V4L2 tools read it: the
// character device's uevent under /sys/dev/char/81:N and the node's class
// folder /sys/class/video4linux/videoN (uevent, name, index, dev).
#pragma once

#include <optional>
#include <string>

#include "DevTools/Webcam/layout.h"

namespace webcam {

// uvcvideo's character devices are V4L's: major 81, the node's number as minor.
constexpr unsigned kVideoMajor = 81;

// Whether `path` lies under /sys at all: most paths never need the layout.
bool under_sys(const char* path);
// The text of the sysfs file at `path`, if it is one of an emulated node's.
std::optional<std::string> sysfs_file(const Layout& layout, const char* path);
// The node whose sysfs file `path` is, if any.
const Node* sysfs_node(const Layout& layout, const char* path);

}  // namespace webcam
