// Where the frames come from: a camera, a recording, or a simulated camera
// that a program may have of its own (orvisto-tune's --sim).
#pragma once

#include <string>

#include "Common/frame_source.h"

struct Source {
    enum class Kind { camera, file, sim };
    Kind kind = Kind::camera;
    int index = 1;     // camera number, as the tracker counts; 1 is its own camera
    std::string path;  // a camera: its device, when named by one; else a video
                       // file or image sequence pattern
};

// "camera 1", "the simulated camera", or the device's or file's name, for messages.
std::string describe(const Source& source);

// What --camera names: a camera number is all digits, and a camera's device
// is a V4L2 node or a link to one (/dev/video2, /dev/v4l/by-id/...); anything
// else names a file, under /dev too (/dev/shm/clip.mkv). orvisto-follow reads
// its --camera the same way.
Source source_named(const std::string& text);

// Opens a camera or a recording afresh on every call (a recording starts
// over). A simulated camera is its program's to open: here it opens as none.
CameraOpener opener(const Source& source, CameraReads reads = CameraReads::newest);
