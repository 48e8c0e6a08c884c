// The window as the frame loop uses it: what it shows, drawn in order.
#pragma once

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Texture.hpp>

#include "Code/app/control_panel.h"
#include "Code/frame_file/frame_file.h"

class LoopWindow {
public:
    virtual ~LoopWindow() = default;
    virtual bool is_open() const = 0;
    virtual void close() = 0;
    // Clears it to white.
    virtual void clear() = 0;
    // Reads the frame file back and draws its picture at the top-left
    // corner; false when it cannot be read.
    virtual bool draw_frame_file(FrameFile& file) = 0;
    // Draws the panel from its assets as `view` lays it out.
    virtual void draw_panel(const ControlPanel& panel, const PanelView& view) = 0;
    virtual void display() = 0;
};

// The tracker's own window, titled "Orvisto": the camera view `width` x
// `height` with the panel's strip to its right.
class TrackerWindow final : public LoopWindow {
public:
    TrackerWindow(int width, int height);

    // Where its events come from.
    sf::Window& events() { return window_; }

    bool is_open() const override { return window_.isOpen(); }
    void close() override { window_.close(); }
    void clear() override { window_.clear(sf::Color::White); }
    bool draw_frame_file(FrameFile& file) override;
    void draw_panel(const ControlPanel& panel, const PanelView& view) override
    {
        panel.draw(view, window_);
    }
    void display() override { window_.display(); }

private:
    sf::Texture txFlux;
    sf::Sprite spFlux;
    sf::RenderWindow window_;
};
