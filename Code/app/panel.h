// The control panel beside the camera view: two buttons, two labels, a sound.
#pragma once

#include <deque>

#include <SFML/Audio/Music.hpp>
#include <SFML/Graphics.hpp>

// Width of the panel's strip, right of the camera view.
constexpr int kPanelWidth = 300;

// The panel's objects, created and loaded once at startup.
struct Panel {
    sf::Texture txBut;
    sf::Sprite button_tracking;
    sf::Sprite button_reset;
    sf::Font font;
    sf::Text text_track;
    sf::Text text_reset;
    sf::Music aye;
};

// Left-button presses in window pixels, oldest first, queued by the loop's
// event drain; the panel acts once per press that starts in a button box.
using PressQueue = std::deque<sf::Vector2i>;

enum class PanelButton { None, Tracking, Reset };

// A button's hit box in window pixels. Bounds are strict on every side: a
// press on an edge is in no box.
struct ButtonBox {
    int left, top, right, bottom;
    bool holds(sf::Vector2i at) const
    {
        return at.x > left && at.x < right && at.y > top && at.y < bottom;
    }
    sf::Vector2i middle() const { return {(left + right) / 2, (top + bottom) / 2}; }
};

// The hit box of the Tracking or Reset button for a camera view `width`
// pixels wide; the boxes start where the panel does.
ButtonBox button_box(PanelButton button, int width);

// Which button's hit box holds the window pixel `at`, for a camera view
// `width` pixels wide.
PanelButton button_at(sf::Vector2i at, int width);

// One panel step of the frame loop: lays out and tints the panel, runs at
// most one action for the oldest queued press in a box, then draws.
void panel_step(sf::RenderWindow& window, int width, int& tracking, double* angle,
                Panel& panel, PressQueue& presses, const char* motor_device);
