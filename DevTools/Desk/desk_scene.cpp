#include "DevTools/Desk/desk_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <opencv2/imgproc.hpp>

#include "Common/row_file.h"
#include "DevTools/Desk/desk_background.h"
#include "DevTools/Desk/desk_blur.h"
#include "DevTools/Desk/desk_distractor.h"
#include "DevTools/Desk/desk_light.h"
#include "DevTools/Desk/desk_scene_settings.h"
#include "DevTools/Desk/desk_state.h"
#include "DevTools/Desk/desk_target.h"
#include "Rig/pan_tilt_camera.h"
#include "Rig/scene.h"
#include "Rig/target.h"

namespace desk {

namespace {

class DeskScene : public webcam::Scene {
public:
    DeskScene(const desk::SharedPose& pose, const desk::SceneSettings& settings)
        : pose_(pose), settings_(settings), target_(settings.motion, settings.at_s),
          light_(settings.light, settings.light_at_s), background_(room_scene(settings)),
          canvas_(background_.clone()), camera_(background_.size())
    {
        const double f = PanTiltCamera::focal_length();
        zoom_s_ =
            PanTiltCamera::kFrameSize.width / 2.0 / std::tan(settings.fov_deg * M_PI / 360) / f;
        const double s = zoom_s_;
        const double cx = PanTiltCamera::kFrameSize.width / 2.0,
                     cy = PanTiltCamera::kFrameSize.height / 2.0;
        zoom_ = cv::Matx33d(s, 0, cx * (1 - s), 0, s, cy * (1 - s), 0, 0, 1);
        if (!settings.trace.empty()) trace_.open(settings.trace, RowFile::Opening::append);
    }

    void expose(double seconds) override { exposure_s_ = seconds; }

    const cv::Mat& at(uint64_t, uint64_t& version) override
    {
        // The events' start before the instant: a capture never comes before
        // the start it is traced with.
        follow_the_events_start();
        const int64_t now = desk::monotonic_ns();
        const double t = (now - pose_.start_ns.load()) / 1e9;
        const desk::Pose pose = pose_.read();
        const bool hidden = target_.hidden(t);
        if (settings_.blur)
            expose_over(t, now, hidden);
        else
            view_at(t, hidden, pose, frame_);
        light_.light_frame(t, frame_);
        const cv::Matx33d h = zoom_ * camera_.homography(pose.pan, pose.tilt);
        if (settings_.light == desk::LightEvent::window) lit_at_ = view_centre(pose).x;
        shown_at_ = t;
        write_row(t, pose, h, hidden);
        version = ++renders_;
        return frame_;
    }

    double light() const override
    {
        return light_.level(shown_at_) * light_.scene_gain(lit_at_, background_.cols);
    }

    double colour_temperature_k() const override { return light_.colour_temperature_k(shown_at_); }

private:
    // The target's and the light's events moved to where the desk says they
    // count from: never before a --at-signal run's signal.
    void follow_the_events_start()
    {
        const int64_t from = pose_.events_ns.load();
        const double events = from == 0 ? INFINITY : (from - pose_.start_ns.load()) / 1e9;
        if (events == events_s_) return;
        events_s_ = events;
        target_.begin_at(settings_.at_s + events);
        light_.begin_at(settings_.light_at_s + events);
    }

    // The bare scene, with what the room adds to it.
    static cv::Mat room_scene(const desk::SceneSettings& settings)
    {
        cv::Mat scene = make_scene();
        if (settings.background) desk::draw_near_hues(scene);
        if (settings.distractor) desk::draw_distractor(scene);
        desk::DeskLight(settings.light, settings.light_at_s).light_scene(scene);
        return scene;
    }

    // The view with the target as it is t seconds in.
    void view_at(double t, bool hidden, const desk::Pose& pose, cv::Mat& frame)
    {
        draw_target(t, hidden);
        render(pose, frame);
    }

    // The average of the views over the exposure that ends now, as many as
    // the smear needs.
    void expose_over(double t, int64_t now, bool hidden)
    {
        const int n = desk::sub_frames_for(smear_px(t, now));
        if (n == 1) {
            view_at(t, hidden, pose_.read_at(now), frame_);
            return;
        }
        for (int i = 0; i < n; ++i) {
            const double at = desk::sub_frame_time(t, exposure_s_, i, n);
            view_at(at, hidden, pose_.read_at(now - static_cast<int64_t>((t - at) * 1e9)),
                    sub_frame_);
            exposure_.add(sub_frame_);
        }
        exposure_.average(frame_);
    }

    // How far, in frame pixels, anything moved over the exposure that ends
    // now: the mount's turn along its way, the target's travel and growth.
    double smear_px(double t, int64_t now) const
    {
        constexpr int kLegs = 8;
        // A pixel toward the frame's edge moves faster than at its centre.
        constexpr double kEdgeFactor = 1.2;
        const double e = exposure_s_;
        double turned = 0;
        desk::Pose last = pose_.read_at(now - static_cast<int64_t>(e * 1e9));
        for (int k = 1; k <= kLegs; ++k) {
            const desk::Pose p =
                pose_.read_at(now - static_cast<int64_t>(e * 1e9 * (kLegs - k) / kLegs));
            turned += std::hypot(p.pan - last.pan, p.tilt - last.tilt);
            last = p;
        }
        const double px_per_deg = zoom_s_ * PanTiltCamera::focal_length() * M_PI / 180;
        const cv::Point2d moved =
            desk::scene_point(target_.bearing(t)) - desk::scene_point(target_.bearing(t - e));
        const double grown =
            std::abs(target_.radius(t) - target_.radius(t - e))
            + std::abs(target_.edge_over(t) - target_.edge_over(t - e)) * target_.radius(t);
        return turned * px_per_deg * kEdgeFactor + (std::hypot(moved.x, moved.y) + grown) * zoom_s_;
    }

    void draw_target(double t, bool hidden)
    {
        if (!drawn_.empty()) background_(drawn_).copyTo(canvas_(drawn_));
        drawn_ = cv::Rect();
        if (hidden) return;
        const cv::Point2d at = desk::scene_point(target_.bearing(t));
        const double r = target_.radius(t);
        const int reach = static_cast<int>(std::ceil(r)) + 2;
        drawn_ =
            cv::Rect(cvFloor(at.x) - reach, cvFloor(at.y) - reach, 2 * reach + 2, 2 * reach + 2)
            & cv::Rect(cv::Point(0, 0), canvas_.size());
        // As the rig's target: sub-pixel centre, so slow motion stays smooth.
        cv::circle(canvas_, cv::Point(cvRound(at.x * 16), cvRound(at.y * 16)), cvRound(r * 16),
                   ::Target::kColour * light_.scene_gain(at.x, canvas_.cols), cv::FILLED,
                   cv::LINE_AA, 4);
        hide_left_of(at.x - r * (1 - target_.edge_over(t)), target_.edge_over(t) > 0);
    }

    // half's edge: the background again left of scene column `edge`, over
    // the drawn disc; the column it crosses as much as it covers.
    void hide_left_of(double edge, bool hides)
    {
        if (!hides || drawn_.empty()) return;
        // Pixel x covers x - 0.5 to x + 0.5.
        const int cut = std::clamp(cvFloor(edge + 0.5), drawn_.x, drawn_.x + drawn_.width);
        const cv::Rect covered(drawn_.x, drawn_.y, cut - drawn_.x, drawn_.height);
        background_(covered).copyTo(canvas_(covered));
        if (cut >= drawn_.x + drawn_.width) return;
        const double share = edge - (cut - 0.5);
        const cv::Rect column(cut, drawn_.y, 1, drawn_.height);
        cv::Mat target = canvas_(column);
        cv::addWeighted(background_(column), share, target, 1 - share, 0, target);
    }

    void render(const desk::Pose& pose, cv::Mat& frame) const
    {
        if (settings_.fov_deg == desk::SceneSettings::kRigFovDeg) {
            camera_.render(canvas_, pose.pan, pose.tilt, frame);
            return;
        }
        // Another field of view: the rig's camera's view, scaled about its
        // centre, as a pinhole camera's focal length scales it.
        cv::warpPerspective(canvas_, frame,
                            cv::Mat(zoom_ * camera_.homography(pose.pan, pose.tilt)),
                            PanTiltCamera::kFrameSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                            cv::Scalar(40, 40, 40));
    }

    // The scene point at the middle of the view.
    cv::Point2d view_centre(const desk::Pose& pose) const
    {
        const cv::Vec3d c = camera_.homography(pose.pan, pose.tilt).inv()
                            * cv::Vec3d(PanTiltCamera::kFrameSize.width / 2.0,
                                        PanTiltCamera::kFrameSize.height / 2.0, 1);
        return {c[0] / c[2], c[1] / c[2]};
    }

    // Where scene point p lands in the frame; false when out of it.
    bool in_frame(const cv::Matx33d& h, cv::Point2d p, cv::Point2d& at) const
    {
        const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1);
        at = {q[0] / q[2], q[1] / q[2]};
        return q[2] > 0 && at.x >= 0 && at.y >= 0 && at.x < frame_.cols && at.y < frame_.rows;
    }

    // One whole row per write, appended: every process of the command that
    // opens the camera adds its captures to the same file.
    void write_row(double t, const desk::Pose& pose, const cv::Matx33d& h, bool hidden)
    {
        if (!trace_.is_open()) return;
        const desk::Bearing where = target_.bearing(t);
        const cv::Point2d centre(frame_.cols / 2.0, frame_.rows / 2.0);
        const cv::Point2d target = desk::scene_point(where);
        cv::Point2d at, rim, note;
        const bool seen = !hidden && in_frame(h, target, at);
        char error[64] = ",", distractor[64] = ",", events[32] = "";
        if (std::isfinite(events_s_)) std::snprintf(events, sizeof events, "%.4f", events_s_);
        if (seen) std::snprintf(error, sizeof error, "%.2f,%.2f", at.x - centre.x, at.y - centre.y);
        if (settings_.distractor
            && in_frame(h, desk::scene_point(desk::distractor_bearing()), note))
            std::snprintf(distractor, sizeof distractor, "%.2f,%.2f", note.x - centre.x,
                          note.y - centre.y);
        in_frame(h, target, at);
        in_frame(h, target + cv::Point2d(target_.radius(t), 0), rim);
        const double share = hidden ? 0 : desk::visible_share_of_disc(target_.edge_over(t));
        char row[384];
        const int n = std::snprintf(
            row, sizeof row, "%.4f,%.3f,%.3f,%.3f,%.3f,%s,%d,%llu,%s,%.2f,%.3f,%.6f,%s\n", t,
            where.pan, where.tilt, pose.pan, pose.tilt, error, seen ? 1 : 0,
            static_cast<unsigned long long>(pose.messages), distractor,
            std::hypot(rim.x - at.x, rim.y - at.y), share, exposure_s_, events);
        if (!trace_.write(std::string(row, static_cast<std::size_t>(n))))
            std::fprintf(stderr, "orvisto-desk: the trace %s stopped: %s\n",
                         settings_.trace.c_str(), trace_.reason().c_str());
    }

    const desk::SharedPose& pose_;
    const desk::SceneSettings settings_;
    desk::DeskTarget target_;
    desk::DeskLight light_;
    cv::Mat background_, canvas_, frame_, sub_frame_;
    cv::Rect drawn_;
    PanTiltCamera camera_;
    cv::Matx33d zoom_;
    double zoom_s_ = 1;
    double exposure_s_ = 1.0 / 60;  // the reference exposure, until a camera says
    desk::ExposureSum exposure_;
    double shown_at_ = 0, lit_at_ = 0;  // the last capture's time and view centre
    double events_s_ = 0;  // when the events count from, in the trace's time; inf: not yet
    RowFile trace_;
    uint64_t renders_ = 0;
};

}  // namespace

std::unique_ptr<webcam::Scene> mount_camera_scene(int camera)
{
    desk::SceneSettings settings;
    if (!desk::SceneSettings::from_environment(settings) || settings.camera != camera)
        return nullptr;
    std::string refusal;
    const desk::SharedPose* pose = desk::inherited_pose(refusal);
    // Never a pose read from another file: the mount's camera would look
    // where nothing turns it.
    if (!refusal.empty()) std::fprintf(stderr, "orvisto-webcam: %s\n", refusal.c_str());
    if (!pose) return nullptr;
    return std::make_unique<DeskScene>(*pose, settings);
}

}  // namespace desk
