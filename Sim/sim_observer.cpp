#include "sim_observer.h"

void SimObserver::events_drained(int iteration, sf::RenderWindow& window, PressQueue& presses)
{
    if (track_ && iteration == 1) {
        // A press in the middle of the tracking button's box.
        const int width = static_cast<int>(window.getSize().x) - kPanelWidth;
        presses.push_back(button_box(PanelButton::Tracking, width).middle());
    }
    // Handled where a close request from the window manager would be: this
    // iteration and one more still run.
    if (frames_ && iteration == *frames_) window.close();
}

void SimObserver::iteration_done(const IterationReport& report, sf::RenderWindow&)
{
    if (on_iteration_) on_iteration_(report);
}
