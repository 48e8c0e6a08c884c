// orvisto-follow on orvisto-desk: the real follower closes its loop through
// the desk's late camera, the board's firmware and the slewing servos. Each
// case reads what happened from the desk's trace, a row per capture.
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Board/servos.h"
#include "Common/calibration_file.h"
#include "DevTools/Desk/desk_state.h"
#include "Follow/bearing.h"
#include "tests/desk/desk_trace.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"
#include "tests/support/small_disk.h"
#include "tests/support/unix_client.h"

namespace {

using desk_test::read_trace;
using desk_test::Row;
using support::build_path;

constexpr double kNearPx = 10;

double error_px(const Row& r) { return r.seen ? std::hypot(*r.err_x, *r.err_y) : INFINITY; }

// The follower headless on the desk for `seconds`, with the run folder as
// its configuration's home: the desk's status, which is the follower's.
support::ProcessResult follow_on_desk(const support::RunDir& dir, std::vector<std::string> desk,
                                      const std::vector<std::string>& follower, double seconds)
{
    std::vector<std::string> argv{build_path("orvisto-desk")};
    argv.insert(argv.end(), desk.begin(), desk.end());
    argv.insert(argv.end(), {"--duration", std::to_string(seconds), "--",
                             build_path("orvisto-follow"), "--no-window"});
    argv.insert(argv.end(), follower.begin(), follower.end());
    return support::run(argv, {dir.path(), {{"XDG_CONFIG_HOME", dir.path()}}, {}}, seconds + 60);
}

std::vector<Row> rows_between(const std::vector<Row>& rows, double from, double to)
{
    std::vector<Row> out;
    for (const Row& r : rows)
        if (r.t >= from && r.t <= to) out.push_back(r);
    return out;
}

using TraceDone = std::function<bool(const std::vector<Row>&)>;

// The follower headless on the desk, the desk tracing to `trace`, ended
// with SIGTERM (as --duration ends it) as soon as the trace shows what the
// case checks: `done`. With a `cue` the desk's events wait for its signal
// (--at-signal), sent once the trace shows the cue. `seconds` bounds the
// run should it never show them.
support::ProcessResult follow_until(const support::RunDir& dir, std::vector<std::string> desk,
                                    const std::vector<std::string>& follower,
                                    const std::string& trace, const TraceDone& done, double seconds,
                                    const TraceDone& cue = nullptr)
{
    std::vector<std::string> argv{build_path("orvisto-desk")};
    argv.insert(argv.end(), desk.begin(), desk.end());
    if (cue) argv.push_back("--at-signal");
    argv.insert(argv.end(), {"--trace", trace, "--duration", std::to_string(seconds), "--",
                             build_path("orvisto-follow"), "--no-window"});
    argv.insert(argv.end(), follower.begin(), follower.end());
    support::Process p(argv, {dir.path(), {{"XDG_CONFIG_HOME", dir.path()}}, {}});
    const std::function<bool()> cued =
        cue ? std::function<bool()>([&] { return cue(read_trace(trace)); }) : nullptr;
    desk_test::watch_desk_run(
        p, cued, [&] { return done(read_trace(trace)); }, seconds + 30);
    return p.wait(60);
}

// Where the desk's events began, in the trace's time; NAN before they do.
double events_of(const std::vector<Row>& rows)
{
    return rows.empty() || !rows.back().events_s ? NAN : *rows.back().events_s;
}

// The follower ready for the events: its captures for a second, the last
// half second of them centred with nothing sent and the servos still (a
// slow build's board may set a pulse a while after it took the message).
bool settled(const std::vector<Row>& rows)
{
    if (rows.empty() || rows.back().t - rows.front().t < 1) return false;
    const std::vector<Row> last = rows_between(rows, rows.back().t - 0.5, INFINITY);
    const Row& first = last.front();
    return std::all_of(last.begin(), last.end(), [&](const Row& r) {
        return error_px(r) <= kNearPx && r.messages == first.messages && r.pan == first.pan
               && r.tilt == first.tilt;
    });
}

// Whether the trace has come `seconds` past the events' start.
TraceDone past_events(double seconds)
{
    return [=](const std::vector<Row>& rows) {
        return !rows.empty() && rows.back().t >= events_of(rows) + seconds;
    };
}

// Whether the trace has come `seconds` into the run.
TraceDone traced_to(double seconds)
{
    return [=](const std::vector<Row>& rows) { return !rows.empty() && rows.back().t >= seconds; };
}

// The follower on the desk until the trace shows `done`, the target making
// `motion` once the follower has settled: the desk's trace, once the
// follower has ended with status 0.
std::vector<Row> follow_motion(const char* motion, const std::vector<std::string>& follower,
                               const TraceDone& done)
{
    support::RunDir dir;
    const std::string trace = dir.file("trace.csv");
    const support::ProcessResult r =
        follow_until(dir, {"--target", motion, "--at", "0"}, follower, trace, done, 30, settled);
    EXPECT_EQ(r.status, 0) << r.err;
    return read_trace(trace);
}

// From `from` to the end: centred within 10 px, and not one message more
// nor a degree's move, as the target stands still.
void expect_centred_and_silent(const std::vector<Row>& rows, double from)
{
    const std::vector<Row> rest = rows_between(rows, from, INFINITY);
    ASSERT_GT(rest.size(), 30u);
    for (const Row& r : rest) {
        EXPECT_LE(error_px(r), kNearPx) << "at " << r.t;
        EXPECT_EQ(r.messages, rest.front().messages) << "at " << r.t;
        EXPECT_EQ(r.pan, rest.front().pan) << "at " << r.t;
        EXPECT_EQ(r.tilt, rest.front().tilt) << "at " << r.t;
    }
}

struct Mount {
    const char* name;
    const char* desk_option;  // the wrong wiring; null: the desk's own
};
void PrintTo(const Mount& m, std::ostream* os) { *os << m.name; }

class FollowerCentresTheStep : public testing::TestWithParam<Mount> {
protected:
    support::RunDir dir;
};

// On a mount wired the wrong way, a calibration first: it writes its file,
// with which the follower then centres the step as on the desk's own wiring.
// A second and a half after the jump the target is centred and nothing more
// is sent while it stands still: for a second and a half, 45 captures, each
// one a follower that hunts about the target or creeps toward it would send
// on (its latency is a tenth of a second).
TEST_P(FollowerCentresTheStep, AndThenSendsNothing)
{
    const std::string calibration = dir.file("follow.conf"), trace = dir.file("trace.csv");
    std::vector<std::string> wiring;
    if (GetParam().desk_option) wiring.push_back(GetParam().desk_option);
    std::vector<std::string> follower;
    if (GetParam().desk_option) {
        std::vector<std::string> desk = wiring;
        desk.insert(desk.end(), {"--target", "step", "--at", "1000"});
        const support::ProcessResult cal =
            follow_on_desk(dir, desk, {"--calibrate", "--calibration", calibration}, 40);
        ASSERT_EQ(cal.status, 0) << cal.out << cal.err;
        ASSERT_TRUE(std::ifstream(calibration).good()) << cal.out;
        follower = {"--calibration", calibration};
    }
    std::vector<std::string> desk = wiring;
    // The jump once the follower has settled, and three seconds after it.
    desk.insert(desk.end(), {"--target", "step", "--at", "0"});
    const support::ProcessResult r =
        follow_until(dir, desk, follower, trace, past_events(3), 30, settled);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<Row> rows = read_trace(trace);
    const double jump = events_of(rows);
    ASSERT_FALSE(std::isnan(jump)) << "no jump";
    const std::vector<Row> before = rows_between(rows, jump - 1, jump);
    ASSERT_FALSE(before.empty());
    EXPECT_LE(error_px(before.back()), kNearPx);  // centred before the jump too
    expect_centred_and_silent(rows, jump + 1.5);
    EXPECT_LT(rows.back().pan, START_PAN - 15) << "not turned toward the jump";
}

INSTANTIATE_TEST_SUITE_P(Wirings, FollowerCentresTheStep,
                         testing::Values(Mount{"desk_wiring", nullptr},
                                         Mount{"inverted_pan", "--invert-pan"},
                                         Mount{"inverted_tilt", "--invert-tilt"},
                                         Mount{"swapped", "--swap-servos"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LensRun {
    const char* name;
    std::vector<std::string> desk, follower;
    std::optional<Wiring> there;    // the calibration before the run
    std::optional<Wiring> written;  // after it; none: nothing written
};
void PrintTo(const LensRun& c, std::ostream* os) { *os << c.name; }

class FollowerSavesTheLens : public testing::TestWithParam<LensRun> {};

// A lens narrower than the one assumed (or than the calibration's): the
// turn toward the step teaches its scale, written as the run ends only
// with --save-lens, the wiring as it was; nothing learned, nothing written.
TEST_P(FollowerSavesTheLens, AsTheRunEndsOnlyWhenAskedAndLearned)
{
    const LensRun& c = GetParam();
    support::RunDir dir;
    const std::string calibration = dir.file("orvisto/follow.conf");
    std::string error;
    if (c.there) {
        ASSERT_TRUE(write_calibration(calibration, *c.there, error)) << error;
    }
    // Two seconds from the step, made once the follower has settled: the
    // turn toward it and the still target after it, which is what the lens
    // learns from. Without a step, as long a run.
    const bool steps = std::find(c.desk.begin(), c.desk.end(), "1000") == c.desk.end();
    const support::ProcessResult r =
        steps ? follow_until(dir, c.desk, c.follower, dir.file("trace.csv"), past_events(2), 30,
                             settled)
              : follow_until(dir, c.desk, c.follower, dir.file("trace.csv"), traced_to(5), 30);
    EXPECT_EQ(r.status, 0) << r.err;
    if (!c.written) {
        if (c.there)
            EXPECT_EQ(read_calibration(calibration, error), c.there);
        else
            EXPECT_FALSE(std::filesystem::exists(dir.file("orvisto")));
        const bool asked = !c.follower.empty();
        EXPECT_EQ(r.err.find("orvisto-follow: no lens learned (it learns from turns toward a "
                             "still target); nothing written to "
                             + calibration + "\n")
                      != std::string::npos,
                  asked)
            << r.err;
        return;
    }
    const std::optional<Wiring> saved = read_calibration(calibration, error);
    ASSERT_TRUE(saved) << error << "\n" << r.err;
    EXPECT_EQ(saved->swapped, c.written->swapped);
    EXPECT_EQ(saved->pan_sign, c.written->pan_sign);
    EXPECT_EQ(saved->tilt_sign, c.written->tilt_sign);
    EXPECT_NEAR(saved->degrees_per_pixel, c.written->degrees_per_pixel,
                0.03 * c.written->degrees_per_pixel);
    EXPECT_NE(r.out.find("lens: degrees_per_pixel "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" written to " + calibration + "\n"), std::string::npos) << r.out;
}

Wiring inverted_pan(double fov)
{
    Wiring w = default_wiring(640, fov);
    w.pan_sign = -1;
    return w;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FollowerSavesTheLens,
    testing::Values(LensRun{"learned",
                            {"--fov", "45", "--target", "step", "--at", "0"},
                            {"--save-lens"},
                            std::nullopt,
                            default_wiring(640, 45)},
                    LensRun{"not_asked",
                            {"--fov", "45", "--target", "step", "--at", "0"},
                            {},
                            std::nullopt,
                            std::nullopt},
                    LensRun{"nothing_learned",
                            {"--fov", "45", "--target", "step", "--at", "1000"},
                            {"--save-lens"},
                            std::nullopt,
                            std::nullopt},
                    LensRun{"over_a_calibration",
                            {"--invert-pan", "--fov", "45", "--target", "step", "--at", "0"},
                            {"--save-lens"},
                            inverted_pan(60),
                            inverted_pan(45)}),
    [](const auto& info) { return std::string(info.param.name); });

// A calibration that the disk has no room for, on a mount wired the wrong
// way: the run says why with status 1, and the calibration that was there
// stays as it was, with nothing beside it.
TEST(RealFollowerOnTheDesk, ACalibrationWithNoRoomLeavesTheOldOne)
{
    support::SmallDisk disk(4096);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    const std::string calibration = disk.file("follow.conf");
    const std::string old = "swapped no\npan_sign 1\ntilt_sign -1\ndegrees_per_pixel 0.1\n";
    std::ofstream(calibration) << old;
    support::RunDir dir;
    const support::ProcessResult r =
        follow_on_desk(dir, {"--invert-pan", "--target", "step", "--at", "1000"},
                       {"--calibrate", "--calibration", calibration}, 40);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("orvisto-follow: cannot write the calibration " + calibration
                         + ": No space left on device\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(support::read_file(calibration), old);
    const auto entries = std::filesystem::directory_iterator(disk.file(""));
    EXPECT_EQ(std::distance(begin(entries), end(entries)), 1);
}

// The target, centred, is hidden from one capture. However soon the lost
// policy applies, one frame without it is no loss: nothing is sent and
// nothing moves.
TEST(RealFollowerOnTheDesk, AOneFrameDropoutMovesNothing)
{
    const std::vector<Row> rows =
        follow_motion("blink", {"--lost", "home", "--hold", "0.05"}, past_events(1.5));
    const double blink = events_of(rows);
    const std::vector<Row> around = rows_between(rows, blink - 0.5, blink + 1.5);
    ASSERT_GT(around.size(), 30u);
    int hidden = 0;
    for (const Row& row : around) {
        hidden += !row.seen;
        EXPECT_EQ(row.messages, around.front().messages) << "at " << row.t;
        EXPECT_EQ(row.pan, around.front().pan) << "at " << row.t;
        EXPECT_EQ(row.tilt, around.front().tilt) << "at " << row.t;
    }
    // One capture (two, should one come late into the hidden thirtieth).
    EXPECT_GE(hidden, 1);
    EXPECT_LE(hidden, 2);
    EXPECT_LE(error_px(around.front()), kNearPx);
}

// The target, centred, hides for a second; the policy applies 0.3 s in.
// home: the servos go to the rest pose while it is hidden. sweep: they
// search while it is hidden; once it is seen again the search stops, and
// the follower centres it and falls silent.
TEST(RealFollowerOnTheDesk, LostHomeGoesToTheRestPose)
{
    const std::vector<Row> rows =
        follow_motion("occlude", {"--lost", "home", "--hold", "0.3"}, past_events(1));
    const double hides = events_of(rows);
    const std::vector<Row> hidden = rows_between(rows, hides, hides + 0.99);
    ASSERT_GT(hidden.size(), 20u);
    EXPECT_FALSE(hidden.front().seen);
    EXPECT_GT(std::abs(hidden.front().pan - REST_PAN),
              10);  // centred on the target, away from rest
    for (const Row& row : rows_between(hidden, hides, hides + 0.25))
        EXPECT_EQ(row.pan, hidden.front().pan) << "at " << row.t;
    // As near as the firmware's pulses encode a degree.
    EXPECT_NEAR(hidden.back().pan, REST_PAN, 0.1);
    EXPECT_NEAR(hidden.back().tilt, REST_TILT, 0.1);
}

TEST(RealFollowerOnTheDesk, LostSweepSearchesAndStopsOnReacquiring)
{
    // Ended once the last three seconds, after the target is back a second
    // after it hid, show it centred and still.
    const auto centred_for_3_s = [](const std::vector<Row>& rows) {
        if (rows.empty() || !(rows.back().t >= events_of(rows) + 4)) return false;
        const std::vector<Row> last = rows_between(rows, rows.back().t - 3, INFINITY);
        return std::all_of(last.begin(), last.end(), [&](const Row& r) {
            return error_px(r) <= kNearPx && r.messages == last.front().messages
                   && r.pan == last.front().pan && r.tilt == last.front().tilt;
        });
    };
    const std::vector<Row> rows =
        follow_motion("occlude", {"--lost", "sweep", "--hold", "0.3"}, centred_for_3_s);
    const double hides = events_of(rows);
    const std::vector<Row> hidden = rows_between(rows, hides, hides + 0.99);
    ASSERT_FALSE(hidden.empty());
    // At the sweep's 20 degrees a second, some 13 degrees in the 0.7 s.
    EXPECT_GT(std::abs(hidden.back().pan - hidden.front().pan), 8);
    // Seen again, wherever the search had got to, then centred and still.
    const std::vector<Row> last = rows_between(rows, rows.back().t - 3, INFINITY);
    ASSERT_FALSE(last.empty());
    expect_centred_and_silent(rows, last.front().t);
}

// --smooth on the desk: through the board's firmware and the servos, pan's
// speed and acceleration, read from the desk's trace, keep to the caps but
// for the servo's own quantisation: the message's whole degree, the
// firmware's pulse to a tenth, and the 20 ms pulse period that decides
// when a command takes.
TEST(RealFollowerOnTheDesk, SmoothKeepsPanWithinItsCaps)
{
    const double speed = 30, acceleration = 60, span = 0.5;
    const double quantum = 0.5 + 0.1 + speed * 0.02;
    // Three seconds from half a second before the step, and the turn done:
    // its start, its cruise and its end all in the rows.
    const auto turned_and_still = [](const std::vector<Row>& rows) {
        return !rows.empty() && rows.back().t >= events_of(rows) + 2.5
               && rows.back().pan < START_PAN - 15 && error_px(rows.back()) <= kNearPx;
    };
    const std::vector<Row> all = follow_motion("step", {"--smooth", "30,60"}, turned_and_still);
    const std::vector<Row> rows = rows_between(all, events_of(all) - 0.5, INFINITY);
    ASSERT_GT(rows.size(), 90u);
    EXPECT_LT(rows.back().pan, START_PAN - 15) << "not turned toward the jump";
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            ASSERT_LE(std::abs(rows[j].pan - rows[i].pan),
                      speed * (rows[j].t - rows[i].t) + 2 * quantum)
                << "from " << rows[i].t << " s to " << rows[j].t << " s";
    const auto after = [&](std::size_t from) {
        std::size_t k = from;
        while (k < rows.size() && rows[k].t < rows[from].t + span) ++k;
        return k;
    };
    const auto rate = [&](std::size_t a, std::size_t b) {
        return (rows[b].pan - rows[a].pan) / (rows[b].t - rows[a].t);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t j = after(i), k = j < rows.size() ? after(j) : j;
        if (k >= rows.size()) break;
        const double allowed = acceleration * ((rows[k].t - rows[i].t) / 2 + 1 / 30.0)
                               + 2 * quantum / (rows[j].t - rows[i].t)
                               + 2 * quantum / (rows[k].t - rows[j].t);
        ASSERT_LE(std::abs(rate(j, k) - rate(i, j)), allowed)
            << "from " << rows[i].t << " s through " << rows[j].t << " s to " << rows[k].t << " s";
    }
}

// The board's answer to "?" comes before the first message. With the udev
// rule the board is up when the follower opens it and answers; without it
// the open resets the board, whose bootloader takes the "?" and would take
// any message: the follower hears nothing, waits its 2.5 s, and only then
// sends. Either way the board takes every message the follower sent.
struct Opening {
    const char* name;
    bool udev_rule;
    const char* says;
};
void PrintTo(const Opening& o, std::ostream* os) { *os << o.name; }

class FollowerFirstMessage : public testing::TestWithParam<Opening> {};

// The follower's own trace: how many messages it sent.
long messages_sent(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    long sent = 0;
    while (std::getline(in, line)) {
        // capture_s,dx_px,dy_px,seen,pan_at_capture,tilt_at_capture,sent_pan,sent_tilt
        const std::size_t cut = line.rfind(',');
        if (cut != std::string::npos && cut + 1 < line.size()) ++sent;
    }
    return sent;
}

TEST_P(FollowerFirstMessage, WaitsForTheBoardsAnswerOrTheWholeWait)
{
    support::RunDir dir;
    const std::string trace = dir.file("trace.csv"), own = dir.file("follow.csv");
    std::vector<std::string> desk{"--target", "still"};
    if (!GetParam().udev_rule) desk.push_back("--without-udev-rule");
    // Ended once the board has taken messages and the target has stood
    // centred with nothing more sent for half a second.
    const auto centred = [](const std::vector<Row>& rows) {
        if (rows.empty() || rows.back().messages == 0) return false;
        const std::vector<Row> last = rows_between(rows, rows.back().t - 0.5, INFINITY);
        return rows.back().t > 0.5 && std::all_of(last.begin(), last.end(), [&](const Row& r) {
                   return error_px(r) <= kNearPx && r.messages == last.front().messages;
               });
    };
    const support::ProcessResult r = follow_until(dir, desk, {"--trace", own}, trace, centred, 30);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(GetParam().says), std::string::npos) << r.out;
    const std::vector<Row> rows = read_trace(trace);
    ASSERT_FALSE(rows.empty());
    double first = INFINITY;
    for (const Row& row : rows)
        if (row.messages > 0) {
            first = row.t;
            break;
        }
    // The still target stands off centre: there is something to send.
    ASSERT_LT(first, INFINITY);
    if (!GetParam().udev_rule) {
        EXPECT_GE(first, 2.5);
    }
    EXPECT_EQ(rows.back().messages, messages_sent(own));
    EXPECT_LE(error_px(rows.back()), kNearPx);
}

INSTANTIATE_TEST_SUITE_P(Rule, FollowerFirstMessage,
                         testing::Values(Opening{"with_udev_rule", true,
                                                 "answers \"orvisto-board "},
                                         Opening{"without_udev_rule", false, "no answer from"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The follower on the desk for `seconds`, publishing on the run folder's
// s.sock with `follower`'s options too. Its command first writes the desk's
// start (CLOCK_MONOTONIC, ns), which the desk's trace's times count from,
// to start_ns: the stream's capture times on the desk's time line.
std::unique_ptr<support::Process> publish_on_desk(const support::RunDir& dir,
                                                  std::vector<std::string> desk,
                                                  const std::vector<std::string>& follower,
                                                  double seconds)
{
    const std::string start =
        "od -An -t d8 -j " + std::to_string(offsetof(desk::SharedPose, start_ns))
        + " -N 8 /proc/self/fd/$ORVISTO_DESK_STATE_FD > start_ns; exec \"$@\"";
    std::vector<std::string> argv{build_path("orvisto-desk")};
    argv.insert(argv.end(), desk.begin(), desk.end());
    argv.insert(argv.end(),
                {"--duration", std::to_string(seconds), "--", "sh", "-c", start, "sh",
                 build_path("orvisto-follow"), "--no-window", "--publish", dir.file("s.sock")});
    argv.insert(argv.end(), follower.begin(), follower.end());
    return std::make_unique<support::Process>(
        argv, support::ProcessOptions{dir.path(), {{"XDG_CONFIG_HOME", dir.path()}}, {}});
}

// The desk's start, once the command has written it.
double desk_start(const support::RunDir& dir)
{
    const std::string ns = support::read_file(dir.file("start_ns"));
    return ns.empty() ? NAN : std::stod(ns) / 1e9;
}

struct Stream {
    std::vector<nlohmann::json> frames, answers;
};

// A client's lines until the stream's capture time passes `until` on the
// desk's clock: the frames, and the answers to what it sent.
void read_until(support::UnixClient& client, double start, double until, Stream& into)
{
    for (std::string line; !(line = client.line()).empty();) {
        const nlohmann::json j = nlohmann::json::parse(line);
        if (j.contains("ok")) {
            into.answers.push_back(j);
            continue;
        }
        into.frames.push_back(j);
        if (j.at("monotonic").get<double>() - start > until) return;
    }
}

// A client's lines until `done` holds after one of them (or the stream
// ends): the frames, and the answers to what it sent.
template <class Done>
void read_while_not(support::UnixClient& client, Stream& into, Done done)
{
    for (std::string line; !done() && !(line = client.line()).empty();) {
        const nlohmann::json j = nlohmann::json::parse(line);
        (j.contains("ok") ? into.answers : into.frames).push_back(j);
    }
}

const Row* nearest(const std::vector<Row>& rows, double t)
{
    const Row* best = nullptr;
    for (const Row& r : rows)
        if (!best || std::abs(r.t - t) < std::abs(best->t - t)) best = &r;
    return best;
}

std::size_t rows_in(const std::string& follower_trace, double from, double to)
{
    std::ifstream in(follower_trace);
    std::string line;
    std::getline(in, line);
    std::size_t n = 0;
    while (std::getline(in, line)) {
        const double t = std::stod(line);
        n += t >= from && t < to;
    }
    return n;
}

// A client reads the stream on the desk while another never reads. Every
// line is JSON whose capture is one of the desk's captures and shows the
// target where the desk drew it; the stuck client is let go once it is far
// behind, and costs the follower no frame: its rate holds from before the
// stuck client's buffer filled to after.
TEST(FollowerStreamOnTheDesk, IsTheDesksCapturesAndAStuckClientCostsNoFrame)
{
    support::RunDir dir(false);
    const std::string trace = dir.file("trace.csv"), own = dir.file("follow.csv");
    const auto f = publish_on_desk(dir, {"--target", "sine", "--at", "1", "--trace", trace},
                                   {"--trace", own}, 60);
    ASSERT_TRUE(support::eventually(
        [&] { return support::UnixClient(dir.file("s.sock")).connected(); }, 60))
        << f->err();
    support::UnixClient reader(dir.file("s.sock")), stuck(dir.file("s.sock"));
    ASSERT_TRUE(reader.connected() && stuck.connected());
    const double start = desk_start(dir);
    ASSERT_FALSE(std::isnan(start));
    Stream stream;
    // Until the follower lets the stuck client go, once its buffers have
    // filled and two seconds of dropping have passed, and half a second on.
    read_while_not(reader, stream, [&] { return stuck.hung_up(); });
    ASSERT_FALSE(stream.frames.empty());
    const double let_go = stream.frames.back().at("monotonic").get<double>() - start;
    // The follower's own trace there too: its times are its own, as the
    // windows below read them.
    read_while_not(reader, stream, [&] { return rows_in(own, let_go + 0.5, INFINITY) > 0; });
    EXPECT_TRUE(stuck.closed(3)) << "the stuck client is still served";
    kill(f->pid(), SIGTERM);
    const support::ProcessResult r = f->wait(60);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<Row> rows = read_trace(trace);
    ASSERT_GT(stream.frames.size(), 300u);
    for (const nlohmann::json& j : stream.frames) {
        const double t = j.at("monotonic").get<double>() - start;
        const Row* row = nearest(rows, t);
        ASSERT_TRUE(row);
        // The capture's own time, within half a frame of the desk's row for
        // it (a sanitized build stamps it a few milliseconds late); a frame
        // stamped when handled would be the latency, 100 ms, off.
        EXPECT_LT(std::abs(row->t - t), 0.5 / 30) << j;
        EXPECT_EQ(j.at("dropped"), 0) << j;
        EXPECT_NEAR(j.at("wall").get<double>() - j.at("monotonic").get<double>(),
                    stream.frames.front().at("wall").get<double>()
                        - stream.frames.front().at("monotonic").get<double>(),
                    0.02)
            << j;
        if (!row->seen || !j.at("seen").get<bool>()) continue;
        EXPECT_NEAR(j.at("dx").get<double>(), *row->err_x, 1) << j;
        EXPECT_NEAR(j.at("dy").get<double>(), *row->err_y, 1) << j;
    }
    // Seconds 2 to 5 before the stuck client's buffers fill (about 12 s of
    // the stream), and the three seconds about its end: the fill, the
    // dropping and the let-go.
    ASSERT_GT(let_go, 8) << "the buffers filled too soon to measure before them";
    const double before = rows_in(own, 2, 5), after = rows_in(own, let_go - 2.5, let_go + 0.5);
    // Frames at all (a sanitized build on a loaded machine makes fewer); the
    // rate with the stuck client is what is checked.
    EXPECT_GT(before, 30);
    EXPECT_GE(after, before * 0.9) << before;
}

// Paused before the target's jump (the desk's events cued once the pause is
// answered), the board gets no message however far off it stands; look takes the mount there and
// holds it; bad lines are answered with an error and change nothing; resumed, the follower centres
// the target again.
TEST(FollowerStreamOnTheDesk, CommandsDoWhatTheySay)
{
    support::RunDir dir(false);
    const std::string trace = dir.file("trace.csv");
    const auto f = publish_on_desk(
        dir, {"--target", "step", "--at-signal", "--at", "0", "--trace", trace}, {}, 14);
    ASSERT_TRUE(support::eventually(
        [&] { return support::UnixClient(dir.file("s.sock")).connected(); }, 60))
        << f->err();
    support::UnixClient client(dir.file("s.sock"));
    const double start = desk_start(dir);
    ASSERT_FALSE(std::isnan(start));
    Stream stream;
    const auto now = [&] { return stream.frames.back().at("monotonic").get<double>() - start; };
    read_until(client, start, 0, stream);
    client.send("pause");
    read_while_not(client, stream, [&] { return !stream.answers.empty(); });
    kill(f->pid(), SIGUSR1);
    double jump = NAN;
    ASSERT_TRUE(support::eventually([&] {
        const std::vector<Row> rows = read_trace(trace);
        if (!rows.empty() && rows.back().events_s) jump = *rows.back().events_s;
        return !std::isnan(jump);
    })) << "no events";
    // Two seconds held from the jump, as from 3 s to 5 s before.
    read_until(client, start, jump + 2, stream);
    const double paused = now();
    client.send("look 90 95");
    read_until(client, start, now() + 2.5, stream);
    const double looked = now();
    for (const std::string& bad : {std::string("look 10 10"), std::string("jump"),
                                   std::string("pause please"), std::string(300, 'x')})
        client.send(bad);
    // Each bad line answered, and a third of a second more of the held pose.
    read_until(client, start, now() + 0.35, stream);
    read_while_not(client, stream, [&] { return stream.answers.size() >= 6; });
    const double bad_lines = now();
    client.send("resume");
    // Until the desk shows the target centred again.
    read_while_not(client, stream, [&] {
        const std::vector<Row> rows = read_trace(trace);
        return !rows.empty() && rows.back().t > bad_lines && error_px(rows.back()) <= kNearPx;
    });
    kill(f->pid(), SIGTERM);
    EXPECT_EQ(f->wait(60).status, 0);

    std::vector<std::string> answers;
    for (const nlohmann::json& a : stream.answers)
        answers.push_back(a.at("ok").get<bool>() ? "ok" : a.at("error").get<std::string>());
    EXPECT_EQ(answers,
              (std::vector<std::string>{"ok", "ok", "look takes angles from 30 to 130 degrees",
                                        "unknown command \"jump\"", "pause takes nothing after it",
                                        "line too long (over 256 bytes)", "ok"}));
    const std::vector<Row> rows = read_trace(trace);
    const std::vector<Row> held = rows_between(rows, jump + 0.2, paused);
    ASSERT_GT(held.size(), 30u);
    EXPECT_GT(error_px(held.back()), kNearPx) << "nothing left to send";
    for (const Row& row : held) EXPECT_EQ(row.messages, held.front().messages) << "at " << row.t;
    for (const Row& row : rows_between(rows, looked - 0.5, bad_lines)) {
        EXPECT_NEAR(row.pan, 90, 0.1) << "at " << row.t;
        EXPECT_NEAR(row.tilt, 95, 0.1) << "at " << row.t;
    }
    EXPECT_LE(error_px(rows.back()), kNearPx);
    for (const nlohmann::json& j : stream.frames) {
        const double t = j.at("monotonic").get<double>() - start;
        if (t > jump + 0.2 && t < paused) {
            EXPECT_EQ(j.at("state"), "paused") << j;
        }
        if (t > looked - 2 && t < bad_lines) {
            EXPECT_EQ(j.at("state"), "manual") << j;
        }
    }
}

}  // namespace
