/*
 * Commands change a small state: a pause flag, the angles asked and a manual drive that exists
 * only once a message is asked of it. A look sets the angles, the first take builds the drive from
 * the pose the law reckons, and a resume tears both down and leaves the drive's last angles to be
 * collected once.
 */
#include "Follow/outside_control.h"

#include <cstdio>

#include "Board/servos.h"

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

std::string pixel_text(double x, double y)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g %g", x, y);
    return text;
}

}  // namespace

std::optional<std::string> OutsideControl::obey(const Command& command)
{
    // Each handler must return the same type for std::visit, so those returning only nullopt spell
    // it out.
    return std::visit(
        Overloaded{
            [&](const PauseCommand&) -> std::optional<std::string> {
                paused_ = true;
                return std::nullopt;
            },
            [&](const ResumeCommand&) -> std::optional<std::string> {
                paused_ = false;
                wanted_.reset();
                // Read before the reset below destroys the drive; without a drive the law never
                // lost the servos.
                if (drive_) handed_back_ = drive_->commanded();
                drive_.reset();
                return std::nullopt;
            },
            [&](const LookCommand& c) -> std::optional<std::string> {
                paused_ = false;
                // Kept even without a drive: driving() is true from here on, and take() starts
                // from it.
                wanted_ = Pose{c.pan, c.tilt};
                if (drive_) drive_->look(*wanted_);
                return std::nullopt;
            },
            // The start pose, and there until resume, as a look.
            [&](const HomeCommand&) {
                return obey(LookCommand{START_PAN, START_TILT});
            },
            [&](const PickCommand& c) -> std::optional<std::string> {
                if (picker_.pick(c.x, c.y)) return std::nullopt;
                return "no target at " + pixel_text(c.x, c.y);
            },
            [&](const StatusCommand&) -> std::optional<std::string> { return std::nullopt; },
        },
        command);
}

FollowState OutsideControl::state(FollowState law) const
{
    // Pause comes first because it leaves wanted_ and the drive in place.
    if (paused_) return FollowState::paused;
    if (driving()) return FollowState::manual;
    return law;
}

std::optional<LineWriter::Message> OutsideControl::take(double now, Pose standing)
{
    if (!drive_) {
        drive_.emplace(settings_, standing);
        drive_->look(wanted_.value_or(standing));
    }
    return drive_->take(now);
}

std::optional<WholePose> OutsideControl::handed_back()
{
    std::optional<WholePose> back = handed_back_;
    handed_back_.reset();
    return back;
}
