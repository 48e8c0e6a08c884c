// A private X display for GUI tests, and what a test does on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "tests/support/process.h"

struct _XDisplay;

namespace support {

// Its own Xvfb server, so tests never share a display or a pointer.
class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    const std::string& name() const { return name_; }  // such as ":7"

    // The process options that put a program on this display, with Qt told
    // to draw there too.
    ProcessOptions options(const std::string& cwd = {}) const;

    // Top-level windows with this title, now.
    std::vector<unsigned long> windows_named(const std::string& title) const;
    // Waits for a mapped window of that title; 0 when none came.
    unsigned long wait_for_window(const std::string& title, double timeout_s = 20) const;
    cv::Size window_size(unsigned long window) const;
    // The window's pixels as they are on the screen, in BGR.
    cv::Mat screenshot(unsigned long window) const;
    // Sends WM_DELETE_WINDOW, as a window manager does for the close button.
    void request_close(unsigned long window) const;

    // Pointer and keys through xdotool (XTEST: real input events).
    void move_pointer(unsigned long window, int x, int y) const;
    void click(unsigned long window, int x, int y, int button = 1) const;
    void press(unsigned long window, int x, int y, int button = 1) const;
    void release(int button = 1) const;
    void key(unsigned long window, const std::string& keysym) const;

private:
    void xdotool(const std::vector<std::string>& args) const;
    std::unique_ptr<Process> server_;
    std::string name_;
    std::string runtime_dir_;
    ::_XDisplay* x_ = nullptr;
};

}  // namespace support
