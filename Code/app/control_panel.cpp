/*
 * Loads the panel's picture, font and click sound, then draws two buttons with their labels. load
 * comes before draw, because the sprites and texts built anew for each frame only refer to the
 * texture and font the panel owns. Both buttons share one picture.
 */
#include "Code/app/control_panel.h"

#include <cstdio>

#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Text.hpp>

namespace {

const char* const kButtonFile = "Stock SFML/button.png";
const char* const kFontFile = "Stock SFML/arial.ttf";
const char* const kSoundFile = "Stock SFML/Aye Sir.ogg";

}  // namespace

int TrackerPanel::load()
{
    if (!button_.loadFromFile(kButtonFile)) {
        puts("Erreur chargement image SFML");
        return 1;
    }
    if (!font_.loadFromFile(kFontFile)) {
        puts("Erreur chargement police SFML");
        return 1;
    }
    // By its header, this fails only on an unreadable file; a missing sound device does not stop
    // the startup.
    if (!sound_.openFromFile(kSoundFile)) return 1;
    return 0;
}

void TrackerPanel::draw(const PanelView& view, sf::RenderTarget& target) const
{
    // Shifts into the strip right of the camera view: at width 640, x(20) is 660.
    const auto x = [&view](int n) { return static_cast<float>(view.width + n); };
    sf::Sprite button_tracking(button_);
    button_tracking.setScale(0.5f, 0.5f);
    button_tracking.setPosition(x(20), 20);
    button_tracking.setColor(view.tracking_tint);
    sf::Sprite button_reset(button_);
    button_reset.setScale(0.5f, 0.5f);
    button_reset.setPosition(x(20), 100);

    sf::Text text_track("Tracking Moteurs", font_, 24);
    sf::Text text_reset("Reset Moteurs", font_, 24);
    text_track.setFillColor(sf::Color::Black);
    text_reset.setFillColor(sf::Color::Black);
    text_track.setPosition(x(100), 35);
    text_reset.setPosition(x(100), 115);

    target.draw(button_tracking);
    target.draw(button_reset);
    target.draw(text_track);
    target.draw(text_reset);
}
