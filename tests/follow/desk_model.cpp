#include "tests/follow/desk_model.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "Board/servos.h"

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

// A hobby micro servo on the desk's millisecond clock, in the servo's own
// terms: its controller compares the pulse with its potentiometer, both in
// microseconds, and leaves the motor off within 5 us; outside, the shaft
// answers as a damped spring (a 3 Hz -3 dB loop, damping 0.7) whose speed
// tops out at the rated speed under a 0.7 load; held, it wanders within
// 0.1 deg. Its own lines, not the follower's model of one, so that a mistake
// there shows here.
class HobbyServo {
public:
    HobbyServo(double angle, double rated_speed, unsigned seed)
        : pot_us_(pulse_us(angle)), pulse_us_(pot_us_), top_us_s_(rated_speed * 0.7 * kUsPerDeg),
          noise_(seed)
    {
    }
    // Told `angle`: the firmware's pulse, to its timer's half microsecond.
    void tell(double angle) { pulse_us_ = std::round(pulse_us(angle) * 2) / 2; }
    // The shaft's angle a millisecond on.
    double millisecond_on()
    {
        constexpr double dt = 0.001;
        // For damping 0.7 the -3 dB bandwidth is 1.0101 times the natural frequency.
        constexpr double w = 2 * M_PI * 3 / 1.0101;
        const double error = pulse_us_ - pot_us_;
        const double push = std::abs(error) > 5 ? w * w * error : 0;
        speed_us_s_ = std::clamp(speed_us_s_ + (push - 2 * 0.7 * w * speed_us_s_) * dt, -top_us_s_,
                                 top_us_s_);
        pot_us_ += speed_us_s_ * dt;
        wander_ = std::clamp(wander_ * 0.995 + 0.0087 * uniform(), -0.1, 0.1);
        return (pot_us_ - SERVO_PULSE_AT_0_US) / kUsPerDeg + wander_;
    }

private:
    static constexpr double kUsPerDeg = (SERVO_PULSE_AT_180_US - SERVO_PULSE_AT_0_US) / 180.0;
    static double pulse_us(double angle) { return SERVO_PULSE_AT_0_US + angle * kUsPerDeg; }
    double uniform()  // in [-1, 1]
    {
        noise_ = noise_ * 1103515245u + 12345u;
        return (noise_ >> 16) % 2001 / 1000.0 - 1;
    }

    double pot_us_, pulse_us_, top_us_s_;
    double speed_us_s_ = 0, wander_ = 0;
    unsigned noise_;
};

// The desk's two servos, ideal or micro, on the desk's millisecond clock.
class DeskServos {
public:
    DeskServos(const DeskSetup& desk, Pose start)
        : desk_(desk), ideal_(start), pan_(start.pan, desk.servo_speed, 1),
          tilt_(start.tilt, desk.servo_speed, 2)
    {
    }
    // A millisecond on, told `told`.
    Pose step(Pose told)
    {
        if (!desk_.micro) {
            const double step = desk_.servo_speed * 0.001;
            ideal_ = {servo_step(ideal_.pan, told.pan, step),
                      servo_step(ideal_.tilt, told.tilt, step)};
            return ideal_;
        }
        // The pulse told now drives the shaft from the next millisecond.
        const Pose now{pan_.millisecond_on(), tilt_.millisecond_on()};
        pan_.tell(told.pan);
        tilt_.tell(told.tilt);
        return now;
    }

private:
    const DeskSetup& desk_;
    Pose ideal_;
    HobbyServo pan_, tilt_;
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
        if (ms > 0) servo = servos.step(told);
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
