#include "panel.h"

#include "fonction.h"
#include "pause.h"
#include "servos.h"

namespace {

constexpr int kActionPauseMs = 100;

void lay_out(Panel& p, int width, int tracking)
{
    const auto x = [width](int n) { return static_cast<float>(width + n); };
    p.button_tracking.setTexture(p.txBut);
    p.button_tracking.setScale(0.5f, 0.5f);
    p.button_tracking.setPosition(x(20), 20);
    p.button_reset.setTexture(p.txBut);
    p.button_reset.setScale(0.5f, 0.5f);
    p.button_reset.setPosition(x(20), 100);
    // Tinted before the press is looked at: this frame shows the old state.
    p.button_tracking.setColor(tracking ? sf::Color::Green : sf::Color::Red);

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
}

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

void panel_step(sf::RenderWindow& window, int width, int& tracking, double* angle,
                Panel& panel, PressQueue& presses, const char* motor_device)
{
    lay_out(panel, width, tracking);

    switch (next_press(presses, width)) {
    case PanelButton::Tracking:
        tracking = tracking == 0 ? 1 : 0;
        panel.aye.play();
        pause_ms(kActionPauseMs);
        break;
    case PanelButton::Reset:
        tracking = 0;
        angle[0] = REST_PAN;
        angle[1] = REST_TILT;
        controle_moteur(angle, motor_device);
        panel.aye.play();
        pause_ms(kActionPauseMs);
        break;
    case PanelButton::None:
        break;
    }

    window.draw(panel.button_tracking);
    window.draw(panel.button_reset);
    window.draw(panel.text_track);
    window.draw(panel.text_reset);
}
