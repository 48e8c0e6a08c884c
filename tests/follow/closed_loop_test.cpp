// The control law in a closed loop on a millisecond clock: a camera that is
// 33 to 166 ms late, servos of 60 to 500 degrees a second, the same gains for
// all. The tests check behaviour: it settles without oscillating, sends
// nothing at rest, moves nothing while the target is hidden. The figures are
// printed, for the record, not checked.
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "Board/servos.h"
#include "tests/follow/desk_model.h"

namespace follow_test {
namespace {

// When a scenario's target starts doing its thing: half way between two
// captures, as likely as any other instant.
constexpr double kAt = 3.0 + 0.5 / 30;
const Pose kCentre{START_PAN, START_TILT};

// A third of the frame to the right; with `down`, as far again downward.
TargetPath step_target(double down = 0)
{
    return [down](double t) {
        if (t < kAt) return kCentre;
        return Pose{kCentre.pan - third_of_frame_degrees(), kCentre.tilt + down};
    };
}
TargetPath still_target()
{
    return [](double) { return Pose{kCentre.pan - 3.3, kCentre.tilt + 2.2}; };
}
TargetPath ramp_target()
{
    return [](double t) {
        return Pose{kCentre.pan - 20 * std::clamp(t - kAt, 0.0, 2.0), kCentre.tilt};
    };
}
TargetPath sine_target()
{
    return [](double t) {
        return Pose{kCentre.pan + 5 * std::sin(2 * M_PI * 0.5 * t), kCentre.tilt};
    };
}
// Hidden from `from` for `hidden` seconds.
TargetPath hidden(TargetPath path, double from, double hidden)
{
    return [=](double t) -> std::optional<Pose> {
        if (t >= from && t < from + hidden) return std::nullopt;
        return path(t);
    };
}
TargetPath occlude_target()
{
    return hidden(
        [](double) {
            return Pose{kCentre.pan - third_of_frame_degrees(), kCentre.tilt};
        },
        kAt, 1);
}

double err(const Capture& c) { return std::hypot(c.err_x, c.err_y); }

// From `from`, when the error is within `px` and stays so for `hold`
// seconds and to the end; NaN when never.
double settles(const std::vector<Capture>& rows, double from, double px = 10, double hold = 1)
{
    double since = NAN;
    for (const Capture& c : rows) {
        if (c.t < from) continue;
        if (!c.seen || err(c) > px)
            since = NAN;
        else if (std::isnan(since))
            since = c.t;
    }
    if (std::isnan(since) || rows.back().t - since < std::min(hold, rows.back().t - from - 1e-9))
        return NAN;
    return since - from;
}

// How far the error swings past zero, against its direction at `from`.
double overshoot(const std::vector<Capture>& rows, double from)
{
    double most = 0, ux = 0, uy = 0;
    for (const Capture& c : rows) {
        if (c.t < from || !c.seen) continue;
        if (ux == 0 && uy == 0) {
            ux = c.err_x / err(c);
            uy = c.err_y / err(c);
        }
        most = std::max(most, -(c.err_x * ux + c.err_y * uy));
    }
    return most;
}

int messages_between(const std::vector<Capture>& rows, double from, double to)
{
    int at_from = -1, at_to = 0;
    for (const Capture& c : rows) {
        if (c.t >= from && at_from < 0) at_from = c.messages;
        if (c.t <= to) at_to = c.messages;
    }
    return at_to - at_from;
}

double largest_error(const std::vector<Capture>& rows, double from, double to)
{
    double most = 0;
    for (const Capture& c : rows)
        if (c.t >= from && c.t <= to) most = std::max(most, std::abs(c.err_x));
    return most;
}

double mean_error(const std::vector<Capture>& rows, double from, double to)
{
    double sum = 0;
    int n = 0;
    for (const Capture& c : rows)
        if (c.t >= from && c.t <= to) sum += c.err_x, ++n;
    return sum / n;
}

double moved(const std::vector<Capture>& rows, double from, double to)
{
    Pose start{};
    bool have = false;
    double most = 0;
    for (const Capture& c : rows) {
        if (c.t < from || c.t > to) continue;
        if (!have) start = c.pose, have = true;
        most =
            std::max({most, std::abs(c.pose.pan - start.pan), std::abs(c.pose.tilt - start.tilt)});
    }
    return most;
}

struct Condition {
    double latency, speed;
};

std::string name(const Condition& c)
{
    return std::to_string(int(std::lround(c.latency * 1000))) + "ms_" + std::to_string(int(c.speed))
           + "deg_s";
}

class FollowerOnTheDesk : public testing::TestWithParam<Condition> {
protected:
    DeskSetup desk() const
    {
        DeskSetup d;
        d.latency = GetParam().latency;
        d.servo_speed = GetParam().speed;
        return d;
    }
    // The same gains everywhere; the servo speed the follower assumes is the
    // desk's default, whatever the servos really do.
    FollowSettings settings;
};

TEST_P(FollowerOnTheDesk, StepSettlesWithoutOscillatingThenSendsNothing)
{
    const auto rows = run_desk(desk(), settings, step_target(), 8);
    const double settle = settles(rows, kAt);
    EXPECT_FALSE(std::isnan(settle)) << "never within 10 px for good";
    EXPECT_LT(overshoot(rows, kAt), 10);
    EXPECT_EQ(messages_between(rows, kAt + 1.5, 8), 0);
}

TEST_P(FollowerOnTheDesk, FollowsARampAndASine)
{
    const auto ramp = run_desk(desk(), settings, ramp_target(), 7);
    EXPECT_LT(largest_error(ramp, kAt + 0.5, kAt + 2), 30);
    // A moving target is followed at once, not in steps of the dead band:
    // on average within half a degree.
    EXPECT_LT(std::abs(mean_error(ramp, kAt + 0.5, kAt + 2)),
              0.5 / default_wiring(640).degrees_per_pixel);
    EXPECT_FALSE(std::isnan(settles(ramp, kAt + 2, 10, 1)));
    // A slow drift too, which the dead band alone would follow a step
    // behind: on average it stays centred.
    const auto drift = run_desk(
        desk(), settings,
        [](double t) {
            return Pose{kCentre.pan - 2 * std::max(t - 1, 0.0), kCentre.tilt};
        },
        7);
    EXPECT_LT(std::abs(mean_error(drift, 2, 7)), 1.5);
    // Less than the sine's own swing: the mount goes with it, neither
    // standing still nor swinging wider.
    const auto sine = run_desk(desk(), settings, sine_target(), 8);
    EXPECT_LT(largest_error(sine, 3, 8), 5 / default_wiring(640).degrees_per_pixel);
}

// The delay alone carries the mount past a target that stops, by the
// ramp's rate times the latency: once a frame shows the stop, the mount
// comes straight back, not after the filter's rate has died away.
TEST(FollowerStop, ComesBackAtOnceWhenTheRampStops)
{
    for (const double latency : {0.033, 0.1}) {
        SCOPED_TRACE(testing::Message() << latency * 1000 << " ms");
        DeskSetup d;
        d.latency = latency;
        const auto rows = run_desk(d, FollowSettings{}, ramp_target(), 7);
        const double stop = kAt + 2;
        const double px = default_wiring(640).degrees_per_pixel;
        double past = 0;
        for (const Capture& c : rows)
            if (c.t >= stop) past = std::max(past, -c.err_x);
        EXPECT_LT(past, 20 * latency / px + 5);
        EXPECT_LE(settles(rows, stop, 10, 1), latency + 0.15);
    }
}

// Cameras that hand each frame over a fifth to a quarter of a second late
// (USB 2 at 1080p, MJPEG decoding, a network camera). A ramp's start is
// followed without the mount running ahead of it by more than a frame's
// motion and a whole degree's rounding; a sine stays within its own swing;
// once a target stands still nothing is sent.
TEST(FollowerLongDelay, FollowsWithoutRunningAheadAndRestsWhenTheTargetStops)
{
    const double px = default_wiring(640).degrees_per_pixel;
    for (const double latency : {0.2, 0.25}) {
        SCOPED_TRACE(testing::Message() << latency * 1000 << " ms");
        DeskSetup d;
        d.latency = latency;
        const auto ramp = run_desk(d, {}, ramp_target(), 8);
        double ahead = 0;
        for (const Capture& c : ramp)
            if (c.t >= kAt && c.t < kAt + 2) ahead = std::max(ahead, -c.err_x);
        EXPECT_LT(ahead, (20 / d.fps + 1) / px);
        EXPECT_FALSE(std::isnan(settles(ramp, kAt + 2, 10, 1)));
        EXPECT_EQ(messages_between(ramp, kAt + 4, 8), 0);

        // A sine that stops at its centre, at its fastest.
        const TargetPath stopping_sine = [](double t) {
            return Pose{kCentre.pan + 5 * std::sin(M_PI * std::min(t, 8.0)), kCentre.tilt};
        };
        const auto sine = run_desk(d, {}, stopping_sine, 14);
        EXPECT_LT(largest_error(sine, 3, 8), 5 / px);
        EXPECT_FALSE(std::isnan(settles(sine, 8, 10, 1)));
        EXPECT_EQ(messages_between(sine, 10, 14), 0);

        const auto step = run_desk(d, {}, step_target(), 8);
        EXPECT_FALSE(std::isnan(settles(step, kAt)));
        EXPECT_LT(overshoot(step, kAt), 10);
        EXPECT_EQ(messages_between(step, kAt + 2, 8), 0);
    }
}

// A lens it was not told about: the first step goes part of the way, the
// turn teaches the scale, the rest follows at once, and the step back is as
// quick as calibrated.
TEST(FollowerUntoldLens, LearnsTheLensFromItsTurnsWithoutHunting)
{
    // A third of the frame right for 4 s, then back.
    const TargetPath there_and_back = [](double t) {
        const bool away = t >= kAt && t < kAt + 4;
        return Pose{kCentre.pan - (away ? third_of_frame_degrees() : 0), kCentre.tilt};
    };
    DeskSetup calibrated;
    const double told = settles(run_desk(calibrated, {}, there_and_back, 10), kAt + 4);
    for (const double fov : {45.0, 75.0}) {
        SCOPED_TRACE(testing::Message() << fov << " degrees");
        DeskSetup d;
        d.wiring = default_wiring(640, fov);
        FollowSettings s;
        s.lens = Lens::assumed;
        const auto rows = run_desk(d, s, there_and_back, 10);
        const std::vector<Capture> first(rows.begin(), rows.begin() + int((kAt + 4) * d.fps));
        EXPECT_LE(overshoot(first, kAt), 10);
        // Two turns, each as quick as a calibrated one: the first teaches
        // the scale once the picture shows the servos at rest.
        EXPECT_LE(settles(first, kAt, 10, 0.5), 2 * told);
        EXPECT_LE(settles(rows, kAt + 4), told + 0.05);
        EXPECT_EQ(messages_between(rows, kAt + 1.5, kAt + 4), 0);
        EXPECT_EQ(messages_between(rows, kAt + 5.5, 10), 0);
    }
}

TEST_P(FollowerOnTheDesk, AHiddenTargetMovesNothing)
{
    const auto rows = run_desk(desk(), settings, occlude_target(), 6);
    EXPECT_EQ(messages_between(rows, kAt, kAt + 1), 0);
    EXPECT_EQ(moved(rows, kAt, kAt + 1), 0);
    EXPECT_FALSE(std::isnan(settles(rows, kAt + 1, 10, 1)));
    // One frame without it, the target standing still inside the dead band:
    // nothing at all, as if the frame had shown it where it stood.
    const TargetPath inside = [](double) { return Pose{kCentre.pan - 0.4, kCentre.tilt + 0.4}; };
    const auto dropout = run_desk(desk(), settings, hidden(inside, 5, 1 / 30.0), 8);
    EXPECT_EQ(dropout.back().messages, 0)
        << messages_between(dropout, 0, 5) << " before the dropout";
}

const Condition kConditions[] = {{0.033, 60}, {0.033, 150}, {0.033, 300}, {0.033, 500},
                                 {0.1, 60},   {0.1, 150},   {0.1, 300},   {0.1, 500},
                                 {0.166, 60}, {0.166, 150}, {0.166, 300}, {0.166, 500}};

INSTANTIATE_TEST_SUITE_P(Conditions, FollowerOnTheDesk, testing::ValuesIn(kConditions),
                         [](const auto& info) { return name(info.param); });

// Told how slow its servos are, the follower keeps them turning through a
// long step, though its frames cannot measure while they turn, and does not
// take the step for a motion once they stop.
TEST(FollowerToldItsServos, StepsAtTheSlowestServosEndAtTheirFloor)
{
    for (const double latency : {0.033, 0.1, 0.166}) {
        SCOPED_TRACE(testing::Message() << latency * 1000 << " ms");
        DeskSetup d;
        d.latency = latency;
        d.servo_speed = PoseHistory::kSlowestServo;
        FollowSettings s;
        s.servo_speed = d.servo_speed;
        const auto rows = run_desk(d, s, step_target(), 6);
        const double floor = 1 / d.fps + d.latency + third_of_frame_degrees() / d.servo_speed;
        EXPECT_LE(settles(rows, kAt), floor + 0.05);
        EXPECT_LE(overshoot(rows, kAt), 2);
    }
}

// Servos as fast as told leave only the board's timing to doubt: the frames
// taken just after a message, whose bearings agree with the prediction,
// count in full, and a swing seen 166 ms late is followed closely.
TEST(FollowerToldItsServos, FramesThatConfirmTheServosCountInFull)
{
    DeskSetup d;
    d.latency = 0.166;
    const auto rows = run_desk(d, FollowSettings{}, sine_target(), 12);
    double lo = 0, hi = 0;
    for (const Capture& c : rows)
        if (c.t >= 8) lo = std::min(lo, c.err_x), hi = std::max(hi, c.err_x);
    EXPECT_LT((hi - lo) / 2, 12.5);
}

TEST(FollowerAtRest, AStillTargetGetsNoMessageForHalfAMinute)
{
    const auto rows = run_desk({}, {}, still_target(), 35);
    EXPECT_LE(err(rows.back()), 10);
    EXPECT_EQ(messages_between(rows, 5, 35), 0);
}

struct Wired {
    const char* name;
    bool swapped;
    int pan_sign, tilt_sign;
};
void PrintTo(const Wired& w, std::ostream* os) { *os << w.name; }

class FollowerWiring : public testing::TestWithParam<Wired> {
protected:
    DeskSetup desk() const
    {
        DeskSetup d;
        d.wiring.swapped = GetParam().swapped;
        d.wiring.pan_sign = GetParam().pan_sign;
        d.wiring.tilt_sign = GetParam().tilt_sign;
        return d;
    }
};

TEST_P(FollowerWiring, CentresOnceToldHowTheMountIsWired)
{
    FollowSettings told;
    told.wiring = desk().wiring;
    const auto rows = run_desk(desk(), told, step_target(10), 6);
    EXPECT_FALSE(std::isnan(settles(rows, kAt)));
    EXPECT_LT(overshoot(rows, kAt), 10);
}

TEST_P(FollowerWiring, TurnsAwayWhenItAssumesTheDesksWiring)
{
    const auto rows = run_desk(desk(), {}, step_target(10), 6);
    EXPECT_TRUE(std::isnan(settles(rows, kAt)));
}

INSTANTIATE_TEST_SUITE_P(Wrong, FollowerWiring,
                         testing::Values(Wired{"inverted_pan", false, -1, -1},
                                         Wired{"inverted_tilt", false, +1, +1},
                                         Wired{"swapped", true, +1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FollowerLost, HomeGoesToRestAndSweepFindsTheTargetAgain)
{
    FollowSettings home;
    home.lost = LostMode::home;
    // Centred a third off, then gone for good at 3 s.
    const TargetPath gone = [](double t) -> std::optional<Pose> {
        if (t >= kAt) return std::nullopt;
        return Pose{kCentre.pan - third_of_frame_degrees(), kCentre.tilt};
    };
    const auto rows = run_desk({}, home, gone, 6);
    EXPECT_EQ(moved(rows, kAt, kAt + 1), 0);  // --hold 1: still in its place
    EXPECT_NEAR(rows.back().pose.pan, REST_PAN, 1e-9);
    EXPECT_NEAR(rows.back().pose.tilt, REST_TILT, 1e-9);

    // Hidden for 2 s, then back 40 degrees away, out of the picture: the
    // sweep finds it and the follower centres it.
    FollowSettings sweep;
    sweep.lost = LostMode::sweep;
    const TargetPath moved_away = [](double t) -> std::optional<Pose> {
        if (t >= kAt && t < kAt + 2) return std::nullopt;
        return Pose{t < kAt ? kCentre.pan : kCentre.pan - 40, kCentre.tilt};
    };
    const auto found = run_desk({}, sweep, moved_away, 20);
    EXPECT_GT(moved(found, kAt + 1, kAt + 2), 5);  // it searched
    EXPECT_FALSE(std::isnan(settles(found, kAt + 2, 10, 2)));
}

// How far a message's pan may stand from the profile it samples: half the
// whole degree a message carries.
constexpr double kResolution = 0.5;

// The pan of each message that changed it, when it was taken, after the
// start pose that the command held at `held`, a second before the motion.
std::vector<Sent> pan_changes(const std::vector<Sent>& sent, double held)
{
    std::vector<Sent> changes{{held, {START_PAN, START_TILT}}};
    int pan = START_PAN;
    for (const Sent& m : sent)
        if (m.angles.pan != pan) changes.push_back(m), pan = m.angles.pan;
    return changes;
}

// Between any two of them, no more than the speed cap turns in the time
// between, give or take the messages' resolution.
void expect_speed_within(const std::vector<Sent>& changes, double cap)
{
    for (std::size_t i = 0; i < changes.size(); ++i)
        for (std::size_t j = i + 1; j < changes.size(); ++j) {
            const double turned = std::abs(changes[j].angles.pan - changes[i].angles.pan);
            ASSERT_LE(turned, cap * (changes[j].t - changes[i].t) + 2 * kResolution)
                << "from " << changes[i].t << " s to " << changes[j].t << " s";
        }
}

// The mean rates over two spans of at least `span` seconds each, one after
// the other, differ by no more than the acceleration cap allows across
// them, and a command period's step, give or take the resolution.
void expect_acceleration_within(const std::vector<Sent>& changes, double cap, double period)
{
    const double span = 0.5;
    const auto after = [&](std::size_t from) {
        std::size_t k = from;
        while (k < changes.size() && changes[k].t < changes[from].t + span) ++k;
        return k;
    };
    const auto rate = [&](std::size_t a, std::size_t b) {
        return (changes[b].angles.pan - changes[a].angles.pan) / (changes[b].t - changes[a].t);
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const std::size_t j = after(i), k = j < changes.size() ? after(j) : j;
        if (k >= changes.size()) break;
        const double first = changes[j].t - changes[i].t, second = changes[k].t - changes[j].t;
        const double allowed = cap * ((changes[k].t - changes[i].t) / 2 + period)
                               + 2 * kResolution / first + 2 * kResolution / second;
        ASSERT_LE(std::abs(rate(j, k) - rate(i, j)), allowed)
            << "from " << changes[i].t << " s through " << changes[j].t << " s to " << changes[k].t
            << " s";
    }
}

// How far right of centre the target comes to stand from `from` on, for a
// motion to the right, which the mount follows from behind: how far the
// mount swings past it.
double past_to_the_right(const std::vector<Capture>& rows, double from)
{
    double most = 0;
    for (const Capture& c : rows)
        if (c.t >= from && c.seen) most = std::max(most, -c.err_x);
    return most;
}

struct Smoothed {
    const char* name;
    SmoothCaps caps;
};
void PrintTo(const Smoothed& s, std::ostream* os) { *os << s.name; }

class FollowerSmooth : public testing::TestWithParam<Smoothed> {
protected:
    FollowerSmooth() { settings.smooth = GetParam().caps; }
    FollowSettings settings;
};

// A step and a ramp: the commands keep to the caps all the way, the mount
// swings no further past the target than the law's own aim takes it (on the
// ramp, its prediction across the delay as the target stops), and it still
// arrives.
TEST_P(FollowerSmooth, KeepsToItsCapsWithoutOvershootAndArrives)
{
    const SmoothCaps caps = GetParam().caps;
    const DeskSetup desk;
    struct Motion {
        const char* name;
        TargetPath path;
        double settled_from;
    } const motions[] = {{"step", step_target(), kAt}, {"ramp", ramp_target(), kAt + 2}};
    for (const Motion& m : motions) {
        SCOPED_TRACE(m.name);
        std::vector<Sent> sent;
        const auto rows = run_desk(desk, settings, m.path, 10, &sent);
        ASSERT_TRUE(sent.empty() || sent.front().t > kAt) << "sent before the motion";
        const std::vector<Sent> changes = pan_changes(sent, kAt - 1);
        expect_speed_within(changes, caps.speed);
        expect_acceleration_within(changes, caps.acceleration, 1 / desk.fps);
        const auto unsmoothed = run_desk(desk, FollowSettings{}, m.path, 10);
        EXPECT_LE(past_to_the_right(rows, kAt), past_to_the_right(unsmoothed, kAt) + 2);
        EXPECT_FALSE(std::isnan(settles(rows, m.settled_from))) << "never within 10 px for good";
    }
}

TEST_P(FollowerSmooth, AStillTargetGetsNoMessageForHalfAMinute)
{
    const auto rows = run_desk({}, settings, still_target(), 35);
    EXPECT_LE(err(rows.back()), 10);
    EXPECT_EQ(messages_between(rows, 5, 35), 0);
}

INSTANTIATE_TEST_SUITE_P(Caps, FollowerSmooth,
                         testing::Values(Smoothed{"speed_bound", {10, 500}},
                                         Smoothed{"acceleration_bound", {60, 20}},
                                         Smoothed{"filming", {30, 60}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Hobby micro servos that trail their commands by their loop's lag and stop
// where their dead band leaves them, told as such (--servo micro) and their
// rated speed: a step settles without swinging past, a ramp is followed and
// its stop comes back, a still target is left alone. Taken as servos of the told speed, the ramp
// hunts about the target, its stop swings 80 px past and a still target gets messages.
TEST(FollowerMicroServos, NeitherHuntNorOvershoot)
{
    DeskSetup d;
    d.micro = true;
    FollowSettings told;
    told.servos = ServoKind::micro;
    const double px = default_wiring(640).degrees_per_pixel;
    // A step first, as a room's runs have turns before a ramp.
    const auto step = run_desk(d, told, step_target(), 8);
    EXPECT_LE(settles(step, kAt), 0.35);
    EXPECT_LE(overshoot(step, kAt), 10);
    const TargetPath step_then_ramp = [](double t) {
        const double ramp = 20 * std::clamp(t - (kAt + 3), 0.0, 2.0);
        return Pose{kCentre.pan - (t < kAt ? 0 : third_of_frame_degrees()) - ramp, kCentre.tilt};
    };
    const auto ramp = run_desk(d, told, step_then_ramp, 12);
    const double stop = kAt + 5;
    double past = 0;
    for (const Capture& c : ramp)
        if (c.t >= stop) past = std::max(past, -c.err_x);
    EXPECT_LT(std::abs(mean_error(ramp, kAt + 3.5, stop)), 0.5 / px);
    EXPECT_LT(largest_error(ramp, kAt + 3.5, stop), 30);
    // The ramp's travel across the camera's latency (19 px), and what these
    // servos swing past on top of it: 10 to 23 px more as their wander and
    // the pulses' timing fall, far from a stop that holds, but clear of the
    // swing of a follower that takes them for ideal servos (80 px).
    EXPECT_LT(past, 20 * d.latency / px + 25);
    EXPECT_FALSE(std::isnan(settles(ramp, stop, 10, 1)));
    const auto still = run_desk(d, told, still_target(), 35);
    EXPECT_EQ(messages_between(still, 5, 35), 0);
}

// The same servos on a board of twentieths, the lens not told: each turn
// before the lens is learned goes half way, and the next waits for the
// servos at rest. A shaft coasting inside its dead band stands still within
// a fifth of a second; reckoned as creeping on until its speed's tail is
// gone, each wait took a second and the step four.
TEST(FollowerMicroServos, LearnTheLensWithoutWaitingOnTheCoast)
{
    DeskSetup d;
    d.micro = true;
    FollowSettings told;
    told.servos = ServoKind::micro;
    told.board_step = AngleStep::twentieth;
    told.lens = Lens::assumed;
    const auto step = run_desk(d, told, step_target(), 8);
    EXPECT_LE(settles(step, kAt), 1);
}

// A ramp's first turn is a long one: the frames captured while a servo
// slower than told could still be turning cannot measure, two in a row at
// the longer latencies. The aim goes on a frame for each, so that the
// second does not send the first one's aim again and leave the mount a
// frame behind: from then on it stays within half the board's step and a
// pixel and a half.
TEST(FollowerRampStart, TheFramesItCannotMeasureKeepTheMountGoing)
{
    const double px = default_wiring(640).degrees_per_pixel;
    for (const double latency : {0.033, 0.1, 0.166})
        for (const AngleStep step : {AngleStep::twentieth, AngleStep::whole}) {
            SCOPED_TRACE(testing::Message() << latency * 1000 << " ms, "
                                            << (step == AngleStep::whole ? "whole" : "twentieths"));
            DeskSetup d;
            d.latency = latency;
            d.jitter_px = 0;
            FollowSettings s;
            s.board_step = step;
            const auto ramp = run_desk(d, s, ramp_target(), kAt + 2);
            const double half_step = (step == AngleStep::whole ? 0.5 : 0.025) / px;
            EXPECT_LT(largest_error(ramp, kAt + 0.25, kAt + 2), half_step + 1.5);
        }
}

// The figures of the table, at each condition; printed.
TEST(FollowerFigures, PrintsTheTable)
{
    std::printf("latency_ms servo_deg_s  floor_s step_s over_px  ramp_lag_px ramp_max_px  sine_px  "
                "still_msg_s  occl_moved_deg occl_back_s\n");
    for (const Condition& c : kConditions) {
        DeskSetup d;
        d.latency = c.latency;
        d.servo_speed = c.speed;
        const FollowSettings s;
        const auto step = run_desk(d, s, step_target(), 8);
        const auto ramp = run_desk(d, s, ramp_target(), 7);
        const auto sine = run_desk(d, s, sine_target(), 10);
        const auto still = run_desk(d, s, still_target(), 35);
        const auto occl = run_desk(d, s, occlude_target(), 7);
        const double floor = 1 / d.fps + d.latency + third_of_frame_degrees() / c.speed;
        std::printf(
            "%10.0f %11.0f  %7.3f %6.3f %7.1f  %11.1f %11.1f  %7.1f  %11.2f  %14.2f %11.3f\n",
            c.latency * 1000, c.speed, floor, settles(step, kAt), overshoot(step, kAt),
            mean_error(ramp, kAt + 0.5, kAt + 2), largest_error(ramp, kAt + 0.5, kAt + 2),
            largest_error(sine, 3, 10), messages_between(still, 5, 35) / 30.0,
            moved(occl, kAt, kAt + 1), settles(occl, kAt + 1));
    }
}

}  // namespace
}  // namespace follow_test
