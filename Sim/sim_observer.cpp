/*
 * Plays the user from the iteration number and width handed in, and passes the loop's start and
 * iteration reports to hooks that may be empty.
 */
#include "Sim/sim_observer.h"

UserInput SimInput::take(int iteration, int width)
{
    UserInput input;
    if (track_ && iteration == 1)
        input.presses.push_back(button_box(PanelButton::tracking, width).middle());
    input.close = frames_ && iteration == *frames_;
    return input;
}

void SimObserver::loop_starting()
{
    if (on_loop_start_) on_loop_start_();
}

void SimObserver::iteration_done(const IterationReport& report)
{
    if (on_iteration_) on_iteration_(report);
}
