// orvisto-follow's run: the camera, the board and the law, until a signal,
// the window's close or the camera's end. Returns the exit status.
#pragma once

#include "Follow/follow_options.h"

int run_follow(const FollowOptions& options);
