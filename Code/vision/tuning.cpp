// Tuning and diagnostic views: the threshold sliders and the windows that
// show what the colour target locator sees.
#include "Code/vision/tuning.h"

#include <opencv2/highgui.hpp>

#include "Code/vision/band.h"

namespace {

const char* const kControl = "Control";

// The slider's position goes straight into the int it is bound to.
void write_bound(int position, void* bound) { *static_cast<int*>(bound) = position; }

// The ints the sliders write to, as bound by the last `config`.
int* bound_ints[6] = {};

bool control_exists()
{
    // HighGUI answers -1 for a window it does not know, and throws while it
    // has no window at all.
    try {
        return cv::getWindowProperty(kControl, cv::WND_PROP_AUTOSIZE) >= 0;
    } catch (const cv::Exception&) {
        return false;
    }
}

}  // namespace

void config(int* LowH, int* HighH, int* LowS, int* HighS, int* LowV, int* HighV)
{
    struct Slider {
        const char* name;
        int* bound;
        int max;
    };
    const Slider sliders[6] = {{"LowH", LowH, kHueTop}, {"HighH", HighH, kHueTop},
                               {"LowS", LowS, 255},     {"HighS", HighS, 255},
                               {"LowV", LowV, 255},     {"HighV", HighV, 255}};

    bool same_ints = control_exists();
    for (int i = 0; i < 6; ++i) same_ints = same_ints && bound_ints[i] == sliders[i].bound;
    if (same_ints) {
        // Already bound to these very ints: the sliders only catch up with them.
        for (const Slider& s : sliders) cv::setTrackbarPos(s.name, kControl, *s.bound);
        return;
    }
    // A trackbar cannot be bound anew, so sliders bound to other ints go
    // with their window.
    if (control_exists()) cv::destroyWindow(kControl);

    // Creating a slider may report position 0 before it is placed, so the
    // starting values are kept aside first.
    int start[6];
    for (int i = 0; i < 6; ++i) start[i] = *sliders[i].bound;

    cv::namedWindow(kControl, cv::WINDOW_AUTOSIZE);
    for (int i = 0; i < 6; ++i) {
        const Slider& s = sliders[i];
        cv::createTrackbar(s.name, kControl, nullptr, s.max, write_bound, s.bound);
        *s.bound = start[i];
        cv::setTrackbarPos(s.name, kControl, start[i]);
        bound_ints[i] = s.bound;
    }
}

void affichage_config(const cv::Mat& frame, const cv::Mat& HSV, const cv::Mat& Binaire)
{
    // An existing window of the same name is reused, so this can run per frame.
    cv::namedWindow("HSV", cv::WINDOW_AUTOSIZE);
    cv::namedWindow("Binaire", cv::WINDOW_AUTOSIZE);
    cv::namedWindow("Camera", cv::WINDOW_AUTOSIZE);
    // HSV goes out as it is: its window shows H, S, V as if they were B, G, R.
    cv::imshow("HSV", HSV);
    cv::imshow("Binaire", Binaire);
    cv::imshow("Camera", frame);
}
