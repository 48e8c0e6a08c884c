// The scenes read from files (--picture), in a module of their own: OpenCV's
// codecs and video readers bring some two hundred libraries, which every
// process under the emulation would otherwise load at its start. The
// emulation loads the module, beside its own library, only for a camera
// that shows a file.
#pragma once

#include "DevTools/Webcam/picture.h"

namespace webcam {

constexpr char kPictureFileModule[] = "liborvisto-webcam-picture-file.so";
constexpr char kOpenPictureFile[] = "orvisto_webcam_open_picture_file";
using OpenPictureFile = Scene* (*)(const char* source);

}  // namespace webcam

// The module's one entry: the scene of an image, an image sequence or a
// video file, new; null when it cannot be read.
extern "C" webcam::Scene* orvisto_webcam_open_picture_file(const char* source);
