#include "frame_loop.h"

#include <cstdio>
#include <exception>
#include <string>

#include "close_signals.h"
#include "frame_file.h"
#include "servos.h"
#include "tracking_step.h"
#include "vision/band.h"

namespace {

const char* const kButtonFile = "Stock SFML/button.png";
const char* const kFontFile = "Stock SFML/arial.ttf";
const char* const kSoundFile = "Stock SFML/Aye Sir.ogg";
const char* const kFrameFile = "Stock SFML/temp.jpg";

// Startup steps 3 to 5; 0 when every asset loaded, else the exit status.
int load_panel(Panel& panel)
{
    if (!panel.txBut.loadFromFile(kButtonFile)) {
        puts("Erreur chargement image SFML");
        return 1;
    }
    if (!panel.font.loadFromFile(kFontFile)) {
        puts("Erreur chargement police SFML");
        return 1;
    }
    if (!panel.aye.openFromFile(kSoundFile)) return 1;
    return 0;
}

// Closes the window on a close request; queues left-button presses.
void drain_events(sf::RenderWindow& window, PressQueue& presses)
{
    sf::Event event;
    while (window.pollEvent(event)) {
        if (event.type == sf::Event::Closed) {
            window.close();
        } else if (event.type == sf::Event::MouseButtonPressed
                   && event.mouseButton.button == sf::Mouse::Left) {
            presses.push_back({event.mouseButton.x, event.mouseButton.y});
        }
    }
}

// The window shows the frame only through the frame file on disk. A frame
// that cannot be written ends the loop as one that cannot be read back:
// showing the file of an earlier write would freeze the picture unsaid.
bool show_through_file(const cv::Mat& frame, FrameFile& fichier, sf::Texture& txFlux,
                       sf::Sprite& spFlux, sf::RenderWindow& window)
{
    if (!fichier.write(frame) || !fichier.read_into(txFlux)) {
        puts("Erreur chargement image SFML");
        return false;
    }
    spFlux.setTexture(txFlux);
    window.draw(spFlux);
    return true;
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

int run_tracker(const TrackerDevices& devices)
{
    LoopObserver no_observer;
    LoopObserver& observer = devices.observer ? *devices.observer : no_observer;
    const char* const motor_device = devices.motor_device.c_str();

    int boucle = 1;
    double angle[2] = {START_PAN, START_TILT};
    sf::Texture txFlux;
    sf::Sprite spFlux;
    int tracking = 0;
    Panel panel;
    if (const int status = load_panel(panel)) return status;

    std::unique_ptr<FrameSource> capture = devices.open_camera();
    if (!capture) {
        puts("ERROR: capture is NULL ");
        return 1;
    }
    cv::Mat frame;
    if (!read_frame(*capture, frame)) {
        // The window and work images are sized from the first frame.
        perror("ERROR: frame is null...");
        return 1;
    }
    const int height = frame.rows;
    const int width = frame.cols;
    const cv::Size size(width, height);

    sf::RenderWindow window(sf::VideoMode(width + kPanelWidth, height, 32), "Orvisto");
    FrameFile fichier(kFrameFile);
    cv::Mat hsv_frame(size, CV_8UC3);
    cv::Mat threshold(size, CV_8UC1);
    // The threshold set, from the band the tuning tool also starts from.
    const int iLowH = kBuiltInBand.LowH, iHighH = kBuiltInBand.HighH, iLowS = kBuiltInBand.LowS,
              iHighS = kBuiltInBand.HighS, iLowV = kBuiltInBand.LowV, iHighV = kBuiltInBand.HighV;

    PressQueue presses;
    const CloseOnSignals signals;
    int iteration = 0;
    do {
        ++iteration;
        // Sampled before the events: a close request ends the loop one
        // iteration after the one that handles it.
        boucle = window.isOpen() ? 1 : 0;
        drain_events(window, presses);
        // SIGINT and SIGTERM close the window as its close button does.
        if (signals.requested()) window.close();
        observer.events_drained(iteration, window, presses);

        int posX, posY;
        // A frame the locator cannot process did not come either.
        if (!read_frame(*capture, frame) || !library_step([&] {
                traitement(frame, hsv_frame, threshold, iLowH, iHighH, iLowS, iHighS, iLowV,
                           iHighV);
                Position_moy(threshold, &posX, &posY);
                Affichage_Tracking(frame, posX, posY, width, height);
                return true;
            })) {
            perror("ERROR: frame is null...");
            break;
        }

        window.clear(sf::Color::White);
        if (!show_through_file(frame, fichier, txFlux, spFlux, window)) break;
        panel_step(window, width, tracking, angle, panel, presses, motor_device);
        window.display();
        if (tracking) tracking_step(posX, posY, width, height, angle, motor_device);

        observer.iteration_done({iteration, posX, posY, width, height, tracking, angle}, window);
    } while (boucle);

    capture.reset();
    threshold.release();
    hsv_frame.release();
    return 0;
}
