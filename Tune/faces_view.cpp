#include "Tune/faces_view.h"

#include <string>

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// A filled square of the face's colour at its centre, a quarter of its
// width, outlined so that it stands out from the skin round it, with the
// B G R means written under it.
void draw_colour(cv::Mat& img, const face& f, const int* BGR)
{
    const int side = std::max(f.largeur / 4, 8);
    const cv::Rect patch(f.point.x - side / 2, f.point.y - side / 2, side, side);
    cv::rectangle(img, patch, cv::Scalar(BGR[0], BGR[1], BGR[2]), cv::FILLED);
    cv::rectangle(img, patch, cv::Scalar(255, 255, 255), 1);
    const std::string text =
        std::to_string(BGR[0]) + " " + std::to_string(BGR[1]) + " " + std::to_string(BGR[2]);
    const cv::Point at(patch.x, patch.br().y + 16);
    cv::putText(img, text, at, cv::FONT_HERSHEY_SIMPLEX, 0.45, cv::Scalar(0, 0, 0), 3, cv::LINE_AA);
    cv::putText(img, text, at, cv::FONT_HERSHEY_SIMPLEX, 0.45, cv::Scalar(255, 255, 255), 1,
                cv::LINE_AA);
}

}  // namespace

FacesView::FacesView() : cascade_(init_cascade()) {}

void FacesView::show(const cv::Mat& frame)
{
    face* tab_face[MAX_FACE] = {&records_[0], &records_[1]};
    frame.copyTo(result_);
    detect_and_draw(result_, cascade_.get(), tab_face);
    bool drawn = false;
    for (const face& f : records_) {
        if (f.largeur == 0) continue;
        // Measured on the bare frame, so the red frames drawn by the
        // detector do not tint the face's colour.
        int BGR[3];
        get_color(frame, &f, BGR);
        draw_colour(result_, f, BGR);
        drawn = true;
    }
    if (drawn) cv::imshow("result", result_);
}
