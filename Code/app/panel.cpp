#include "Code/app/panel.h"

#include "Code/app/loop_window.h"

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

PanelAction panel_step(int width, int tracking, PressQueue& presses, LoopWindow& window)
{
    // Tinted before the press is looked at: this frame shows the old state.
    const PanelView view{width, tracking ? sf::Color::Green : sf::Color::Red};
    const PanelAction action = action_of(next_press(presses, width));
    window.draw_panel(view);
    return action;
}

void draw_panel(Panel& p, const PanelView& view, sf::RenderTarget& target)
{
    const auto x = [&view](int n) { return static_cast<float>(view.width + n); };
    p.button_tracking.setTexture(p.txBut);
    p.button_tracking.setScale(0.5f, 0.5f);
    p.button_tracking.setPosition(x(20), 20);
    p.button_reset.setTexture(p.txBut);
    p.button_reset.setScale(0.5f, 0.5f);
    p.button_reset.setPosition(x(20), 100);
    p.button_tracking.setColor(view.tracking_tint);

    p.text_track.setFont(p.font);
    p.text_reset.setFont(p.font);
    p.text_track.setString("Tracking Moteurs");
    p.text_reset.setString("Reset Moteurs");
    p.text_track.setCharacterSize(24);
    p.text_reset.setCharacterSize(24);
    p.text_track.setFillColor(sf::Color::Black);
    p.text_reset.setFillColor(sf::Color::Black);
    p.text_track.setPosition(x(100), 35);
    p.text_reset.setPosition(x(100), 115);

    target.draw(p.button_tracking);
    target.draw(p.button_reset);
    target.draw(p.text_track);
    target.draw(p.text_reset);
}
