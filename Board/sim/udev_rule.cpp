/*
 * Takes the command out of a udev rule file and runs it on a device. plug_in_command() returns the
 * text between the quotes as written; run_plug_in() then fills in the device path, splits the
 * result with udev_words() and starts the program. It waits for the child to end, so its caller
 * goes on only after the command has succeeded.
 */
#include "Board/sim/udev_rule.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "Common/program_paths.h"

extern char** environ;

namespace {

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    // The search resumes after the inserted text, so a replacement that contains `what` is not
    // expanded again without end.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

std::vector<std::string> udev_words(const std::string& command)
{
    std::vector<std::string> out;
    std::string word;
    bool quoted = false, in_word = false;
    for (const char c : command) {
        if (c == '\'') {
            quoted = !quoted;
            // A quote opens a word even with nothing inside, so '' yields an empty argument, and
            // a'b c'd yields the one word "ab cd".
            in_word = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_word) out.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) out.push_back(word);
    return out;
}

std::string rule_beside_program()
{
    return folder_of_this_program() + "/board/99-orvisto-board.rules";
}

std::string plug_in_command(const std::string& rule_path)
{
    std::ifstream file(rule_path);
    if (!file) throw std::runtime_error("cannot read the board's udev rule " + rule_path);
    std::stringstream text;
    text << file.rdbuf();
    const std::string rules = text.str();
    std::smatch run;
    // Takes the first match only. The backslash before the last quote keeps the raw string from
    // ending there; the pattern still matches a plain quote.
    if (!std::regex_search(rules, run, std::regex(R"(RUN\+="([^"]*)\")")))
        throw std::runtime_error("the board's udev rule " + rule_path + " runs nothing");
    return run[1].str();
}

void run_plug_in(const std::string& command, const std::string& device)
{
    const std::vector<std::string> argv_words =
        udev_words(replaced(replaced(command, "$devnode", device), "%N", device));
    if (argv_words.empty()) throw std::runtime_error("the udev rule's command is empty");
    std::vector<char*> argv;
    argv.reserve(argv_words.size() + 1);
    // These pointers reach into argv_words, which must stay alive and unchanged until the spawn.
    for (const std::string& word : argv_words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // With no signal blocked, whatever the caller blocks for itself, and
    // SIGPIPE back as the program expects it, whatever the caller ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, pipe;
    sigemptyset(&none);
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipe);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    // posix_spawn() does not search PATH, so the rule has to name its program by path. It returns
    // the error number, hence strerror(error) below.
    const int error = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        throw std::runtime_error("cannot run the udev rule's " + argv_words[0] + ": "
                                 + std::strerror(error));
    int status = 0;
    // A signal can interrupt the wait. Giving up then would leave status at 0, which reads as a
    // successful exit.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A command that exits with a failure status did not do its work either:
    // a stty that refused the port leaves HUPCL on, and every open resets.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    const std::string how = WIFEXITED(status)
                                ? "exited with status " + std::to_string(WEXITSTATUS(status))
                                : std::string("was killed by ") + strsignal(WTERMSIG(status));
    throw std::runtime_error("the udev rule's command " + how + " on " + device + ": " + command);
}
