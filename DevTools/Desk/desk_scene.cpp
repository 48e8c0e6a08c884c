#include "DevTools/Desk/desk_scene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <opencv2/imgproc.hpp>

#include "Common/row_file.h"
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
          background_(make_scene()), canvas_(background_.clone()), camera_(background_.size())
    {
        const double f = PanTiltCamera::focal_length();
        const double s =
            PanTiltCamera::kFrameSize.width / 2.0 / std::tan(settings.fov_deg * M_PI / 360) / f;
        const double cx = PanTiltCamera::kFrameSize.width / 2.0,
                     cy = PanTiltCamera::kFrameSize.height / 2.0;
        zoom_ = cv::Matx33d(s, 0, cx * (1 - s), 0, s, cy * (1 - s), 0, 0, 1);
        if (!settings.trace.empty()) trace_.open(settings.trace, RowFile::Opening::append);
    }

    void expose(double seconds) override { exposure_s_ = seconds; }

    const cv::Mat& at(uint64_t, uint64_t& version) override
    {
        const int64_t now = desk::monotonic_ns();
        const double t = (now - pose_.start_ns.load()) / 1e9;
        const desk::Pose pose = pose_.read();
        const desk::Bearing where = target_.bearing(t);
        const bool hidden = target_.hidden(t);
        draw_target(hidden ? nullptr : &where);
        render(pose);
        const cv::Matx33d h = zoom_ * camera_.homography(pose.pan, pose.tilt);
        const cv::Vec3d p =
            h * cv::Vec3d(desk::scene_point(where).x, desk::scene_point(where).y, 1);
        const double x = p[0] / p[2], y = p[1] / p[2];
        const bool seen =
            !hidden && p[2] > 0 && x >= 0 && y >= 0 && x < frame_.cols && y < frame_.rows;
        write_row(t, where, pose, seen, x - frame_.cols / 2.0, y - frame_.rows / 2.0);
        version = ++renders_;
        return frame_;
    }

private:
    void draw_target(const desk::Bearing* where)
    {
        if (!drawn_.empty()) background_(drawn_).copyTo(canvas_(drawn_));
        drawn_ = cv::Rect();
        if (!where) return;
        const cv::Point2d at = desk::scene_point(*where);
        const int reach = ::Target::kRadius + 2;
        drawn_ =
            cv::Rect(cvFloor(at.x) - reach, cvFloor(at.y) - reach, 2 * reach + 2, 2 * reach + 2)
            & cv::Rect(cv::Point(0, 0), canvas_.size());
        // As the rig's target: sub-pixel centre, so slow motion stays smooth.
        cv::circle(canvas_, cv::Point(cvRound(at.x * 16), cvRound(at.y * 16)),
                   ::Target::kRadius * 16, ::Target::kColour, cv::FILLED, cv::LINE_AA, 4);
    }

    void render(const desk::Pose& pose)
    {
        if (settings_.fov_deg == desk::SceneSettings::kRigFovDeg) {
            camera_.render(canvas_, pose.pan, pose.tilt, frame_);
            return;
        }
        // Another field of view: the rig's camera's view, scaled about its
        // centre, as a pinhole camera's focal length scales it.
        cv::warpPerspective(canvas_, frame_,
                            cv::Mat(zoom_ * camera_.homography(pose.pan, pose.tilt)),
                            PanTiltCamera::kFrameSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                            cv::Scalar(40, 40, 40));
    }

    // One whole row per write, appended: every process of the command that
    // opens the camera adds its captures to the same file.
    void write_row(double t, desk::Bearing where, const desk::Pose& pose, bool seen, double ex,
                   double ey)
    {
        if (!trace_.is_open()) return;
        char error[64] = "";
        if (seen)
            std::snprintf(error, sizeof error, "%.2f,%.2f", ex, ey);
        else
            std::snprintf(error, sizeof error, ",");
        char row[256];
        const int n =
            std::snprintf(row, sizeof row, "%.4f,%.3f,%.3f,%.3f,%.3f,%s,%d,%llu,%.6f\n", t,
                          where.pan, where.tilt, pose.pan, pose.tilt, error, seen ? 1 : 0,
                          static_cast<unsigned long long>(pose.messages), exposure_s_);
        if (!trace_.write(std::string(row, static_cast<std::size_t>(n))))
            std::fprintf(stderr, "orvisto-desk: the trace %s stopped: %s\n",
                         settings_.trace.c_str(), trace_.reason().c_str());
    }

    const desk::SharedPose& pose_;
    const desk::SceneSettings settings_;
    desk::DeskTarget target_;
    cv::Mat background_, canvas_, frame_;
    cv::Rect drawn_;
    PanTiltCamera camera_;
    cv::Matx33d zoom_;
    RowFile trace_;
    uint64_t renders_ = 0;
    double exposure_s_ = 1.0 / 60;  // as the camera last told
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
