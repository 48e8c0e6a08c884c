// The control panel beside the camera view: two buttons, two labels, and
// what a press on them asks of the loop.
#pragma once

#include <deque>

#include <SFML/Graphics/Color.hpp>
#include <SFML/System/Vector2.hpp>

// Width of the panel's strip, right of the camera view.
constexpr int kPanelWidth = 300;

// Left-button presses in window pixels, oldest first, queued by the loop as
// its input gives them; the panel acts once per press that starts in a box.
using PressQueue = std::deque<sf::Vector2i>;

enum class PanelButton { none, tracking, reset };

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

// What a press asks of the loop.
enum class PanelAction { none, toggle, reset };

// The panel as one frame shows it: beside a camera view `width` pixels
// wide, its tracking button tinted.
struct PanelView {
    int width;
    sf::Color tracking_tint;
};

// What one panel step leaves the loop to do: draw the panel as `view`
// says, then carry out `action`.
struct PanelStep {
    PanelView view;
    PanelAction action;
};

// One panel step of the frame loop: lays the panel out for `tracking` as it
// stands and takes the oldest queued press in a box (dropping those before
// it that are in none).
PanelStep panel_step(int width, int tracking, PressQueue& presses);
