// orvisto-follow's --trace: a CSV row per frame, each row whole on the file
// however the file fails, and its failure said once while the run goes on.
#pragma once

#include <optional>
#include <string>

#include "Common/row_file.h"
#include "Follow/frame_seen.h"
#include "Follow/line_writer.h"
#include "Follow/pose.h"

class TraceFile {
public:
    // Starts the trace at path with its header; false, having said why in
    // one line, when it cannot be written.
    bool open(const std::string& path);
    // The frame captured at `captured` (seconds), where the target was seen
    // in it, the servos' pose then and the message sent for it, if any.
    // Nothing once the file has failed, or when none was opened.
    void row(double captured, const FrameSeen& seen, const Pose& at_capture,
             const std::optional<LineWriter::Message>& sent);

private:
    std::string path_;
    RowFile file_;
};
