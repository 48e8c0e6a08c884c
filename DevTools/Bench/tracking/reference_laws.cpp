/*
 * Turns the target's pixel offset into the next pan and tilt angles by one of three laws, picked
 * by name in make_law. A law object carries its position from one step to the next, so step must
 * be called once a frame, in order. A moved position is clamped before it is stored, so a target
 * out of reach builds up no excess to undo later.
 */
#include "DevTools/Bench/tracking/reference_laws.h"

#include <algorithm>

#include "Board/servos.h"

namespace bench {

namespace {

double clamp_angle(double a) { return std::clamp<double>(a, SERVO_MIN_ANGLE, SERVO_MAX_ANGLE); }

// The error of each axis, positive toward the target (see the header).
cv::Point2d toward(cv::Point2d offset) { return {-offset.x, offset.y}; }

class PdLaw : public TrackingLaw {
public:
    explicit PdLaw(Angles start) : pan_(to_scale(start.pan)), tilt_(to_scale(start.tilt)) {}

    Angles step(std::optional<cv::Point2d> offset, double) override
    {
        if (!offset) {
            pan_.reset();
            tilt_.reset();
        } else {
            const cv::Point2d e = toward(*offset);
            pan_.update(e.x, 350, 600);
            tilt_.update(e.y, 500, 700);
        }
        return {to_angle(pan_.pos), to_angle(tilt_.pos)};
    }

private:
    static constexpr double kSpan = SERVO_MAX_ANGLE - SERVO_MIN_ANGLE;
    static double to_scale(double angle) { return (angle - SERVO_MIN_ANGLE) * 1000 / kSpan; }
    static double to_angle(double pos) { return SERVO_MIN_ANGLE + pos * kSpan / 1000; }

    struct Axis {
        explicit Axis(double start) : pos(start) {}
        double pos;
        std::optional<double> previous;
        void update(double e, double kp, double kd)
        {
            // The first error after a start or a loss has nothing to differ from, so it adds no
            // derivative kick.
            const double de = previous ? e - *previous : 0;
            // Pan errors of 100, then 80: 350 * 100 / 1024 adds 34.2, then (28000 - 12000) / 1024
            // adds 15.6.
            pos = std::clamp(pos + (kp * e + kd * de) / 1024, 0.0, 1000.0);
            previous = e;
        }
        void reset()
        {
            // Mid-scale whatever the start angle, reached in a single step.
            pos = 500;
            previous.reset();
        }
    };
    Axis pan_, tilt_;
};

class PixelLaw : public TrackingLaw {
public:
    explicit PixelLaw(Angles start) : a_(start) {}
    Angles step(std::optional<cv::Point2d> offset, double) override
    {
        if (offset) {
            const cv::Point2d e = toward(*offset);
            a_ = {clamp_angle(a_.pan + 0.035 * e.x), clamp_angle(a_.tilt + 0.035 * e.y)};
        }
        return a_;
    }

private:
    Angles a_;
};

class PerMilleLaw : public TrackingLaw {
public:
    explicit PerMilleLaw(Angles start) : a_(start) {}
    Angles step(std::optional<cv::Point2d> offset, double half_width) override
    {
        if (offset) {
            const cv::Point2d e = toward(*offset);
            const auto per_mille = [&](double px) {
                // With half_width 320, 160 px gives 500, hence 0.5 degree; tilt is divided by the
                // half-width too, so a pixel weighs the same on both axes.
                return std::clamp(px / half_width * 1000, -1000.0, 1000.0);
            };
            a_ = {clamp_angle(a_.pan + per_mille(e.x) * 0.001),
                  clamp_angle(a_.tilt + per_mille(e.y) * 0.001)};
        }
        return a_;
    }

private:
    Angles a_;
};

}  // namespace

std::unique_ptr<TrackingLaw> make_law(const std::string& name, Angles start)
{
    if (name == "pd") return std::make_unique<PdLaw>(start);
    if (name == "pixel") return std::make_unique<PixelLaw>(start);
    if (name == "permille") return std::make_unique<PerMilleLaw>(start);
    return nullptr;
}

}  // namespace bench
