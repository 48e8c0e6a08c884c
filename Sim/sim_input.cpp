/*
 * Counts its own calls as iterations, and turns them into one click and one close request.
 */
#include "Sim/sim_input.h"

#include "Code/app/panel.h"

UserInput SimInput::take()
{
    const long iteration = ++calls_;
    UserInput input;
    if (track_ && iteration == 1)
        input.presses.push_back(button_box(PanelButton::tracking, width_).middle());
    input.close = frames_ && iteration == *frames_;
    return input;
}
