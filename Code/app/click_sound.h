// The panel's click sound, played through the audio library where the
// machine has a sound device, and quietly left out where it has none.
#pragma once

#include <optional>
#include <string>

#include <SFML/Audio/Music.hpp>

class ClickSound {
public:
    // Checks that the sound file can be read, and opens it for playing when
    // a sound device opens; without one it says so in one line on standard
    // error. False when the file cannot be read.
    bool openFromFile(const std::string& path);
    // Starts the click; nothing without a sound device.
    void play();

private:
    std::optional<sf::Music> music_;
};
