// Without a window: the status line on stdout once a second of the
// frames' clock.
#pragma once

#include "Follow/frame_sink.h"

class StatusPrint : public FrameSink {
public:
    bool take(const FrameReport& report) override;

private:
    double last_ = 0;  // the first line a second in
};
