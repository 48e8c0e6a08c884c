#include "Code/app/panel.h"

namespace {

// The oldest queued press inside a box; presses outside both are dropped.
PanelButton next_press(PressQueue& presses, int width)
{
    while (!presses.empty()) {
        const PanelButton hit = button_at(presses.front(), width);
        presses.pop_front();
        if (hit != PanelButton::None) return hit;
    }
    return PanelButton::None;
}

PanelAction action_of(PanelButton button)
{
    switch (button) {
    case PanelButton::Tracking:
        return PanelAction::toggle;
    case PanelButton::Reset:
        return PanelAction::reset;
    case PanelButton::None:
        break;
    }
    return PanelAction::none;
}

}  // namespace

ButtonBox button_box(PanelButton button, int width)
{
    if (button == PanelButton::Tracking) return {width, 0, width + 120, 110};
    return {width, 110, width + 120, 160};
}

PanelButton button_at(sf::Vector2i at, int width)
{
    for (const PanelButton b : {PanelButton::Tracking, PanelButton::Reset})
        if (button_box(b, width).holds(at)) return b;
    return PanelButton::None;
}

PanelStep panel_step(int width, int tracking, PressQueue& presses)
{
    // Tinted before the press is looked at: this frame shows the old state.
    const PanelView view{width, tracking ? sf::Color::Green : sf::Color::Red};
    return {view, action_of(next_press(presses, width))};
}
