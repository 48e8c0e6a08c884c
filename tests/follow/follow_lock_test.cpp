// orvisto-follow holds its camera's automatic exposure and white balance
// still for the run, on the emulated webcam: the loops' controls read back
// through V4L2 while it runs and after it ends, and the driver's log of
// what was set, in order.
#include <signal.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

// The controls' lines of the driver's log, as the lock and its hand-back set them.
const char* const kLocked[] = {"auto_exposure=1", "white_balance_automatic=0"};
const char* const kHandedBack[] = {"auto_exposure=3", "white_balance_automatic=1"};

struct LockCase {
    const char* name;
    std::vector<std::string> args;  // the follower's, after --no-window --no-board
    bool exposure_by_hand;          // the user turned auto exposure off first
    int signal;                     // ends the run once it follows; 0: it ends by itself
    const char* unplug_after;       // the webcam's frames before it goes; "" for never
    int status;
    const char* during;  // the probe's loops while it runs ("auto_exposure white_balance"), or ""
    const char* after;   // and after it ended, or "" where the camera is gone
    std::vector<std::string> sets;  // the loops' control lines of the log
};
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> loop_sets(const std::string& log)
{
    std::vector<std::string> sets;
    std::size_t at = 0;
    for (std::size_t end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = log.substr(at, end - at);
        const std::string control = line.substr(line.rfind(' ') + 1);
        if (line.rfind("control ", 0) == 0
            && (control.rfind("auto_exposure=", 0) == 0
                || control.rfind("white_balance_automatic=", 0) == 0))
            sets.push_back(control);
    }
    return sets;
}

std::string value_of(const std::string& out, const std::string& key)
{
    const std::size_t at = out.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size() + 2;
    return out.substr(from, out.find('\n', from) - from);
}

// The script the emulated machine runs: the follower in the background, the
// loops read once it follows and once it has ended.
std::string script(const LockCase& c, const support::RunDir& dir)
{
    const std::string probe = std::string(WEBCAM_PROBE) + " loops /dev/video0 | sed s/^/";
    std::string follower = support::build_path("orvisto-follow") + " --no-window --no-board";
    for (const std::string& a : c.args) follower += " " + a;
    // Its trace's first row says that it follows.
    const std::string trace = dir.file("trace.csv");
    if (c.signal) follower += " --trace " + trace;
    // Job control on: a background job of a shell without it ignores SIGINT
    // (bash has it without a terminal).
    std::string s = "set -m; ";
    if (c.exposure_by_hand)
        s += std::string(WEBCAM_PROBE) + " set-control /dev/video0 0x009a0901 1 >/dev/null; ";
    s += follower + " >" + dir.file("out") + " 2>" + dir.file("err") + " & pid=$!; ";
    if (c.signal) {
        s += "until [ \"$(wc -l <" + trace
             + " 2>/dev/null)\" -ge 2 ] 2>/dev/null; do sleep 0.05; done; ";
        s += probe + "during_/; kill -" + std::to_string(c.signal) + " $pid; ";
    }
    s += "wait $pid; echo status=$?; ";
    return s + probe + "after_/";
}

class FollowLock : public testing::TestWithParam<LockCase> {};

TEST_P(FollowLock, HoldsTheCamerasLoopsForTheRunAndHandsBackWhatItLocked)
{
    const LockCase& c = GetParam();
    support::RunDir dir(false);
    cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(60, 60, 60));
    cv::circle(picture, {320, 240}, 30, cv::Scalar(0, 255, 255), cv::FILLED);
    cv::imwrite(dir.file("target.png"), picture);
    std::vector<std::string> argv{support::build_path("orvisto-webcam"),
                                  "--layout",
                                  "desktop",
                                  "--picture",
                                  dir.file("target.png"),
                                  "--log",
                                  dir.file("webcam.log")};
    if (*c.unplug_after) argv.insert(argv.end(), {"--unplug-after", c.unplug_after});
    argv.insert(argv.end(), {"--", "bash", "-c", script(c, dir)});
    const support::ProcessResult r = support::run(argv, {dir.path(), {}, {}}, 60);
    ASSERT_FALSE(r.timed_out) << r.out << r.err;
    const std::string out = "\n" + r.out;
    const std::string err = support::read_file(dir.file("err"));

    EXPECT_EQ(value_of(out, "status"), std::to_string(c.status)) << err;
    if (*c.during) {
        EXPECT_EQ(value_of(out, "during_loops"), c.during) << r.out;
    }
    if (*c.after) {
        EXPECT_EQ(value_of(out, "after_loops"), c.after) << r.out;
    }
    EXPECT_EQ(loop_sets(support::read_file(dir.file("webcam.log"))), c.sets);
    // Nothing said of the lock: it is set up, or there is nothing to set.
    EXPECT_EQ(err.find("automatic loops"), std::string::npos) << err;
}

std::vector<std::string> locked_then_handed_back()
{
    return {kLocked[0], kLocked[1], kHandedBack[0], kHandedBack[1]};
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FollowLock,
    testing::Values(
        LockCase{"sigint", {}, false, SIGINT, "", 0, "1 0", "3 1", locked_then_handed_back()},
        LockCase{"sigterm", {}, false, SIGTERM, "", 0, "1 0", "3 1", locked_then_handed_back()},
        // A trace that cannot be written ends the run with status 1, past
        // the lock.
        LockCase{"status_1",
                 {"--trace", "no/such/folder/trace.tsv"},
                 false,
                 0,
                 "",
                 1,
                 "",
                 "3 1",
                 locked_then_handed_back()},
        LockCase{"no_lock", {"--no-lock"}, false, SIGINT, "", 0, "3 1", "3 1", {}},
        // Exposure set by hand already: the follower locks the white
        // balance alone, and hands back only that.
        LockCase{"exposure_by_hand",
                 {},
                 true,
                 SIGINT,
                 "",
                 0,
                 "1 0",
                 "1 1",
                 {kLocked[0], kLocked[1], kHandedBack[1]}},
        // Unplugged mid-run, half a second after the loops' 30 frames to
        // settle: its settings went with it.
        LockCase{"unplugged", {}, false, 0, "45", 1, "", "", {kLocked[0], kLocked[1]}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
