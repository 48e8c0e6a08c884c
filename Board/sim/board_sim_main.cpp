// orvisto-board-sim: the board's firmware on a simulated ATmega328P, its
// serial port a pseudo-terminal that the tracker can be pointed at.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "Board/sim/board_link.h"
#include "Board/sim/mcu_board.h"
#include "Board/sim/mcu_settings.h"
#include "Common/option_table.h"

namespace {

// What the command line decides. A field that no option touches keeps what main or its own
// constructor gave it.
struct Options {
    std::string firmware;
    std::string link;  // empty: no symlink
    McuBoardSettings board;
};

// The options so far.
struct Line {
    // Holds a reference, so the handlers below write straight into main's Options.
    Options& options;
};

// One entry serves both the parsing and the help text, so the two cannot drift apart. A nullptr in
// second place marks an option without a value. A handler that refuses its value returns false and
// leaves the reason in its last argument.
const option_table::Table<Line> kOptions = {
    {"--link", "PATH",
     "also make PATH a symbolic link to that terminal; a link\n"
     "that an earlier run left is replaced, anything else there\n"
     "stops the run",
     [](Line& l, const char* v, std::string&) {
         l.options.link = v;
         return true;
     }},
    {"--firmware", "ELF", "default: board/orvisto-board.elf beside this program",
     [](Line& l, const char* v, std::string&) {
         l.options.firmware = v;
         return true;
     }},
    {"--boot-wait", "MS",
     "the bootloader's wait after a reset, 0 to " + std::to_string(kMaxBootWaitMs) + " ms\n"
         + "(default: " + std::to_string(std::lround(Mcu::kBootWaitUs / 1000)) + ")",
     [](Line& l, const char* v, std::string& message) {
         if (parse_boot_wait_ms(v, l.options.board.boot_wait_ms)) return true;
         message = "--boot-wait needs a whole number of milliseconds from 0 to "
                   + std::to_string(kMaxBootWaitMs);
         return false;
     }},
    {"--without-udev-rule", nullptr,
     "the port stays as the kernel makes it, HUPCL on, as\n"
     "on a machine without the rule",
     [](Line& l, const char*, std::string&) {
         // An empty rule is how the board's settings say that there is none.
         l.options.board.udev_rule.clear();
         return true;
     }},
    {"--help", nullptr, "this text", [](Line&, const char*, std::string&) { return true; }, true},
};

std::string usage(const char* program)
{
    // The synopsis is written by hand, unlike the option lines at the end: a new entry in kOptions
    // has to be added here too.
    return std::string("usage: ") + program
           + " [--link PATH] [--firmware ELF] [--boot-wait MS] [--without-udev-rule]\n"
             "  Runs the motor board's firmware on a simulated ATmega328P and prints the\n"
             "  pseudo-terminal that stands for its serial port, then the servo pulse\n"
             "  widths each time they change, until SIGINT or SIGTERM.\n"
             "  As an Uno does, the board resets when DTR rises on its port: at the first\n"
             "  open, and at every open after a close with HUPCL set. Its bootloader then\n"
             "  takes the bytes that come before the firmware starts. When it starts, the\n"
             "  port gets what the udev rule board/99-orvisto-board.rules runs, as a real\n"
             "  port does when the board is plugged in.\n"
           + option_table::usage_lines(kOptions, 19);
}

void print(const ServoPulses& p)
{
    std::printf("pan %.1f us, tilt %.1f us, periods %.1f us, %.1f us\n", p.pan_us, p.tilt_us,
                p.pan_period_us, p.tilt_period_us);
    // Into a pipe or a file, stdout is buffered in blocks, and a reader would see the widths late.
    // This also pushes out the "board on" line that main prints first.
    std::fflush(stdout);
}

// Waits for SIGINT or SIGTERM (status 0), or for the firmware to fail (1).
int serve(const McuBoard& board, const sigset_t& stop)
{
    // The signals in stop must be blocked already, or they would take their default action instead
    // of making this descriptor readable.
    const int signals = signalfd(-1, &stop, SFD_CLOEXEC);
    for (;;) {
        pollfd fd{signals, POLLIN, 0};
        // The signal is not read, only noticed: it stays pending and blocked while the run ends.
        // The 100 ms limit is what lets a failure of the firmware be seen without a signal.
        if (poll(&fd, 1, 100) > 0) return 0;
        if (!board.failure().empty()) {
            std::fprintf(stderr, "orvisto-board-sim: %s\n", board.failure().c_str());
            return 1;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    // Set before the parsing, so that --firmware replaces it.
    options.firmware = firmware_beside_program();
    Line line{options};
    const option_table::Parse parsed = option_table::parse(kOptions, argc, argv, line);
    if (parsed.outcome != option_table::Outcome::run)
        return option_table::answer(parsed, "orvisto-board-sim", usage(argv[0]));
    // Blocked before the board's thread starts, so that it inherits the mask
    // and the signals wait for serve(), which ends the run cleanly.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    // An exception from making the board or from serving it ends as one line on standard error and
    // status 1.
    try {
        McuBoard board(options.firmware, options.board, print);
        std::printf("board on %s\n", board.path().c_str());
        // The callback reports changes, so the widths at the start are printed here.
        print(board.pulses());
        // Declared after the board and so destroyed before it: the link goes while the terminal it
        // names is still held. It stays empty without --link.
        std::optional<BoardLink> link;
        // emplace() returns the new link, whose made() is asked at once. A failed one stays in the
        // optional, so why() can still be read.
        if (!options.link.empty() && !link.emplace(options.link, board.path()).made()) {
            std::fprintf(stderr, "orvisto-board-sim: %s\n", link->why().c_str());
            return 1;
        }
        return serve(board, stop);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvisto-board-sim: %s\n", e.what());
        return 1;
    }
}
