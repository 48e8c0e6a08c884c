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
// are dropped), the close signals as its close button, then what `extra`
// adds, if given.
class WindowInput final : public InputSource {
public:
    WindowInput(sf::Window& window, const CloseOnSignals& signals, InputSource* extra)
        : window_(window), signals_(signals), extra_(extra)
    {
    }

    UserInput take() override;

private:
    sf::Window& window_;
    const CloseOnSignals& signals_;
    InputSource* extra_;
};
