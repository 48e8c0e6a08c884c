#include "Sim/trace_observer.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "Rig/pan_tilt_camera.h"

namespace {

const char* const kTraceFile = "sim-trace.csv";
const char* const kPlotFile = "sim-trace.png";

// The previous run's files must not pass for this run's. False when the
// CSV cannot be written.
bool start_trace(const char* program, Trace& trace)
{
    // Only a file: a folder of that name is no plot of ours.
    std::error_code ignored;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(kPlotFile, ignored)))
        std::filesystem::remove(kPlotFile, ignored);
    if (trace.start_csv(kTraceFile)) return true;
    std::fprintf(stderr, "%s: cannot write the trace %s: %s\n", program, kTraceFile,
                 std::strerror(errno));
    return false;
}

// The trace keeps the whole degrees that the tracker sends.
int whole_degrees(double angle) { return static_cast<int>(std::lround(angle)); }

}  // namespace

TraceObserver::TraceObserver(const char* program, Mount& mount, Sight sight)
    : program_(program), mount_(mount), sight_(sight), frame_size_(PanTiltCamera::kFrameSize)
{
}

void TraceObserver::loop_starting()
{
    started_ = true;
    csv_failed_ = !start_trace(program_, trace_);
}

void TraceObserver::iteration_done(const IterationReport& report)
{
    if (!trace_.add(row_of(report)) && !csv_failed_) {
        csv_failed_ = true;
        std::fprintf(stderr, "%s: cannot write the trace %s\n", program_, kTraceFile);
    }
    frame_size_ = {report.width, report.height};
}

TraceRow TraceObserver::row_of(const IterationReport& r)
{
    // Time counts from the end of the first iteration. A row's time is
    // the moment its pose was taken, however late the row is written.
    const Mount::Pose actual = mount_.actual();
    if (r.iteration == 1) start_ = actual.at;
    const double t = std::chrono::duration<double>(actual.at - start_).count();
    // A board we cannot see into got what the tracker sent, whole degrees.
    const ServoAngles commanded = sight_.board
                                      ? mount_.board().commanded()
                                      : ServoAngles{std::trunc(r.angle[0]), std::trunc(r.angle[1])};
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    const double age = sight_.frame_age ? mount_.last_frame_age_ms().value_or(unknown) : unknown;
    const ServoPulses pulses =
        mount_.board().pulses().value_or(ServoPulses{unknown, unknown, 0, 0});
    // Nor can it see where that board's servos stand: the simulated ones
    // never move.
    const double pan_actual = sight_.board ? actual.pan : unknown;
    const double tilt_actual = sight_.board ? actual.tilt : unknown;
    return {r.iteration,
            t,
            r.posX,
            r.posY,
            whole_degrees(commanded.pan),
            whole_degrees(commanded.tilt),
            pan_actual,
            tilt_actual,
            age,
            pulses.pan_us,
            pulses.tilt_us};
}

void TraceObserver::finish()
{
    if (started_ && !trace_.write_plot(kPlotFile, frame_size_))
        std::fprintf(stderr, "%s: cannot write the plot %s\n", program_, kPlotFile);
}
