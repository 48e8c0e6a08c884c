/*
 * Draws each frame with its marks and status line, and keeps the last click until it is asked for.
 * Mouse events arrive while take() waits for a key, so a click is seen only after a frame has been
 * shown.
 */
#include "Follow/status_window.h"

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include "Code/vision/overlay.h"

namespace {

constexpr char kWindow[] = "orvisto-follow";
constexpr int kFootRows = 24;

}  // namespace

StatusWindow::StatusWindow()
{
    // Sized to the frame, without the toolbar that would crowd it.
    cv::namedWindow(kWindow, cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL);
    cv::setMouseCallback(kWindow, on_mouse, this);
}

StatusWindow::~StatusWindow()
{
    // The callback holds a pointer to this object, so it is detached before the object goes.
    cv::setMouseCallback(kWindow, nullptr, nullptr);
    cv::destroyAllWindows();
    cv::waitKey(1);
}

bool StatusWindow::take(const FrameReport& r)
{
    const cv::Mat& frame = r.frame;
    cv::Mat view(frame.rows + kFootRows, frame.cols, CV_8UC3, cv::Scalar(0, 0, 0));
    // A view into the same pixels: the copy and the marks land in the larger image, leaving the
    // foot rows black.
    cv::Mat picture = view(cv::Rect(0, 0, frame.cols, frame.rows));
    frame.copyTo(picture);
    // Set before waitKey, whose mouse callback compares clicks with it.
    picture_rows_ = frame.rows;
    Affichage_Tracking(picture, r.seen.x, r.seen.y, frame.cols, frame.rows);
    cv::putText(view, r.status.text(), {6, frame.rows + 17}, cv::FONT_HERSHEY_SIMPLEX, 0.5,
                {255, 255, 255}, 1, cv::LINE_AA);
    cv::imshow(kWindow, view);
    if (cv::waitKey(1) >= 0) return false;
    return cv::getWindowProperty(kWindow, cv::WND_PROP_VISIBLE) >= 1;
}

// Called from within waitKey, on this thread.
void StatusWindow::on_mouse(int event, int x, int y, int, void* self)
{
    StatusWindow& w = *static_cast<StatusWindow*>(self);
    // A click on the status line below the picture picks nothing.
    if (event == cv::EVENT_LBUTTONDOWN && y < w.picture_rows_) w.click_ = cv::Point2d(x, y);
}

std::optional<cv::Point2d> StatusWindow::clicked()
{
    std::optional<cv::Point2d> c = click_;
    // Cleared so that one click is handed over once.
    click_.reset();
    return c;
}
