#include "Tune/tuner.h"

#include <cstdio>
#include <optional>
#include <vector>

#include <opencv2/highgui.hpp>

#include "Code/vision/band_file.h"
#include "Code/vision/overlay.h"
#include "Code/vision/tuning.h"
#include "Common/camera_controls.h"
#include "Common/close_signals.h"
#include "Tune/faces_view.h"
#include "Tune/located_view.h"
#include "Tune/teach.h"

namespace {

// About thirty frames a second from recordings; a camera sets its own pace.
constexpr int kWaitMs = 30;
// How often the camera's exposure lock is read again, in frames: another
// run of orvisto-tune --lock may change it meanwhile.
constexpr int kExposureEvery = 30;

struct Click {
    cv::Point at;
    bool widen;  // right button: add to the band instead of replacing it
};

void on_camera_mouse(int event, int x, int y, int, void* clicks)
{
    auto& queue = *static_cast<std::vector<Click>*>(clicks);
    if (event == cv::EVENT_LBUTTONDOWN) queue.push_back({{x, y}, false});
    if (event == cv::EVENT_RBUTTONDOWN) queue.push_back({{x, y}, true});
}

bool window_open(const char* name)
{
    // A closed window is hidden at once but only goes later, if at all;
    // HighGUI throws once it has no window left.
    try {
        return cv::getWindowProperty(name, cv::WND_PROP_VISIBLE) > 0;
    } catch (const cv::Exception&) {
        return false;
    }
}

// The frame's views side by side and the sliders below them, so that none
// hides another. The views are made here first, without HighGUI's tool bar
// (which would make each one some 1500 pixels wide); the vision functions
// then reuse them. The face detector's view comes before the HSV one, which
// is the least read and the first to fall off a narrow screen.
void open_views(cv::Size frame, bool faces)
{
    const int gap = 30;
    std::vector<const char*> row = {"Camera", "Binaire"};
    if (faces) row.push_back("result");
    row.push_back("HSV");
    int x = 0;
    for (const char* name : row) {
        cv::namedWindow(name, cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL);
        cv::moveWindow(name, x, 0);
        x += frame.width + gap;
    }
    cv::moveWindow("Control", 0, frame.height + gap);
}

void print_band(const Band& band)
{
    std::printf("band: %s\n", to_text(band).c_str());
    if (band == kBuiltInBand)
        std::printf("same as the built-in band\n");
    else
        std::printf("differs from the built-in band %s\n", to_text(kBuiltInBand).c_str());
}

class Tuner {
public:
    Tuner(const TunerSetup& setup, std::unique_ptr<FrameSource> source)
        : setup_(setup), source_(std::move(source))
    {
    }
    // False when the source gives no first frame.
    bool start();
    // One frame through the locator into the windows; false once the user
    // is done or the camera is gone.
    bool step();
    const Band& band() const { return band_; }
    bool camera_gone() const { return gone_; }

private:
    void next_frame();
    void teach(const Click& click);
    void bind_sliders()
    {
        config(&band_.LowH, &band_.HighH, &band_.LowS, &band_.HighS, &band_.LowV, &band_.HighV);
    }
    bool any_view_closed() const;
    const std::string& exposure_state();

    const TunerSetup& setup_;
    std::unique_ptr<FrameSource> source_;
    Band band_ = kBuiltInBand;
    std::optional<FacesView> faces_;
    std::vector<Click> clicks_;
    int frames_ = 0;
    bool gone_ = false;
    std::string exposure_;
    cv::Mat frame_, view_, hsv_, mask_, built_in_hsv_, built_in_mask_;
};

bool Tuner::start()
{
    if (!source_->read(frame_)) return false;
    if (setup_.faces) faces_.emplace();
    bind_sliders();
    open_views(frame_.size(), setup_.faces);
    cv::setMouseCallback("Camera", on_camera_mouse, &clicks_);
    return true;
}

bool Tuner::step()
{
    const Located current = locate(frame_, band_, hsv_, mask_);
    const bool built_in_finds = locate(frame_, kBuiltInBand, built_in_hsv_, built_in_mask_).found();

    frame_.copyTo(view_);
    Affichage_Tracking(view_, current.posX, current.posY, view_.cols, view_.rows);
    draw_status(view_, status_line(current, built_in_finds, exposure_state()));
    affichage_config(view_, hsv_, mask_);
    if (faces_) faces_->show(frame_);

    if (cv::waitKey(kWaitMs) >= 0 || any_view_closed()) return false;
    // The clicks were made on the frame just shown: teach from its colours.
    for (const Click& click : clicks_) teach(click);
    clicks_.clear();
    next_frame();
    return !gone_;
}

void Tuner::teach(const Click& click)
{
    const std::optional<Band> square = band_for_square(hsv_, click.at);
    if (!square) return;
    band_ = click.widen ? merged(band_, *square) : *square;
    bind_sliders();  // the sliders catch up with the ints
}

void Tuner::next_frame()
{
    cv::Mat next;
    if (source_->read(next)) {
        frame_ = next;
        return;
    }
    // An unplugged camera does not come back by opening it again.
    gone_ = source_->gone();
    if (gone_) return;
    // A recording starts over; a source that gives nothing more leaves its
    // last frame to tune on.
    if (std::unique_ptr<FrameSource> again = setup_.open(); again && again->read(next)) {
        source_ = std::move(again);
        frame_ = next;
    }
}

const std::string& Tuner::exposure_state()
{
    if (!setup_.camera_device.empty() && frames_++ % kExposureEvery == 0)
        exposure_ = exposure_locked(setup_.camera_device) ? "exposure locked" : "exposure auto";
    return exposure_;
}

bool Tuner::any_view_closed() const
{
    for (const char* name : {"Control", "Camera", "Binaire", "HSV"})
        if (!window_open(name)) return true;
    return faces_ && !window_open("result");
}

}  // namespace

int run_tuner(const TunerSetup& setup)
{
    std::unique_ptr<FrameSource> source = setup.open();
    if (!source) {
        std::fprintf(stderr, "orvisto-tune: cannot open %s\n", setup.name.c_str());
        return 1;
    }
    Tuner tuner(setup, std::move(source));
    if (!tuner.start()) {
        std::fprintf(stderr, "orvisto-tune: no frame from %s\n", setup.name.c_str());
        return 1;
    }
    // Ctrl-C or a polite kill ends the session like a key, band printed.
    const CloseOnSignals signals;
    while (!signals.requested() && tuner.step()) {
    }
    // No slider may outlive the band it writes to.
    const Band band = tuner.band();
    cv::destroyAllWindows();
    cv::waitKey(1);
    print_band(band);
    std::string error;
    if (!setup.save_band.empty() && !write_band_file(setup.save_band, band, error)) {
        std::fprintf(stderr, "orvisto-tune: cannot write %s: %s\n", setup.save_band.c_str(),
                     error.c_str());
        return 1;
    }
    // The band tuned until then is kept, but the session did not end as asked.
    if (tuner.camera_gone()) {
        std::fprintf(stderr, "orvisto-tune: %s is gone\n", setup.name.c_str());
        return 1;
    }
    return 0;
}
