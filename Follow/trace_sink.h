// The trace's row for each frame.
#pragma once

#include "Follow/frame_sink.h"
#include "Follow/trace_file.h"

class TraceSink : public FrameSink {
public:
    explicit TraceSink(TraceFile& file) : file_(file) {}

    bool take(const FrameReport& r) override
    {
        file_.row(r.captured, r.seen, r.at_capture, r.sent);
        return true;
    }

private:
    TraceFile& file_;
};
