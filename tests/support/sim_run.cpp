#include "tests/support/sim_run.h"

#include <cstdio>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "tests/support/sim_trace.h"

std::string stepped_sim() { return ORVISTO_STEPPED_SIM; }

std::string stepped_sim_named_orvisto_sim(const support::RunDir& dir)
{
    const std::string program = dir.file("orvisto-sim");
    std::filesystem::create_symlink(stepped_sim(), program);
    return program;
}

std::string write_sequence(const support::RunDir& dir, const cv::Mat& frame, int count)
{
    std::filesystem::create_directory(dir.file("frames"));
    const std::string first = dir.file("frames/000.png");
    cv::imwrite(first, frame);
    // The same picture under every name: links are written in no time.
    for (int i = 1; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/%03d.png", i);
        std::filesystem::create_hard_link(first, dir.file(name));
    }
    return dir.file("frames/%03d.png");
}

int SimRun::iterations() const
{
    const std::size_t lines = lines_in(dir.file("sim-trace.csv"));
    return lines == 0 ? 0 : static_cast<int>(lines) - 1;  // the header
}

namespace {
// Stops the run inside one of its sleeps (SIGSTOP); with a recorded camera,
// which does not pace its frames, every sleep after the first press is a
// tracking step's pause, after that step's pair was sent. A stop that lands
// just after a pause is undone and tried again.
bool stop_in_a_pause(support::Process& sim)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!support::eventually([&] { return sim.in_sleep(); }, 10)) return false;
        if (!sim.stop()) return false;
        if (sim.in_sleep()) return true;
        sim.resume();
    }
    return false;
}
}  // namespace

bool SimRun::start_tracking_and_hold(support::PtyBoard& board, std::string& sent)
{
    const cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(90, 60, 30));
    if (start({"--track", "--board", board.path(), "--camera", write_sequence(dir, picture, 500)})
        == 0)
        return false;
    sent = board.read_lines(6);
    if (!stop_in_a_pause(*sim)) return false;
    sent += board.read_now();
    return true;
}
