#include "Code/app/loop_window.h"

TrackerWindow::TrackerWindow(int width, int height)
    : window_(sf::VideoMode(width + kPanelWidth, height, 32), "Orvisto")
{
}

bool TrackerWindow::draw_frame_file(FrameFile& file)
{
    if (!file.read_into(txFlux)) return false;
    spFlux.setTexture(txFlux);
    window_.draw(spFlux);
    return true;
}
