#include "tests/follow/desk_model.h"

#include <cmath>
#include <deque>

#include "Board/servos.h"
#include "Rig/micro_servo.h"

namespace follow_test {

namespace {

constexpr double kPulse = 0.02;  // the board's servo frame

// Where a target at bearing b appears from pose p, for a mount so wired.
void offset_seen(Pose b, Pose p, const Wiring& w, double& dx, double& dy)
{
    const double dpx = std::tan(w.degrees_per_pixel * M_PI / 180);
    // The servo along x turned sign degrees of target motion per degree.
    const double along_x =
        w.swapped ? (p.tilt - b.tilt) * w.tilt_sign : (p.pan - b.pan) * w.pan_sign;
    const double along_y =
        w.swapped ? (p.pan - b.pan) * w.pan_sign : (p.tilt - b.tilt) * w.tilt_sign;
    dx = std::tan(along_x * M_PI / 180) / dpx;
    dy = std::tan(along_y * M_PI / 180) / dpx;
}

// The desk's servo a millisecond on: a step of `step` degrees toward the
// angle it was told, or onto it from nearer. Its own few lines, not the
// follower's motion, so that a mistake there shows here.
double servo_step(double at, double told, double step)
{
    if (told > at + step) return at + step;
    if (told < at - step) return at - step;
    return told;
}

// A servo's line taken by the board: it acts on it from `at`.
struct Arrival {
    double at;
    bool pan;
    double angle;
};

struct Frame {
    double captured, handed;
    std::optional<Follower::Seen> seen;
};

// The desk's two servos, ideal or micro, on the desk's millisecond clock.
class DeskServos {
public:
    DeskServos(const DeskSetup& desk, Pose start)
        : desk_(desk), ideal_(start), pan_(start.pan, figures(1), at(0)),
          tilt_(start.tilt, figures(2), at(0))
    {
    }
    // A millisecond on, told `told`.
    Pose step(int ms, Pose told)
    {
        if (!desk_.micro) {
            const double step = desk_.servo_speed * 0.001;
            ideal_ = {servo_step(ideal_.pan, told.pan, step),
                      servo_step(ideal_.tilt, told.tilt, step)};
            return ideal_;
        }
        pan_.command(firmware_pulse_us(told.pan), at(ms));
        tilt_.command(firmware_pulse_us(told.tilt), at(ms));
        return {pan_.angle_at(at(ms)), tilt_.angle_at(at(ms))};
    }

private:
    MicroServoFigures figures(unsigned seed) const
    {
        MicroServoFigures f;
        f.no_load_speed = desk_.servo_speed;
        f.seed = seed;
        return f;
    }
    static SimClock::time_point at(int ms)
    {
        return SimClock::time_point(std::chrono::milliseconds(ms));
    }

    const DeskSetup& desk_;
    Pose ideal_;
    MicroServo pan_, tilt_;
};

}  // namespace

double third_of_frame_degrees()
{
    return offset_angle(640 / 3.0, default_wiring(640).degrees_per_pixel);
}

std::vector<Capture> run_desk(const DeskSetup& desk, const FollowSettings& settings,
                              const TargetPath& target, double duration, std::vector<Sent>* sent)
{
    Follower follower(settings, {START_PAN, START_TILT}, BoardPose::at_start);
    Pose servo{START_PAN, START_TILT}, told = servo;
    DeskServos servos(desk, servo);
    std::deque<Arrival> arriving;
    std::deque<Frame> frames;
    std::vector<Capture> rows;
    int messages = 0, next_capture = 0;
    unsigned noise = 12345;
    const auto jitter = [&] {
        noise = noise * 1103515245u + 12345u;
        return desk.jitter_px * ((noise >> 16) % 2001 / 1000.0 - 1);
    };

    for (int ms = 0; ms <= int(duration * 1000); ++ms) {
        const double t = ms / 1000.0;
        while (!arriving.empty() && arriving.front().at <= t) {
            const Arrival& a = arriving.front();
            (a.pan ? told.pan : told.tilt) = a.angle;
            // A message is whole with its tilt.
            if (!a.pan) ++messages;
            arriving.pop_front();
        }
        if (ms > 0) servo = servos.step(ms, told);
        if (t + 1e-9 >= next_capture / desk.fps) {
            const std::optional<Pose> b = target(t);
            Capture c{t, b.value_or(Pose{}), servo, b.has_value(), 0, 0, messages};
            Frame f{t, t + desk.latency, std::nullopt};
            if (b) offset_seen(*b, servo, desk.wiring, c.err_x, c.err_y);
            // Out of the picture is out of sight.
            c.seen = b && std::abs(c.err_x) < 320 && std::abs(c.err_y) < 240;
            if (c.seen) f.seen = Follower::Seen{c.err_x + jitter(), c.err_y + jitter()};
            rows.push_back(c);
            frames.push_back(f);
            ++next_capture;
        }
        while (!frames.empty() && frames.front().handed <= t + 1e-9) {
            follower.frame(frames.front().captured, frames.front().seen, t);
            frames.pop_front();
        }
        if (const auto m = follower.take(t)) {
            // The board sets each servo as its line ends, and the servo
            // acts on it at the first pulse after that line's last byte.
            const auto acts = [](double line_end) { return std::ceil(line_end / kPulse) * kPulse; };
            const Pose angles = in_degrees(m->angles);
            arriving.push_back({acts(m->pan_by), true, angles.pan});
            arriving.push_back({acts(m->sent_by), false, angles.tilt});
            if (sent) sent->push_back({t, angles});
        }
    }
    return rows;
}

}  // namespace follow_test
