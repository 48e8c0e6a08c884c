#include "tune_options.h"

#include <cstdio>
#include <string>

namespace {

// A camera number is all digits, and a camera's device lies under /dev
// (/dev/video2, /dev/v4l/by-id/...); anything else names a file.
Source source_named(const std::string& text)
{
    Source s;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos
        && text.size() < 6) {
        s.index = std::stoi(text);
    } else if (text.rfind("/dev/", 0) == 0) {
        s.path = text;
    } else {
        s.kind = Source::Kind::file;
        s.path = text;
    }
    return s;
}

}  // namespace

void print_usage(std::FILE* to, const char* program)
{
    std::fprintf(to,
                 "usage: %s [--camera SOURCE | --sim] [--faces]\n"
                 "       %s --check SOURCE\n"
                 "       %s [--camera SOURCE] --lock | --unlock\n"
                 "  --camera SOURCE  a camera number (default 1, the tracker's camera; 0 is the\n"
                 "                   first that captures video), a camera's device (/dev/video2,\n"
                 "                   /dev/v4l/by-id/...), a video file or an image sequence\n"
                 "                   (\"f/%%04d.png\")\n"
                 "  --sim            the simulated mount's camera, at rest\n"
                 "  --faces          also run the face detector, in the window \"result\"\n"
                 "  --check SOURCE   no windows: in how many frames of a video file or image\n"
                 "                   sequence the tracker's band finds a target, and where\n"
                 "  --lock           no windows: let the camera's auto exposure and white balance\n"
                 "                   settle, then fix them there (they stay until it is unplugged)\n"
                 "  --unlock         no windows: turn them back to automatic\n"
                 "  --help           this text\n"
                 "Left click on the target in \"Camera\" teaches its colour, right click widens\n"
                 "the band to a further spot; a key or closing a window ends, printing the band.\n",
                 program, program, program);
}

bool parse_options(int argc, char** argv, TuneOptions& options)
{
    const char* program = argc > 0 ? argv[0] : "orvisto-tune";
    bool source_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--help") {
            options.mode = TuneOptions::Mode::help;
            return true;
        } else if (arg == "--faces") {
            options.faces = true;
        } else if ((arg == "--camera" || arg == "--check") && has_value && !source_given) {
            options.source = source_named(argv[++i]);
            if (arg == "--check") options.mode = TuneOptions::Mode::check;
            source_given = true;
        } else if (arg == "--lock" || arg == "--unlock") {
            options.mode = arg == "--lock" ? TuneOptions::Mode::lock : TuneOptions::Mode::unlock;
        } else if (arg == "--sim" && !source_given) {
            options.source.kind = Source::Kind::sim;
            source_given = true;
        } else {
            print_usage(stderr, program);
            return false;
        }
    }
    // The check reads recordings only, and opens no window to detect faces
    // in; the lock works on a camera's own controls.
    const TuneOptions::Mode mode = options.mode;
    const bool check = mode == TuneOptions::Mode::check;
    const bool lock = mode == TuneOptions::Mode::lock || mode == TuneOptions::Mode::unlock;
    if ((check && (options.faces || options.source.kind != Source::Kind::file))
        || (lock && (options.faces || options.source.kind != Source::Kind::camera))) {
        print_usage(stderr, program);
        return false;
    }
    return true;
}
