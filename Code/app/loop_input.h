// What the user asks of the frame loop: presses on the panel and closing.
#pragma once

#include <vector>

#include <SFML/System/Vector2.hpp>
#include <SFML/Window/Window.hpp>

#include "Common/close_signals.h"

struct UserInput {
    std::vector<sf::Vector2i> presses;  // left-button presses in window pixels, oldest first
    bool close = false;                 // a request to close the window
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // What came since the last look, taken at the top of each iteration.
    virtual UserInput take() = 0;
};

// The window's events (its close button and left-button presses; the rest
// are dropped), SIGINT and SIGTERM as its close button while this lives,
// then what `extra` adds, if given.
class WindowInput final : public InputSource {
public:
    WindowInput(sf::Window& window, InputSource* extra) : window_(window), extra_(extra) {}

    UserInput take() override;

private:
    sf::Window& window_;
    InputSource* extra_;
    const CloseOnSignals signals_;
};
