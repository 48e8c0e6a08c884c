// webcam_probe: asks a V4L2 node one question the way any program would,
// through the C library, and prints the answer as key=value lines. Run under
// orvisto-webcam, it shows how the emulated nodes answer.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <linux/videodev2.h>

#include "Common/cameras.h"

namespace {

const char* error_name(int err)
{
    switch (err) {
    case 0:
        return "ok";
    case EINVAL:
        return "EINVAL";
    case EAGAIN:
        return "EAGAIN";
    case EBUSY:
        return "EBUSY";
    case EACCES:
        return "EACCES";
    case ERANGE:
        return "ERANGE";
    case ENOTTY:
        return "ENOTTY";
    case EINTR:
        return "EINTR";
    case EFAULT:
        return "EFAULT";
    case ENODEV:
        return "ENODEV";
    case ENOENT:
        return "ENOENT";
    default:
        return std::strerror(err);
    }
}

// The ioctl's errno name, "ok" when it succeeded.
template <class Arg>
const char* call(int fd, unsigned long request, Arg& arg)
{
    // errno is read only after a failure, since a successful call leaves no meaningful value
    // there. The argument goes by address, so whatever the driver writes back lands in the
    // caller's own struct.
    return error_name(ioctl(fd, request, &arg) == 0 ? 0 : errno);
}

void print(const char* key, const std::string& value)
{
    std::printf("%s=%s\n", key, value.c_str());
}
// A negative int would wrap to a huge number here, so values that can be negative, such as control
// values, go through std::to_string and the string overload instead.
void print(const char* key, unsigned long value) { std::printf("%s=%lu\n", key, value); }
void print_hex(const char* key, unsigned value) { std::printf("%s=0x%08x\n", key, value); }

// A pixel format packs four characters, lowest byte first. For V4L2_PIX_FMT_MJPEG, 0x47504a4d, the
// shifts by 0, 8, 16 and 24 yield 4d, 4a, 50 and 47, which is "MJPG".
std::string fourcc(uint32_t f)
{
    return std::string{char(f), char(f >> 8), char(f >> 16), char(f >> 24)};
}

// The struct starts zeroed, so no stack garbage reaches the driver in the fields left unset. A
// count of 0 gives the buffers back. REQBUFS writes the granted count over the requested one, so
// callers read it back from here.
v4l2_requestbuffers request_of(uint32_t count)
{
    v4l2_requestbuffers r{};
    r.count = count;
    r.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    r.memory = V4L2_MEMORY_MMAP;
    return r;
}

// QBUF and QUERYBUF use the index to pick a buffer. DQBUF overwrites it with the buffer that was
// filled, so the loops pass 0 there and read b.index afterwards.
v4l2_buffer buffer_of(uint32_t index)
{
    v4l2_buffer b{};
    b.index = index;
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    return b;
}

// STREAMON and STREAMOFF take the address of an int, and call() binds its argument by reference,
// so the type needs a variable rather than the bare constant.
int stream_type = V4L2_BUF_TYPE_VIDEO_CAPTURE;

// This program's path, for probes that run it again.
std::string self;

// A blocking DQBUF through select, as OpenCV's backend waits.
bool wait_and_dequeue(int fd, v4l2_buffer& b)
{
    // main opens the node non-blocking, so DQBUF alone would answer EAGAIN before a frame is
    // ready; the poll does the waiting. A timeout after 5 seconds or a poll error gives false, and
    // b is then left as the caller set it.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return false;
    return ioctl(fd, VIDIOC_DQBUF, &b) == 0;
}

// For example, 2 s and 500000 us become 2000 + 500 = 2500 ms.
double ms_of(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

// A stream as a program starts one: `count` buffers of `type` requested,
// every one queued (and mapped, with `mapped`), then STREAMON.
struct Stream {
    // After REQBUFS this holds the driver's answer; its count may differ from the one asked for.
    v4l2_requestbuffers request;
    const char* reqbufs;  // the errno names of the two calls
    const char* streamon;
    // Filled in index order, so memory[b.index] holds the bytes of a dequeued buffer b.
    std::vector<const uint8_t*> memory;  // with `mapped`: each buffer's bytes
};

// The order matters: buffers must exist before they can be queried, mapped or queued, and they are
// queued before STREAMON so the first captures have somewhere to go. A failure does not stop the
// sequence; the caller gets the REQBUFS and STREAMON results by name and decides.
Stream start_stream(int fd, uint32_t count, bool mapped = false,
                    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE)
{
    Stream s{request_of(count), nullptr, nullptr, {}};
    // request_of fills in the video capture type, so it is replaced here, and in each buffer
    // below, to let the metadata probe stream too.
    s.request.type = static_cast<uint32_t>(type);
    s.reqbufs = call(fd, VIDIOC_REQBUFS, s.request);
    // Runs over the count the driver granted, not the `count` parameter.
    for (uint32_t i = 0; i < s.request.count; ++i) {
        v4l2_buffer b = buffer_of(i);
        b.type = static_cast<uint32_t>(type);
        if (mapped) {
            // QUERYBUF supplies the length and the offset that mmap needs to reach this buffer.
            call(fd, VIDIOC_QUERYBUF, b);
            s.memory.push_back(static_cast<const uint8_t*>(
                mmap(nullptr, b.length, PROT_READ, MAP_SHARED, fd, b.m.offset)));
        }
        call(fd, VIDIOC_QBUF, b);
    }
    s.streamon = call(fd, VIDIOC_STREAMON, type);
    return s;
}

// The mean luma of the next frames, one number a frame, through mmap.
std::vector<double> frame_means(int fd, int frames)
{
    // Two buffers let the driver fill one while the other is being read.
    const std::vector<const uint8_t*> memory = start_stream(fd, 2, true).memory;
    std::vector<double> means;
    for (int n = 0; n < frames; ++n) {
        v4l2_buffer b = buffer_of(0);
        // A stalled stream ends the loop early, so the result can be shorter than `frames`, or
        // empty; callers check for that.
        if (!wait_and_dequeue(fd, b)) break;
        double sum = 0;
        // Steps over every second byte, where a packed YUYV frame keeps its luma. Bytes 10, 128,
        // 20, 128 sum to 30 over 4 / 2 = 2 samples, a mean of 15.
        for (uint32_t i = 0; i < b.bytesused; i += 2) sum += memory[b.index][i];
        means.push_back(sum / (b.bytesused / 2));
        // Requeued only after the bytes have been summed, as the driver may overwrite a queued
        // buffer at any time.
        call(fd, VIDIOC_QBUF, b);
    }
    // Stops the stream and then gives the buffers back, in that order, so that the same descriptor
    // can start afresh: the exposure probe calls this function three times and changes controls in
    // between.
    call(fd, VIDIOC_STREAMOFF, stream_type);
    v4l2_requestbuffers none = request_of(0);
    call(fd, VIDIOC_REQBUFS, none);
    return means;
}

// The node's current format set again, as a program that takes it does:
// S_FMT's errno name.
const char* set_current_format(int fd)
{
    // G_FMT fills f with what the node already uses, so S_FMT asks for no change. Its result
    // therefore tells whether this file may set the format at all, not whether the format suits
    // the driver.
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    call(fd, VIDIOC_G_FMT, f);
    return call(fd, VIDIOC_S_FMT, f);
}

bool set_control(int fd, uint32_t id, int value)
{
    v4l2_control c{id, value};
    return ioctl(fd, VIDIOC_S_CTRL, &c) == 0;
}

// One frame's statistics, from its YUYV bytes: the mean luma and chroma,
// and each of eight upright bands' luma mean and spatial variance.
void print_frame(const uint8_t* yuyv, double t_ms)
{
    constexpr int kWidth = 640, kHeight = 480, kBands = 8, kBandWidth = kWidth / kBands;
    double y = 0, u = 0, v = 0;
    double band_sum[kBands] = {}, band_squares[kBands] = {};
    for (int row = 0; row < kHeight; ++row) {
        const uint8_t* p = yuyv + row * kWidth * 2;
        for (int x = 0; x < kWidth; ++x) {
            y += p[2 * x];
            (x % 2 ? v : u) += p[2 * x + 1];
            // A band's edges and the frame's top and bottom are left out.
            const int band = x / kBandWidth, in_band = x % kBandWidth;
            if (row < 40 || row >= kHeight - 40 || in_band < 8 || in_band >= kBandWidth - 8)
                continue;
            band_sum[band] += p[2 * x];
            band_squares[band] += double(p[2 * x]) * p[2 * x];
        }
    }
    const double pixels = double(kWidth) * kHeight;
    const double band_pixels = double(kHeight - 80) * (kBandWidth - 16);
    std::string bands;
    for (int b = 0; b < kBands; ++b) {
        const double mean = band_sum[b] / band_pixels;
        char one[48];
        std::snprintf(one, sizeof one, "%s%.3f:%.4f", b ? "," : "", mean,
                      band_squares[b] / band_pixels - mean * mean);
        bands += one;
    }
    std::printf("frame t_ms=%.2f y=%.3f u=%.3f v=%.3f bands=%s\n", t_ms, y / pixels, 2 * u / pixels,
                2 * v / pixels, bands.c_str());
}

// Does nothing, but has to exist: SIGALRM's default action would end the process, and an ignored
// signal would not interrupt a blocked call.
void on_alarm(int) {}

// An alarm in `ms`, its handler installed with or without SA_RESTART.
void alarm_in(int ms, bool restart)
{
    // The word struct is needed because sigaction is also the name of the function called below.
    struct sigaction action {};
    action.sa_handler = on_alarm;
    // Without SA_RESTART a blocked call returns EINTR once the handler has run; with it the kernel
    // may resume the call and the signal goes unseen.
    action.sa_flags = restart ? SA_RESTART : 0;
    sigaction(SIGALRM, &action, nullptr);
    itimerval timer{};
    // tv_usec must stay below 1000000, so ms must be under 1000; 200 gives 200000. The interval
    // stays zero, so the alarm fires once.
    timer.it_value.tv_usec = ms * 1000;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

using Probe = std::function<int(int fd, char** args)>;

const std::map<std::string, Probe> kProbes = {
    {"querycap",
     [](int fd, char**) {
         v4l2_capability cap{};
         print("querycap", call(fd, VIDIOC_QUERYCAP, cap));
         print("driver", reinterpret_cast<const char*>(cap.driver));
         print("card", reinterpret_cast<const char*>(cap.card));
         print_hex("capabilities", cap.capabilities);
         print_hex("device_caps", cap.device_caps);
         return 0;
     }},
    {"video-format",
     [](int fd, char**) {
         v4l2_format f{};
         f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
         print("g_fmt", call(fd, VIDIOC_G_FMT, f));
         v4l2_format s{};
         s.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
         s.fmt.pix.width = 1920;
         s.fmt.pix.height = 1080;
         s.fmt.pix.pixelformat = V4L2_PIX_FMT_MJPEG;
         print("s_fmt", call(fd, VIDIOC_S_FMT, s));
         // S_FMT writes the format it settled on back into s, so this shows any adjustment to the
         // 1920x1080 MJPEG request. The width starts at 1920, so only a driver that zeroes it
         // suppresses the line.
         if (s.fmt.pix.width)
             print("format", std::to_string(s.fmt.pix.width) + "x"
                                 + std::to_string(s.fmt.pix.height) + " "
                                 + fourcc(s.fmt.pix.pixelformat));
         // The index stays 0, which asks for the first format in the node's list.
         v4l2_fmtdesc d{};
         d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
         print("enum_fmt", call(fd, VIDIOC_ENUM_FMT, d));
         return 0;
     }},
    {"reqbufs",
     [](int fd, char** args) {
         v4l2_requestbuffers r = request_of(static_cast<uint32_t>(std::atoi(args[0])));
         print("reqbufs", call(fd, VIDIOC_REQBUFS, r));
         // Read after the call, so it shows the driver's adjustment of the requested number.
         print("count", r.count);
         return 0;
     }},
    {"dqbuf-empty",
     [](int fd, char**) {
         // Streaming with no buffer queued: nothing is ever captured.
         v4l2_requestbuffers r = request_of(2);
         call(fd, VIDIOC_REQBUFS, r);
         print("streamon", call(fd, VIDIOC_STREAMON, stream_type));
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
         v4l2_buffer b = buffer_of(0);
         // The descriptor is non-blocking, so an empty queue answers at once instead of hanging
         // the probe.
         print("dqbuf", call(fd, VIDIOC_DQBUF, b));
         pollfd p{fd, POLLIN, 0};
         print("readable", static_cast<unsigned long>(poll(&p, 1, 0)));
         return 0;
     }},
    {"drops",
     [](int fd, char**) {
         // One buffer, left unqueued for a while: the frames meanwhile are dropped.
         start_stream(fd, 1);
         // Both name buffer 0, the only one requested: `first` keeps the details of the first
         // frame while `second` is used to queue the buffer again and then receive the next frame.
         v4l2_buffer first = buffer_of(0), second = buffer_of(0);
         if (!wait_and_dequeue(fd, first)) return 1;
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         call(fd, VIDIOC_QBUF, second);
         if (!wait_and_dequeue(fd, second)) return 1;
         print("monotonic",
               (first.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC
                   ? "yes"
                   : "no");
         // Sequence numbers count dropped captures too, so this gap should match the one worked
         // out from the stamps below. At 30 captures a second, stamps 333.3 ms apart give 9.999 +
         // 0.5 = 10.499, cut to 10.
         print("sequence_gap", second.sequence - first.sequence);
         // The gap in captures the stamps show, to the nearest frame.
         print("frames_between_stamps",
               static_cast<unsigned long>(
                   (ms_of(second.timestamp) - ms_of(first.timestamp)) * 30 / 1000 + 0.5));
         return 0;
     }},
    {"streamoff",
     [](int fd, char**) {
         const uint32_t count = start_stream(fd, 3).request.count;
         v4l2_buffer got = buffer_of(0);
         // Taking one frame first leaves the buffers in different states, one with the program and
         // the others with the driver, before the stream is stopped.
         if (!wait_and_dequeue(fd, got)) return 1;
         print("streamoff", call(fd, VIDIOC_STREAMOFF, stream_type));
         // STREAMOFF takes every buffer off the driver's queues, so a buffer still flagged as
         // queued or done would show here as a count above zero.
         unsigned long held_by_driver = 0;
         for (uint32_t i = 0; i < count; ++i) {
             v4l2_buffer b = buffer_of(i);
             call(fd, VIDIOC_QUERYBUF, b);
             if (b.flags & (V4L2_BUF_FLAG_QUEUED | V4L2_BUF_FLAG_DONE)) ++held_by_driver;
         }
         print("held_by_driver", held_by_driver);
         // Picks a buffer other than the dequeued one: index 0 leads to 1, any other to 0. That
         // buffer was still with the driver when the stream stopped, so queueing it shows whether
         // it really came back.
         v4l2_buffer again = buffer_of(got.index == 0 ? 1 : 0);
         print("requeue", call(fd, VIDIOC_QBUF, again));
         return 0;
     }},
    {"set-control",
     [](int fd, char** args) {
         v4l2_queryctrl q{};
         // Base 0 accepts a control id in decimal or as 0x hexadecimal.
         q.id = static_cast<uint32_t>(std::strtoul(args[0], nullptr, 0));
         call(fd, VIDIOC_QUERYCTRL, q);
         print("name", reinterpret_cast<const char*>(q.name));
         v4l2_control c{q.id, std::atoi(args[1])};
         print("s_ctrl", call(fd, VIDIOC_S_CTRL, c));
         // Reads the control in a separate call, so the printed value is what the node now holds
         // rather than what was asked for, even if the set was refused.
         v4l2_control back{q.id, 0};
         print("g_ctrl", call(fd, VIDIOC_G_CTRL, back));
         print("value", std::to_string(back.value));
         return 0;
     }},
    {"exposure",
     [](int fd, char**) {
         // Auto exposure hunts; manual exposure holds, and twice the time is brighter.
         const std::vector<double> hunting = frame_means(fd, 60);
         // Manual mode has to come first, because an exposure time is refused while auto exposure
         // is on.
         set_control(fd, V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL);
         set_control(fd, V4L2_CID_EXPOSURE_ABSOLUTE, 100);
         const std::vector<double> held = frame_means(fd, 30);
         set_control(fd, V4L2_CID_EXPOSURE_ABSOLUTE, 200);
         const std::vector<double> longer = frame_means(fd, 3);
         // The gap between the darkest and brightest frame mean. No frames gives -1, which passes
         // neither the > 0.5 test nor the == 0 test, so a failed capture prints "no" for both.
         const auto spread = [](const std::vector<double>& v) {
             double lo = 1e9, hi = -1e9;
             for (double m : v) lo = std::min(lo, m), hi = std::max(hi, m);
             return v.empty() ? -1.0 : hi - lo;
         };
         print("auto_drifts", spread(hunting) > 0.5 ? "yes" : "no");
         // An exact comparison: a single differing frame mean turns the answer to "no".
         print("manual_holds", spread(held) == 0 ? "yes" : "no");
         print("longer_is_brighter",
               !held.empty() && !longer.empty() && longer.back() > held.back() * 1.2 ? "yes"
                                                                                     : "no");
         return 0;
     }},
    {"brightness",
     [](int fd, char**) {
         // What the controls are left at: does the picture's brightness hold?
         const std::vector<double> means = frame_means(fd, 30);
         // With no frames both iterators equal end() and must not be dereferenced; the empty()
         // test below is evaluated first and guards that.
         const auto [lo, hi] = std::minmax_element(means.begin(), means.end());
         print("brightness_holds", !means.empty() && *hi - *lo == 0 ? "yes" : "no");
         return 0;
     }},
    {"ext-controls",
     [](int fd, char**) {
         // Auto exposure off and an exposure time in one request: the
         // request's own master value makes the time settable.
         v4l2_ext_control set[2] = {};
         set[0].id = V4L2_CID_EXPOSURE_AUTO;
         set[0].value = V4L2_EXPOSURE_MANUAL;
         set[1].id = V4L2_CID_EXPOSURE_ABSOLUTE;
         set[1].value = 250;
         v4l2_ext_controls request{};
         request.which = V4L2_CTRL_WHICH_CUR_VAL;
         request.count = 2;
         request.controls = set;
         print("s_ext_ctrls", call(fd, VIDIOC_S_EXT_CTRLS, request));
         // A fresh zeroed array, so the values printed come from the driver's reply and not from
         // the request just sent.
         v4l2_ext_control got[2] = {};
         got[0].id = V4L2_CID_EXPOSURE_AUTO;
         got[1].id = V4L2_CID_EXPOSURE_ABSOLUTE;
         request.controls = got;
         print("g_ext_ctrls", call(fd, VIDIOC_G_EXT_CTRLS, request));
         print("values", std::to_string(got[0].value) + " " + std::to_string(got[1].value));
         v4l2_querymenu manual{};
         manual.id = V4L2_CID_EXPOSURE_AUTO;
         manual.index = V4L2_EXPOSURE_MANUAL;
         print("menu_1", call(fd, VIDIOC_QUERYMENU, manual));
         print("menu_1_name", reinterpret_cast<const char*>(manual.name));
         // Asks about a second menu item by its own index. A menu may have gaps, which QUERYMENU
         // answers with an error, so this shows whether the mode is offered.
         v4l2_querymenu shutter{};
         shutter.id = V4L2_CID_EXPOSURE_AUTO;
         shutter.index = V4L2_EXPOSURE_SHUTTER_PRIORITY;
         print("menu_2", call(fd, VIDIOC_QUERYMENU, shutter));
         return 0;
     }},
    {"hold",
     [](int fd, char**) -> int {
         // Streams until killed: another program using the camera.
         const Stream s = start_stream(fd, 2);
         print("reqbufs", s.reqbufs);
         print("streaming", s.streamon);
         // The loop below never returns, and stdout into a pipe is fully buffered, so without this
         // flush a waiting reader would never see the lines above.
         std::fflush(stdout);
         for (;;) {
             v4l2_buffer b = buffer_of(0);
             // A timeout or error just leads to another try; a filled buffer goes straight back,
             // so the stream keeps running.
             if (wait_and_dequeue(fd, b)) call(fd, VIDIOC_QBUF, b);
         }
     }},
    {"take",
     [](int fd, char**) {
         // What a second program gets while another holds the camera.
         print("s_fmt", set_current_format(fd));
         // Carries on whatever S_FMT answered, so each of the three steps reports its own result.
         v4l2_requestbuffers r = request_of(2);
         print("reqbufs", call(fd, VIDIOC_REQBUFS, r));
         print("streamon", call(fd, VIDIOC_STREAMON, stream_type));
         return 0;
     }},
    {"fork-close",
     [](int fd, char** args) {
         // A forked child that closes the inherited node (as daemons close
         // every descriptor) leaves its parent's hold on the camera.
         v4l2_requestbuffers r = request_of(2);
         print("reqbufs", call(fd, VIDIOC_REQBUFS, r));
         // The command run below writes to the same stdout, so this process's line has to go out
         // first to stay ahead of it.
         std::fflush(stdout);
         const pid_t child = fork();
         if (child == 0) {
             // _exit skips the exit handlers and stdio buffers copied from the parent, so closing
             // the descriptor is the only thing the child does to the camera.
             close(fd);
             _exit(0);
         }
         // Makes sure the child's close has happened before the second program tries the camera.
         waitpid(child, nullptr, 0);
         // Runs this program again as the "take" probe on the node named in args[0]. sed puts
         // other_ before each line, so its keys do not collide with the ones printed here. The
         // pipeline's status is that of sed, so the other_ lines tell how the attempt went.
         const std::string take = self + " take " + args[0] + " | sed 's/^/other_/'";
         return std::system(take.c_str()) == 0 ? 0 : 1;
     }},
    {"await-event",
     [](int fd, char**) {
         // Listens for brightness changes, which another program makes.
         v4l2_event_subscription sub{};
         sub.type = V4L2_EVENT_CTRL;
         sub.id = V4L2_CID_BRIGHTNESS;
         print("subscribe", call(fd, VIDIOC_SUBSCRIBE_EVENT, sub));
         // Lets whoever reads the output know that the subscription is in place, so that a
         // brightness change made from then on is not missed.
         std::fflush(stdout);
         pollfd pri{fd, POLLPRI, 0};
         print("told", poll(&pri, 1, 10000) == 1 && (pri.revents & POLLPRI) ? "yes" : "no");
         v4l2_event event{};
         // On the non-blocking descriptor this returns an error rather than waiting when no event
         // came; the zeroed event then leaves value and changes at 0 unless the driver writes
         // them.
         print("dqevent", call(fd, VIDIOC_DQEVENT, event));
         print("event_value", std::to_string(event.u.ctrl.value));
         print("event_changes", static_cast<unsigned long>(event.u.ctrl.changes));
         return 0;
     }},
    {"priority",
     [](int fd, char** args) {
         // The core's priorities: a file at RECORD keeps another from setting.
         uint32_t p = 0;
         print("g_priority", call(fd, VIDIOC_G_PRIORITY, p));
         print("default", static_cast<unsigned long>(p));
         uint32_t record = V4L2_PRIORITY_RECORD;
         print("s_priority", call(fd, VIDIOC_S_PRIORITY, record));
         const int other = open(args[0], O_RDWR | O_NONBLOCK);
         call(other, VIDIOC_G_PRIORITY, p);
         print("seen_by_other", static_cast<unsigned long>(p));
         print("other_s_fmt", set_current_format(other));
         close(other);
         // The core takes three priorities only.
         for (const uint32_t asked : {uint32_t{V4L2_PRIORITY_UNSET}, uint32_t{4}}) {
             uint32_t wrong = asked;
             const std::string key = "s_priority_" + std::to_string(asked);
             print(key.c_str(), call(fd, VIDIOC_S_PRIORITY, wrong));
         }
         return 0;
     }},
    {"unplug",
     [](int fd, char** args) {
         // Under --unplug-after: blocking reads until the camera goes, then
         // what its open file and its path say.
         fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
         start_stream(fd, 2);
         unsigned long frames = 0;
         v4l2_buffer b = buffer_of(0);
         while (ioctl(fd, VIDIOC_DQBUF, &b) == 0) {
             ++frames;
             call(fd, VIDIOC_QBUF, b);
             b = buffer_of(0);
         }
         print("dqbuf", error_name(errno));
         print("frames", frames);
         v4l2_buffer again = buffer_of(0);
         print("qbuf", call(fd, VIDIOC_QBUF, again));
         print("streamon", call(fd, VIDIOC_STREAMON, stream_type));
         v4l2_capability cap{};
         print("querycap", call(fd, VIDIOC_QUERYCAP, cap));
         pollfd p{fd, POLLIN, 0};
         print("ready", static_cast<unsigned long>(poll(&p, 1, 1000)));
         print("pollerr", p.revents & POLLERR ? "yes" : "no");
         print("pollhup", p.revents & POLLHUP ? "yes" : "no");
         print("pollin", p.revents & POLLIN ? "yes" : "no");
         const int ep = epoll_create1(EPOLL_CLOEXEC);
         epoll_event watch{};
         watch.events = EPOLLIN;
         epoll_ctl(ep, EPOLL_CTL_ADD, fd, &watch);
         epoll_event got{};
         print("epoll_ready", static_cast<unsigned long>(epoll_wait(ep, &got, 1, 1000)));
         print("epollhup", got.events & EPOLLHUP ? "yes" : "no");
         close(ep);
         const int other = open(args[0], O_RDWR | O_NONBLOCK);
         print("open", error_name(other < 0 ? errno : 0));
         struct stat st;
         print("stat", error_name(stat(args[0], &st) == 0 ? 0 : errno));
         print("cameras", static_cast<unsigned long>(video_capture_nodes().size()));
         return 0;
     }},
    {"second-handle",
     [](int fd, char** args) {
         // Another file of the same program, while the first streams.
         const Stream s = start_stream(fd, 2);
         print("streaming", s.streamon);
         const int other = open(args[0], O_RDWR | O_NONBLOCK);
         print("other_s_fmt", set_current_format(other));
         v4l2_requestbuffers r = request_of(2);
         print("other_reqbufs", call(other, VIDIOC_REQBUFS, r));
         print("other_streamon", call(other, VIDIOC_STREAMON, stream_type));
         v4l2_buffer b = buffer_of(0);
         print("other_qbuf", call(other, VIDIOC_QBUF, b));
         close(other);
         return 0;
     }},
    {"give-back",
     [](int fd, char** args) {
         // Buffers taken and given back: the camera is free for another file.
         v4l2_requestbuffers r = request_of(2);
         call(fd, VIDIOC_REQBUFS, r);
         v4l2_requestbuffers none = request_of(0);
         print("reqbufs_0", call(fd, VIDIOC_REQBUFS, none));
         // Asked with no buffers left, before the other file takes the camera, so the answer
         // concerns this file's own state.
         print("streamon_after", call(fd, VIDIOC_STREAMON, stream_type));
         const int other = open(args[0], O_RDWR | O_NONBLOCK);
         print("other_s_fmt", set_current_format(other));
         v4l2_requestbuffers again = request_of(2);
         print("other_reqbufs", call(other, VIDIOC_REQBUFS, again));
         close(other);
         return 0;
     }},
    {"interrupted-dqbuf",
     [](int fd, char**) {
         // A blocking DQBUF with nothing queued waits for ever, but for a signal.
         fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
         // With O_NONBLOCK cleared above, the DQBUF below really waits. Buffers are requested but
         // none is queued, so no frame can end the wait.
         v4l2_requestbuffers r = request_of(2);
         call(fd, VIDIOC_REQBUFS, r);
         call(fd, VIDIOC_STREAMON, stream_type);
         // Armed last, just before the blocking call, and without SA_RESTART, so that the signal
         // ends the DQBUF with EINTR after about 200 ms.
         alarm_in(200, false);
         v4l2_buffer b = buffer_of(0);
         print("dqbuf", call(fd, VIDIOC_DQBUF, b));
         return 0;
     }},
    {"poll-idle",
     [](int fd, char**) {
         // Nothing has been requested or streamed yet. poll reports POLLERR even though only
         // POLLIN is asked for, so a ready count of 1 does not mean that a frame is waiting; the
         // two lines below tell the cases apart.
         pollfd p{fd, POLLIN, 0};
         print("ready", static_cast<unsigned long>(poll(&p, 1, 1000)));
         print("pollerr", p.revents & POLLERR ? "yes" : "no");
         print("pollin", p.revents & POLLIN ? "yes" : "no");
         // epoll says the same; a control event is POLLPRI to each.
         const int ep = epoll_create1(EPOLL_CLOEXEC);
         epoll_event watch{};
         watch.events = EPOLLIN | EPOLLPRI;
         epoll_ctl(ep, EPOLL_CTL_ADD, fd, &watch);
         epoll_event got{};
         print("epoll_ready", static_cast<unsigned long>(epoll_wait(ep, &got, 1, 1000)));
         print("epollerr", got.events & EPOLLERR ? "yes" : "no");
         v4l2_event_subscription sub{};
         sub.type = V4L2_EVENT_CTRL;
         sub.id = V4L2_CID_BRIGHTNESS;
         // Queues an event with the control's current value right away, so no other program has to
         // change the brightness.
         sub.flags = V4L2_EVENT_SUB_FL_SEND_INITIAL;
         print("subscribe", call(fd, VIDIOC_SUBSCRIBE_EVENT, sub));
         pollfd pri{fd, POLLPRI, 0};
         poll(&pri, 1, 1000);
         print("pollpri", pri.revents & POLLPRI ? "yes" : "no");
         // Cleared because a timed-out epoll_wait leaves it untouched, and the flags of the
         // earlier wait would be read again.
         got = {};
         epoll_wait(ep, &got, 1, 1000);
         print("epollpri", got.events & EPOLLPRI ? "yes" : "no");
         v4l2_event event{};
         // Taken only after both poll and epoll have looked, since removing the event would also
         // end the priority condition they report.
         print("dqevent", call(fd, VIDIOC_DQEVENT, event));
         print("event_value", std::to_string(event.u.ctrl.value));
         close(ep);
         return 0;
     }},
    {"fill-order",
     [](int fd, char**) {
         // Buffers queued 0, 1, 2 come back filled in that order, in consecutive captures.
         start_stream(fd, 3);
         std::string order;
         unsigned long consecutive = 0;
         uint32_t last = 0;
         // 31 frames make 30 steps from one to the next, so a stream without drops gives
         // consecutive=30.
         for (int n = 0; n < 31; ++n) {
             v4l2_buffer b = buffer_of(0);
             if (!wait_and_dequeue(fd, b)) return 1;
             // Only the first three frames show the original queueing order, "012" when it is
             // kept; later ones follow the order of requeueing.
             if (n < 3) order += std::to_string(b.index);
             if (n > 0 && b.sequence == last + 1) ++consecutive;
             last = b.sequence;
             call(fd, VIDIOC_QBUF, b);
         }
         print("order", order);
         // Of the 30 steps between captures, how many took the next one.
         print("consecutive", consecutive);
         return 0;
     }},
    {"try-controls",
     [](int fd, char**) {
         // With auto exposure on: a try of an exposure time is checked, not
         // applied; a set of one is refused.
         v4l2_ext_control one{};
         one.id = V4L2_CID_EXPOSURE_ABSOLUTE;
         one.value = 300;
         v4l2_ext_controls request{};
         request.which = V4L2_CTRL_WHICH_CUR_VAL;
         request.count = 1;
         request.controls = &one;
         print("try_ext_ctrls", call(fd, VIDIOC_TRY_EXT_CTRLS, request));
         // Read back with a plain G_CTRL: if the try had been applied, this would show 300.
         v4l2_control back{V4L2_CID_EXPOSURE_ABSOLUTE, 0};
         call(fd, VIDIOC_G_CTRL, back);
         print("after_try", std::to_string(back.value));
         // Set again because the driver may write to the control's value during the try.
         one.value = 300;
         print("s_ext_ctrls", call(fd, VIDIOC_S_EXT_CTRLS, request));
         request.which = V4L2_CTRL_WHICH_REQUEST_VAL;
         print("g_ext_ctrls_request", call(fd, VIDIOC_G_EXT_CTRLS, request));
         return 0;
     }},
    {"copies",
     [](int fd, char** args) {
         // A dup'd descriptor and a stdio stream reach the same node.
         const int copy = dup(fd);
         v4l2_capability cap{};
         print("dup_querycap", call(copy, VIDIOC_QUERYCAP, cap));
         // Closes only the duplicate; fd stays open and is used again by the null-argument calls
         // below.
         close(copy);
         std::FILE* stream = std::fopen(args[0], "r");
         v4l2_capability cap2{};
         print("fopen_querycap",
               stream ? call(fileno(stream), VIDIOC_QUERYCAP, cap2) : "no stream");
         if (stream) std::fclose(stream);
         // NULL arguments, as the core answers them: a request the driver
         // lacks is ENOTTY unless its argument had to be read first.
         const auto null_arg = [fd](unsigned long request) {
             // call() always passes the address of a real argument, so a null one needs its own
             // ioctl.
             return error_name(ioctl(fd, request, nullptr) == 0 ? 0 : errno);
         };
         print("null_unknown", null_arg(_IOC(_IOC_NONE, 'V', 0xff, 0)));
         print("null_log_status", null_arg(VIDIOC_LOG_STATUS));
         // G_STD only carries data out and S_STD carries data in, so the pair shows both sides of
         // the rule above: for S_STD the null pointer has to be read before the driver is asked.
         print("null_g_std", null_arg(VIDIOC_G_STD));
         print("null_s_std", null_arg(VIDIOC_S_STD));
         print("null_querycap", null_arg(VIDIOC_QUERYCAP));
         return 0;
     }},
    {"metadata",
     [](int fd, char**) {
         // Two buffers of the metadata node: one struct uvc_meta_buf each.
         const Stream s = start_stream(fd, 2, true, V4L2_BUF_TYPE_META_CAPTURE);
         print("reqbufs", s.reqbufs);
         print("streamon", s.streamon);
         const std::vector<const uint8_t*>& memory = s.memory;
         std::string flags, sizes;
         bool stamped = true;
         for (int n = 0; n < 2; ++n) {
             v4l2_buffer b = buffer_of(0);
             b.type = V4L2_BUF_TYPE_META_CAPTURE;
             if (!wait_and_dequeue(fd, b)) return 1;
             // Layout of struct uvc_meta_buf: the host time in nanoseconds fills bytes 0 to 7, a
             // 16-bit frame number bytes 8 and 9, then byte 10 is the header length and byte 11
             // its flags.
             const uint8_t* m = memory[b.index];
             uint64_t ns;
             std::memcpy(&ns, m, sizeof ns);
             // The header's host time is the buffer's capture time, to the millisecond.
             const double stamp_ns = b.timestamp.tv_sec * 1e9 + b.timestamp.tv_usec * 1e3;
             // Both times are in nanoseconds, so 1e6 is one millisecond. One frame out of
             // tolerance keeps the result false for good.
             stamped = stamped && std::abs(static_cast<double>(ns) - stamp_ns) < 1e6;
             sizes += (n ? " " : "") + std::to_string(b.bytesused) + "/" + std::to_string(m[10]);
             char hex[8];
             // Bit 0 is the frame id, which is printed on its own below, so it is masked off here
             // to keep the flags comparable between frames: 0x8d prints as 8c.
             std::snprintf(hex, sizeof hex, "%s%02x", n ? " " : "", m[11] & 0xfe);
             flags += hex;
             if (n == 0)
                 print("fid_first", m[11] & 1);
             else
                 print("fid_second", m[11] & 1);
             call(fd, VIDIOC_QBUF, b);
         }
         // bytesused / the header's bLength; bmHeaderInfo without the frame id.
         print("sizes", sizes);
         print("header_flags", flags);
         print("stamped", stamped ? "yes" : "no");
         return 0;
     }},
    {"frames",
     [](int fd, char** args) {
         // The controls given as ID=VALUE set, then SECONDS of the stream's
         // own time in 640 x 480 YUYV frames, one line each.
         const double seconds = std::atof(args[0]);
         for (char** a = args + 1; *a; ++a) {
             const char* eq = std::strchr(*a, '=');
             if (!eq
                 || !set_control(fd, static_cast<uint32_t>(std::strtoul(*a, nullptr, 0)),
                                 std::atoi(eq + 1)))
                 return 1;
         }
         const std::vector<const uint8_t*> memory = start_stream(fd, 4, true).memory;
         double first_ms = -1;
         for (;;) {
             v4l2_buffer b = buffer_of(0);
             if (!wait_and_dequeue(fd, b)) return 1;
             if (first_ms < 0) first_ms = ms_of(b.timestamp);
             const double t_ms = ms_of(b.timestamp) - first_ms;
             if (t_ms > seconds * 1000) break;
             print_frame(memory[b.index], t_ms);
             call(fd, VIDIOC_QBUF, b);
         }
         return 0;
     }},
    {"loops",
     [](int fd, char**) {
         // The automatic loops' switches: auto_exposure's menu item and
         // white_balance_automatic, as v4l2-ctl reads them.
         v4l2_control exposure{V4L2_CID_EXPOSURE_AUTO, 0};
         v4l2_control balance{V4L2_CID_AUTO_WHITE_BALANCE, 0};
         const bool read =
             ioctl(fd, VIDIOC_G_CTRL, &exposure) == 0 && ioctl(fd, VIDIOC_G_CTRL, &balance) == 0;
         print("loops", read ? std::to_string(exposure.value) + " " + std::to_string(balance.value)
                             : std::string(error_name(errno)));
         return 0;
     }},
    {"get-control",
     [](int fd, char** args) {
         v4l2_control c{static_cast<uint32_t>(std::strtoul(args[0], nullptr, 0)), 0};
         print("g_ctrl", call(fd, VIDIOC_G_CTRL, c));
         print("value", std::to_string(c.value));
         return 0;
     }},
};

}  // namespace

int main(int argc, char** argv)
{
    // Handled before the argument check because it takes no node and opens nothing.
    if (argc >= 2 && std::string(argv[1]) == "cameras") {
        std::string nodes;
        for (const std::string& node : video_capture_nodes())
            nodes += (nodes.empty() ? "" : " ") + node;
        print("cameras", nodes);
        print("camera_1", camera_node(1));
        return 0;
    }
    // The count is tested first, so argv[1] is looked up only when it exists, and the at() below
    // cannot miss.
    if (argc < 3 || !kProbes.count(argv[1])) {
        std::fprintf(stderr, "usage: %s cameras | PROBE NODE [ARGS...]\n", argv[0]);
        return 2;
    }
    // Non-blocking, so a probe gets EAGAIN instead of hanging; those that want a frame wait with
    // poll, and interrupted-dqbuf clears the flag for itself.
    const int fd = open(argv[2], O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        std::perror(argv[2]);
        return 1;
    }
    // Set before the probe runs, because fork-close builds its command from it.
    self = argv[0];
    // Exit status 2 means wrong usage and 1 a node that would not open; otherwise it is the
    // probe's own result, where 0 means the questions were asked, not that the answers were "ok".
    const int status = kProbes.at(argv[1])(fd, argv + 3);
    close(fd);
    return status;
}
