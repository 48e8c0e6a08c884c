#include "Code/app/loop_window.h"

#include <SFML/System/Err.hpp>

#include <sstream>
#include <string>

namespace {

// SFML says this whenever it creates a window on a GL driver without swap
// control (Xvfb's, a remote desktop's), on every headless run, although
// the window asks for no vertical sync.
const char kNoSwapControl[] = "Setting vertical sync not supported";

// Opens `window` with SFML's error stream held back meanwhile; what SFML
// said then goes on to that stream, but for the line above.
void open_quietly(sf::RenderWindow& window, const sf::VideoMode& mode, const char* title)
{
    std::stringbuf said;
    std::streambuf* const stream = sf::err().rdbuf(&said);
    window.create(mode, title);
    sf::err().rdbuf(stream);
    std::istringstream lines(said.str());
    for (std::string line; std::getline(lines, line);)
        if (line != kNoSwapControl) sf::err() << line << '\n';
}

}  // namespace

TrackerWindow::TrackerWindow(int width, int height)
{
    open_quietly(window_, sf::VideoMode(width + kPanelWidth, height, 32), "Orvisto");
}

bool TrackerWindow::draw_frame_file(FrameFile& file)
{
    if (!file.read_into(txFlux)) return false;
    spFlux.setTexture(txFlux);
    window_.draw(spFlux);
    return true;
}
