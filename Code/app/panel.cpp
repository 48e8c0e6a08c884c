#include "Code/app/panel.h"

namespace {

// The oldest queued press inside a box; presses outside both are dropped.
PanelButton next_press(PressQueue& presses, int width)
{
    while (!presses.empty()) {
        const PanelButton hit = button_at(presses.front(), width);
        presses.pop_front();
        if (hit != PanelButton::none) return hit;
    }
    return PanelButton::none;
}

PanelAction action_of(PanelButton button)
{
    switch (button) {
    case PanelButton::tracking:
        return PanelAction::toggle;
    case PanelButton::reset:
        return PanelAction::reset;
    case PanelButton::none:
        break;
    }
    return PanelAction::none;
}

}  // namespace

ButtonBox button_box(PanelButton button, int width)
{
    if (button == PanelButton::tracking) return {width, 0, width + 120, 110};
    return {width, 110, width + 120, 160};
}

PanelButton button_at(sf::Vector2i at, int width)
{
    for (const PanelButton b : {PanelButton::tracking, PanelButton::reset})
        if (button_box(b, width).holds(at)) return b;
    return PanelButton::none;
}

PanelStep panel_step(int width, int tracking, PressQueue& presses)
{
    // Tinted before the press is looked at: this frame shows the old state.
    const PanelView view{width, tracking ? sf::Color::Green : sf::Color::Red};
    return {view, action_of(next_press(presses, width))};
}
