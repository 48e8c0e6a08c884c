/*
 * Runs a private Xvfb server for a test and drives the windows on it. The constructor starts the
 * server, learns the display's name from its output and opens one Xlib connection, which window
 * lookups, size queries, screenshots and close requests share. Pointer and keyboard input goes
 * through the xdotool program instead, started with the same environment that options() builds for
 * programs under test. Callers find a window by title and pass its id to the other calls, and
 * effects that take time are awaited by polling.
 */
#include "tests/support/display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace support {

namespace {

// An untitled window, or one that has gone, gives an empty string. Xlib allocates the name, so it
// is copied and then freed here.
std::string window_title(Display* x, Window w)
{
    char* name = nullptr;
    std::string title;
    if (XFetchName(x, w, &name) && name) title = name;
    if (name) XFree(name);
    return title;
}

// Depth counts the levels below the direct children: 0 looks at the children alone, 1 at the
// grandchildren too. A window that vanishes during the walk fails its query and is passed over.
void collect_named(Display* x, Window parent, const std::string& title, int depth,
                   std::vector<unsigned long>& found)
{
    Window root, up, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, parent, &root, &up, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
        if (window_title(x, children[i]) == title) found.push_back(children[i]);
        if (depth > 0) collect_named(x, children[i], title, depth - 1, found);
    }
    if (children) XFree(children);
}

// IsViewable asks more than being mapped: every ancestor must be mapped as well.
bool is_mapped(Display* x, Window w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable;
}

// Xlib's default handler ends the process on a protocol error, and a window may close between
// being listed and being queried. With this one the failed call just returns its failure value.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XvfbDisplay::XvfbDisplay()
{
    // With -displayfd the server picks a free display number itself and writes it to descriptor 1
    // once it is ready. The newline shows the number is complete: "99\n" becomes ":99".
    server_ = std::make_unique<Process>(std::vector<std::string>{
        "Xvfb", "-displayfd", "1", "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset"});
    if (!eventually_soon([this] { return server_->out().find('\n') != std::string::npos; }, 30))
        throw std::runtime_error("Xvfb did not start: " + server_->err());
    name_ = ":" + server_->out().substr(0, server_->out().find('\n'));
    x_ = XOpenDisplay(name_.c_str());
    if (!x_) throw std::runtime_error("cannot open display " + name_);
    XSetErrorHandler(ignore_x_errors);
    char dir[] = "/tmp/orvisto-xdg-XXXXXX";
    runtime_dir_ = mkdtemp(dir);
    std::filesystem::permissions(runtime_dir_, std::filesystem::perms::owner_all);
}

XvfbDisplay::~XvfbDisplay()
{
    // Disconnect while the server still runs: Xlib treats a lost connection as fatal to the whole
    // process.
    if (x_) XCloseDisplay(x_);
    // Asked to end, the server removes its socket in /tmp/.X11-unix and its
    // lock; killed, it would leave both behind.
    kill(server_->pid(), SIGTERM);
    server_->wait(10);
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(runtime_dir_, ignored);
}

ProcessOptions XvfbDisplay::options(const std::string& cwd) const
{
    ProcessOptions o;
    o.cwd = cwd;
    // No session bus on a private display: Qt's accessibility probe then
    // fails at once, where an unset address makes libdbus autolaunch a bus
    // through dbus-launch, which can hold a window's creation for minutes
    // on a loaded machine.
    o.env = {{"DISPLAY", name_},
             {"QT_QPA_PLATFORM", "xcb"},
             {"XDG_RUNTIME_DIR", runtime_dir_},
             {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime_dir_ + "/no-session-bus"}};
    return o;
}

std::vector<unsigned long> XvfbDisplay::windows_named(const std::string& title) const
{
    std::vector<unsigned long> found;
    collect_named(x_, DefaultRootWindow(x_), title, 1, found);
    return found;
}

// Returns 0 if no viewable window has the title in time. If several do, the last one listed wins.
unsigned long XvfbDisplay::wait_for_window(const std::string& title, double timeout_s) const
{
    unsigned long window = 0;
    eventually_soon(
        [&] {
            for (unsigned long w : windows_named(title))
                if (is_mapped(x_, w)) window = w;
            return window != 0;
        },
        timeout_s);
    return window;
}

cv::Size XvfbDisplay::window_size(unsigned long window) const
{
    // Zeroed, so a failed query gives a size of 0 by 0.
    XWindowAttributes a{};
    XGetWindowAttributes(x_, window, &a);
    return {a.width, a.height};
}

cv::Mat XvfbDisplay::screenshot(unsigned long window) const
{
    const cv::Size size = window_size(window);
    // The server refuses this for a window that is not viewable or reaches off the screen, and the
    // result is then an empty Mat.
    XImage* image = XGetImage(x_, window, 0, 0, size.width, size.height, AllPlanes, ZPixmap);
    if (!image) return {};
    cv::Mat bgr(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Blue is the pixel's lowest byte, matching OpenCV's channel order: 0xC86400 becomes
            // (0, 100, 200).
            bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(p & 0xff, (p >> 8) & 0xff, (p >> 16) & 0xff);
        }
    }
    XDestroyImage(image);
    return bgr;
}

// Sends the message a window manager sends when the close button is pressed, so the program can
// shut down by its own path.
void XvfbDisplay::request_close(unsigned long window) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, window, False, NoEventMask, &event);
    XSync(x_, False);  // on its way to the window when this returns
}

void XvfbDisplay::xdotool(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = run(argv, options(), 20);
    if (r.status != 0) throw std::runtime_error("xdotool failed: " + r.err);
}

void XvfbDisplay::move_pointer(unsigned long window, int x, int y) const
{
    xdotool(
        {"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y)});
    // (xdotool's own --sync hangs when the pointer is already there.)
    eventually_soon(
        [&] {
            // Starts at -1 so that a failed query cannot pass for a target inside the window.
            // Running out of time here is not reported.
            Window root, child;
            int rx, ry, wx = -1, wy = -1;
            unsigned mask;
            XQueryPointer(x_, window, &root, &child, &rx, &ry, &wx, &wy, &mask);
            return wx == x && wy == y;
        },
        5);
}

void XvfbDisplay::click(unsigned long window, int x, int y, int button) const
{
    move_pointer(window, x, y);
    xdotool({"click", std::to_string(button)});
}

// The button stays down until release(), so a move_pointer() in between makes a drag.
void XvfbDisplay::press(unsigned long window, int x, int y, int button) const
{
    move_pointer(window, x, y);
    xdotool({"mousedown", std::to_string(button)});
}

void XvfbDisplay::release(int button) const { xdotool({"mouseup", std::to_string(button)}); }

void XvfbDisplay::key(unsigned long window, const std::string& keysym) const
{
    // With no window manager the keyboard follows the pointer.
    const cv::Size size = window_size(window);
    move_pointer(window, size.width / 2, size.height / 2);
    xdotool({"key", keysym});
}

}  // namespace support
