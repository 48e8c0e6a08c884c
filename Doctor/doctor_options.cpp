#include "doctor_options.h"

#include <cstring>
#include <functional>

namespace {

struct Option {
    const char* name;
    const char* value;  // null for a flag
    const char* help;
    std::function<void(DoctorOptions&, const char*)> set;
};

const Option kOptions[] = {
    {"--board", "PATH", "check this port instead of /dev/ttyACM0",
     [](DoctorOptions& o, const char* v) { o.board = v; }},
    {"--help", nullptr, "this text", [](DoctorOptions& o, const char*) { o.help = true; }},
};

}  // namespace

void print_doctor_usage(std::FILE* to, const char* program)
{
    std::fprintf(to,
                 "usage: %s [--board PATH]\n"
                 "Run from the run folder. Checks what Orvisto needs: the display, the run\n"
                 "folder, the cameras, the board's port and the udev rule; one line each,\n"
                 "ok, problem (with what to do) or note. Exits 1 when a line is a problem.\n",
                 program);
    for (const Option& o : kOptions) {
        const std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        std::fprintf(to, "  %-14s %s\n", left.c_str(), o.help);
    }
}

bool parse_doctor_options(int argc, char** argv, DoctorOptions& options)
{
    const char* program = argc > 0 ? argv[0] : "orvisto-doctor";
    for (int i = 1; i < argc; ++i) {
        const Option* found = nullptr;
        for (const Option& o : kOptions)
            if (std::strcmp(argv[i], o.name) == 0) found = &o;
        if (found == nullptr || (found->value && i + 1 >= argc)) {
            print_doctor_usage(stderr, program);
            return false;
        }
        found->set(options, found->value ? argv[++i] : nullptr);
    }
    return true;
}
