/*
 * Moves two servos and fills a camera queue on demand, with no thread of its own: they advance
 * only when a call brings them up to the clock. A grab, a pose query, opening the camera and a
 * board command each take mutex_ and run advance_to(), which replays the captures now due with the
 * servo angles of their own moments. grab() keeps one such capture, and retrieve() later draws it
 * from the angles stored in it, without the lock. The class at the end wraps a mount whose board
 * gives no commands as a plain frame source.
 */
#include "Rig/mount.h"

#include <utility>

// The camera as the tracker's loop sees it. The mount keeps its queue; the
// picture of a capture is drawn only when the loop retrieves it.
class Mount::Camera : public FrameSource {
public:
    Camera(Mount& mount, SceneView view, SimClock::time_point start)
        : mount_(mount), view_(std::move(view)), start_(start)
    {
    }
    ~Camera() override
    {
        // A command on another thread may be running captures into this queue.
        std::lock_guard<std::mutex> lock(mount_.mutex_);
        mount_.queue_.reset();
    }

    bool grab() override
    {
        std::unique_lock<std::mutex> lock(mount_.mutex_);
        for (;;) {
            mount_.advance_to(mount_.clock_.now());
            if (mount_.queue_->take_oldest(current_)) return grabbed_ = true;
            // A driver's read blocks until the next capture.
            const SimClock::time_point next = mount_.queue_->next_arrival();
            // Commands take mutex_ too, so holding it through the wait would keep them from the
            // servos until the next capture.
            lock.unlock();
            mount_.clock_.sleep_until(next);
            lock.lock();
        }
    }

    bool retrieve(cv::Mat& frame) override
    {
        if (!grabbed_) return false;
        view_.render(std::chrono::duration<double>(current_.at - start_).count(), current_.pan,
                     current_.tilt, frame);
        // Taken after drawing, so the age includes the time render() took.
        const double age = std::chrono::duration<double, std::milli>(now() - current_.at).count();
        std::lock_guard<std::mutex> lock(mount_.mutex_);
        mount_.last_age_ms_ = age;
        return true;
    }

    Clock::time_point captured_at() const override { return current_.at; }
    Clock::time_point now() const override { return mount_.clock_.now(); }

private:
    Mount& mount_;
    SceneView view_;
    SimClock::time_point start_;
    Capture current_{};
    bool grabbed_ = false;
};

// The servos read the board's angles before board_ takes it over, which holds because pan_ and
// tilt_ are declared ahead of board_.
Mount::Mount(std::unique_ptr<MountBoard> board, SimClock& clock, const Settings& settings)
    : clock_(clock), settings_(settings),
      pan_(board->commanded().pan, settings.servo_speed, clock.now()),
      tilt_(board->commanded().tilt, settings.servo_speed, clock.now()), board_(std::move(board))
{
    board_->on_command([this](ServoAngles angles) { commanded(angles); });
}

Mount::~Mount()
{
    // No command may arrive while the rest is taken down.
    board_.reset();
}

std::unique_ptr<FrameSource> Mount::open_camera(SceneView view)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const SimClock::time_point start = clock_.now();
    advance_to(start);
    queue_.emplace(settings_.camera_queue, start, seconds(settings_.camera_latency_ms / 1000));
    return std::make_unique<Camera>(*this, std::move(view), start);
}

Mount::Pose Mount::actual()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const SimClock::time_point now = clock_.now();
    advance_to(now);
    return {pan_.angle_at(now), tilt_.angle_at(now), now};
}

std::optional<double> Mount::last_frame_age_ms() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return last_age_ms_;
}

long Mount::commands() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

void Mount::advance_to(SimClock::time_point now)
{
    // Captures go first, since a servo ignores times earlier than its last one. If a call comes at
    // 100 ms with a capture due at 33 ms, moving the servos first would give that capture the pose
    // of 100 ms.
    if (queue_) {
        queue_->run_until(now, [this](SimClock::time_point at, double& pan, double& tilt) {
            pan = pan_.angle_at(at);
            tilt = tilt_.angle_at(at);
        });
    }
    pan_.angle_at(now);
    tilt_.angle_at(now);
}

void Mount::commanded(ServoAngles angles)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const SimClock::time_point now = clock_.now();
    // The old targets must hold for captures due before now.
    advance_to(now);
    pan_.command(angles.pan, now);
    tilt_.command(angles.tilt, now);
    ++commands_;
}

namespace {

class UnsteeredCamera : public FrameSource {
public:
    explicit UnsteeredCamera(SceneView view)
        : mount_(std::make_unique<BlindBoard>(""), clock_, Mount::Settings{}),
          camera_(newest_frame(mount_.open_camera(std::move(view))))
    {
    }
    bool grab() override { return camera_->grab(); }
    bool retrieve(cv::Mat& frame) override { return camera_->retrieve(frame); }
    Clock::time_point captured_at() const override { return camera_->captured_at(); }
    Clock::time_point now() const override { return camera_->now(); }

private:
    // Ahead of mount_, which keeps a reference to it.
    SteadyClock clock_;
    Mount mount_;
    std::unique_ptr<FrameSource> camera_;  // last: closed before the mount goes
};

}  // namespace

std::unique_ptr<FrameSource> unsteered_camera(SceneView view)
{
    return std::make_unique<UnsteeredCamera>(std::move(view));
}
