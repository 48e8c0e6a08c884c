#include "Code/app/frame_loop.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "Code/app/tracking_step.h"
#include "Code/vision/band.h"
#include "Code/vision/locator.h"
#include "Code/vision/overlay.h"

namespace {

const char* const kFrameFile = "Stock SFML/temp.jpg";

constexpr int kActionPauseMs = 100;

// Queues the presses that came; a close request closes the window.
void take_input(const LoopParts& p, PressQueue& presses)
{
    const UserInput input = p.input.take();
    presses.insert(presses.end(), input.presses.begin(), input.presses.end());
    if (input.close) p.window.close();
}

// The window shows the frame only through the frame file on disk. A frame
// that cannot be written ends the loop as one that cannot be read back:
// showing the file of an earlier write would freeze the picture unsaid.
// A failed write says why on standard error too: the words on standard
// output are those of a failed read-back.
bool show_through_file(const cv::Mat& frame, FrameFile& fichier, LoopWindow& window)
{
    const bool written = fichier.write(frame);
    if (written && window.draw_frame_file(fichier)) return true;
    puts("Erreur chargement image SFML");
    if (!written) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", fichier.write_failure().c_str());
    }
    return false;
}

// Carries out what the panel step chose: a toggle flips tracking, a reset
// stops it and sends the mount to rest; either clicks and pauses.
void run_action(PanelAction action, LoopState& s, const LoopParts& p)
{
    switch (action) {
    case PanelAction::none:
        return;
    case PanelAction::toggle:
        s.tracking = s.tracking == 0 ? 1 : 0;
        break;
    case PanelAction::reset:
        s.tracking = 0;
        s.angle[0] = REST_PAN;
        s.angle[1] = REST_TILT;
        p.motor.send(s.angle);
        break;
    }
    p.panel.click();
    p.pacer.pause_ms(kActionPauseMs);
}

// Runs step, a call into the library; when the library throws (say on a
// picture claiming more pixels than it accepts, or one that is not 8-bit
// colour), its own words go on a line of their own and the step failed.
template <class Step>
bool library_step(Step step)
{
    try {
        return step();
    } catch (const std::exception& e) {
        const std::string what = e.what();
        std::fputs(what.c_str(), stderr);
        if (what.empty() || what.back() != '\n') std::fputc('\n', stderr);
        return false;
    }
}

// The next frame; one the library throws on did not come.
bool read_frame(FrameSource& capture, cv::Mat& frame)
{
    return library_step([&] { return capture.read(frame); });
}

}  // namespace

void run_frame_loop(const LoopParts& p, int width, int height, LoopState& state)
{
    const cv::Size size(width, height);
    cv::Mat frame;
    cv::Mat hsv_frame(size, CV_8UC3);
    cv::Mat threshold(size, CV_8UC1);
    // The threshold set, from the band the tuning tool also starts from.
    const int iLowH = kBuiltInBand.LowH, iHighH = kBuiltInBand.HighH, iLowS = kBuiltInBand.LowS,
              iHighS = kBuiltInBand.HighS, iLowV = kBuiltInBand.LowV, iHighV = kBuiltInBand.HighV;

    PressQueue presses;
    p.observer.loop_starting();
    int boucle = 1;
    int iteration = 0;
    do {
        ++iteration;
        // Sampled before the input: a close request ends the loop one
        // iteration after the one that takes it.
        boucle = p.window.is_open() ? 1 : 0;
        take_input(p, presses);

        int posX, posY;
        // A frame the locator cannot process did not come either.
        if (!read_frame(p.capture, frame) || !library_step([&] {
                traitement(frame, hsv_frame, threshold, iLowH, iHighH, iLowS, iHighS, iLowV,
                           iHighV);
                Position_moy(threshold, &posX, &posY);
                Affichage_Tracking(frame, posX, posY, width, height);
                return true;
            })) {
            perror("ERROR: frame is null...");
            break;
        }

        p.window.clear();
        if (!show_through_file(frame, p.fichier, p.window)) break;
        const PanelStep panel = panel_step(width, state.tracking, presses);
        p.window.draw_panel(p.panel, panel.view);
        run_action(panel.action, state, p);
        p.window.display();
        if (state.tracking) tracking_step(posX, posY, width, height, state.angle, p.motor, p.pacer);

        p.observer.iteration_done(
            {iteration, posX, posY, width, height, state.tracking, state.angle});
    } while (boucle);
}

int run_tracker(const TrackerDevices& devices, Pacer& pacer)
{
    // Before the startup's work: a signal then is a close request too.
    const CloseOnSignals signals;
    return run_tracker(devices, signals, pacer);
}

int run_tracker(const TrackerDevices& devices, const CloseOnSignals& signals, Pacer& pacer)
{
    // For the whole run, before the first file is written (the window's GL
    // driver writes a cache too): a file-size limit (ulimit -f) then fails a
    // write with EFBIG, which ends the loop as a full disk does, instead of
    // killing the run unsaid and leaving a temp file behind.
    std::signal(SIGXFSZ, SIG_IGN);
    LoopState state;
    TrackerPanel panel;
    if (const int status = panel.load()) return status;

    std::unique_ptr<FrameSource> capture = devices.open_camera();
    if (!capture) {
        puts("ERROR: capture is NULL ");
        return 1;
    }
    cv::Mat first;
    if (!read_frame(*capture, first)) {
        // The window and work images are sized from the first frame.
        perror("ERROR: frame is null...");
        return 1;
    }

    TrackerWindow window(first.cols, first.rows);
    FrameFile fichier(kFrameFile);
    const std::unique_ptr<InputSource> extra =
        devices.extra_input ? devices.extra_input(first.cols) : nullptr;
    WindowInput input(window.events(), signals, extra.get());
    const std::unique_ptr<MotorLink> motor =
        devices.open_motor ? devices.open_motor()
                           : std::make_unique<DeviceMotorLink>(devices.motor_device);
    LoopObserver no_observer;
    LoopObserver& observer = devices.observer ? *devices.observer : no_observer;
    run_frame_loop({*capture, fichier, window, panel, input, *motor, pacer, observer}, first.cols,
                   first.rows, state);

    capture.reset();
    return 0;
}
