// The control panel as the frame loop uses it: drawn as a panel step lays
// it out, and its click sound.
#pragma once

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Texture.hpp>

#include "Code/app/click_sound.h"
#include "Code/app/panel.h"

class ControlPanel {
public:
    virtual ~ControlPanel() = default;
    // Arranges the buttons and labels as `view` says and draws them.
    virtual void draw(const PanelView& view, sf::RenderTarget& target) const = 0;
    // Starts the click sound, which plays on while the loop goes on.
    virtual void click() = 0;
};

// The tracker's own panel, which owns its assets: the button picture, the
// font and the click sound from "Stock SFML".
class TrackerPanel final : public ControlPanel {
public:
    // Startup steps 3 to 5: 0 when every asset loaded, else the exit
    // status, after the message of the button picture or the font that did
    // not load.
    int load();

    void draw(const PanelView& view, sf::RenderTarget& target) const override;
    void click() override { sound_.play(); }

private:
    sf::Texture button_;
    sf::Font font_;
    ClickSound sound_;
};
