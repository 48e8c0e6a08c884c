/*
 * Merges one iteration's user input into a single UserInput: the window's events first, then the
 * signal flag, then the extra source, whose presses follow the window's.
 */
#include "Code/app/loop_input.h"

#include <SFML/Window/Event.hpp>

UserInput WindowInput::take()
{
    UserInput input;
    sf::Event event;
    while (window_.pollEvent(event)) {
        if (event.type == sf::Event::Closed) {
            // Closing the window there would leave no events to poll.
            input.close = true;
            break;
        }
        if (event.type == sf::Event::MouseButtonPressed
            && event.mouseButton.button == sf::Mouse::Left) {
            input.presses.push_back({event.mouseButton.x, event.mouseButton.y});
        }
    }
    // The flag stays up after a signal, so later takes report the close again.
    if (signals_.requested()) input.close = true;
    if (extra_) {
        UserInput more = extra_->take();
        input.presses.insert(input.presses.end(), more.presses.begin(), more.presses.end());
        input.close = input.close || more.close;
    }
    return input;
}
