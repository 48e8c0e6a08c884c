#include "Follow/trace_file.h"

#include <cstdio>

#include "Board/host/board_message.h"

namespace {

constexpr char kHeader[] =
    "capture_s,dx_px,dy_px,seen,pan_at_capture,tilt_at_capture,sent_pan,sent_tilt\n";

// Times fixed to a tenth of a millisecond, as the desk writes them, however
// long the run: six significant digits would fall on 10 ms steps after 17
// minutes.
std::string row_text(double captured, const FrameSeen& seen, const Pose& p,
                     const std::optional<LineWriter::Message>& sent)
{
    char offset[64] = ",,0";
    if (seen.offset)
        std::snprintf(offset, sizeof offset, "%.3f,%.3f,1", seen.offset->dx, seen.offset->dy);
    // The angles as their lines give them, whole ones without a fraction.
    const std::string angles =
        sent ? centi_degrees_text(sent->angles.pan) + "," + centi_degrees_text(sent->angles.tilt)
             : ",";
    char row[192];
    std::snprintf(row, sizeof row, "%.4f,%s,%.3f,%.3f,%s\n", captured, offset, p.pan, p.tilt,
                  angles.c_str());
    return row;
}

}  // namespace

bool TraceFile::open(const std::string& path)
{
    path_ = path;
    if (file_.open(path, RowFile::Opening::replace) && file_.write(kHeader)) return true;
    std::fprintf(stderr, "orvisto-follow: cannot write the trace %s: %s\n", path.c_str(),
                 file_.reason().c_str());
    return false;
}

void TraceFile::row(double captured, const FrameSeen& seen, const Pose& at_capture,
                    const std::optional<LineWriter::Message>& sent)
{
    if (!file_.is_open() || file_.write(row_text(captured, seen, at_capture, sent))) return;
    std::fprintf(stderr, "orvisto-follow: the trace %s stopped: %s\n", path_.c_str(),
                 file_.reason().c_str());
}
