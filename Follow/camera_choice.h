// Which camera the follower opens, and how its lines name it.
#pragma once

#include <optional>
#include <string>

#include "Follow/follow_options.h"

// The camera the options name, or the last node that captures video.
std::optional<Source> chosen_camera(const FollowOptions& options);
// "/dev/video0 (CARD)", the card's name when the path is a camera node.
std::string camera_line(const Source& source);
// "camera 5" for a number that no node has, else "the camera PATH (CARD)".
std::string unopened_camera(const Source& source);
