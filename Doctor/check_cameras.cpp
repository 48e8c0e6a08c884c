// The cameras: which nodes there are, which one the tracker takes as its
// camera 1, whether it gives frames, and whether its automatic exposure and
// white balance may move the target's colour out of the band.
#include <chrono>
#include <cstdio>

#include <opencv2/videoio.hpp>

#include "Common/camera_controls.h"
#include "Common/cameras.h"
#include "Doctor/checks.h"

namespace {

// The tracker's own camera number.
constexpr int kTrackerCamera = 1;

// The by-id name is left out when empty, so the text then ends at the card's closing bracket.
std::string describe(const VideoNode& node)
{
    std::string text = node.path + " (" + node.card + ")";
    if (!node.by_id.empty()) text += " " + node.by_id;
    return text;
}

// Nodes that only carry metadata are listed as well, because one webcam can show up as several
// /dev/video nodes and the numbers would otherwise seem to skip.
void list_nodes(Findings& findings, const std::vector<VideoNode>& nodes)
{
    for (const VideoNode& node : nodes)
        findings.note(
            describe(node)
            + (node.captures_video ? ": captures video" : ": metadata only, not a camera"));
}

// Called when the tracker's camera number has no node. With one capturing node the message says
// "only" and describes it; with none it says "none". Metadata nodes are left out, as they cannot
// serve as a camera.
void report_no_camera(Findings& findings, const std::vector<VideoNode>& nodes)
{
    std::string cameras;
    for (const VideoNode& node : nodes)
        if (node.captures_video) cameras += (cameras.empty() ? "" : ", ") + describe(node);
    findings.problem("Orvisto uses the machine's second camera (camera 1), and this machine has "
                     + (cameras.empty() ? std::string("none") : "only " + cameras)
                     + ": plug in a USB webcam");
}

// The clock starts before the open, so the time reported covers opening the device as well as the
// first frame. The capture is local and lets go of the camera on return.
void grab_first_frame(Findings& findings, const std::string& node)
{
    const auto start = std::chrono::steady_clock::now();
    cv::VideoCapture capture(node, cv::CAP_V4L2);
    cv::Mat frame;
    // The order matters: read() is tried only on an opened capture, and `frame` is looked at only
    // after a read that succeeded. A camera that opens but delivers nothing ends in the same
    // problem.
    if (!capture.isOpened() || !capture.read(frame) || frame.empty()) {
        findings.problem(node + " gives no frame: is another program using the camera?");
        return;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char text[160];
    std::snprintf(text, sizeof text, "%s gives %dx%d frames, the first after %.2f s", node.c_str(),
                  frame.cols, frame.rows, seconds);
    findings.ok(text);
}

void report_automatic_controls(Findings& findings, const std::string& node)
{
    const AutomaticControls a = automatic_controls(node);
    if (!a.exposure && !a.white_balance) {
        findings.ok(node + " has its exposure and white balance fixed");
        return;
    }
    // At least one control is automatic by now, so the last branch can only mean white balance
    // alone.
    const std::string which = a.exposure && a.white_balance
                                  ? "auto exposure and auto white balance are"
                              : a.exposure ? "auto exposure is"
                                           : "auto white balance is";
    findings.note(which + " on for " + node
                  + ": they can move the target's colour out of the "
                    "band as the light changes; fix them with orvisto-tune --lock");
}

}  // namespace

void check_cameras(Findings& findings)
{
    const std::vector<VideoNode> nodes = video_nodes();
    list_nodes(findings, nodes);
    const std::string camera = camera_node(kTrackerCamera);
    // Without a camera there is no node to open or ask about its controls, so the check ends here.
    if (camera.empty()) {
        report_no_camera(findings, nodes);
        return;
    }
    findings.ok("Orvisto's camera 1 is " + camera);
    grab_first_frame(findings, camera);
    // Runs even when no frame came, since the controls are asked of the node by its path and not
    // through the capture.
    report_automatic_controls(findings, camera);
}

// Differs from check_cameras() in the choice: the last capturing node and not a fixed number, so a
// single camera is enough.
void check_follower_camera(Findings& findings)
{
    const std::vector<VideoNode> nodes = video_nodes();
    list_nodes(findings, nodes);
    // As the follower takes it.
    const std::vector<std::string> cameras = video_capture_nodes();
    if (cameras.empty()) {
        findings.problem(
            "orvisto-follow takes the last camera that captures video, and this "
            "machine has none: plug in a webcam, or give it --camera with a recording");
        return;
    }
    // back() needs the list to be non-empty, which the return above ensures. With /dev/video0 and
    // /dev/video2 capturing, /dev/video2 is taken.
    const std::string& camera = cameras.back();
    // The nodes and the capturing paths come from two separate calls, so the bare path stands in
    // when no listed node matches it.
    std::string named = camera;
    for (const VideoNode& node : nodes)
        if (node.path == camera) named = describe(node);
    findings.ok("orvisto-follow's camera is " + named + ", the last that captures video");
    grab_first_frame(findings, camera);
    report_automatic_controls(findings, camera);
}
