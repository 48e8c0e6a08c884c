// Whether the tracker can write its frame file: tried as the tracker does it.
#pragma once

#include <string>

// Makes a hidden temp file beside `folder`/`name` (named as the tracker
// names its own, so that a run's sweep takes one left behind), writes a
// frame's worth of bytes, closes it and renames it to `name`. An existing
// `name` is swapped with the file and back, so the last frame stays. Leaves
// nothing behind. Empty when every step worked, else which step failed and
// the system's reason.
std::string frame_file_fault(const std::string& folder, const std::string& name);
