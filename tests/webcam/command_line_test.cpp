// orvisto-webcam's command line, as the other programs answer theirs: the
// usage on standard output for --help, on standard error with status 2,
// under a line that says what was wrong, for a line it cannot run;
// everything after "--" is the command's own.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

// Runs the built launcher as a child process, one argument list at a time, and checks its exit
// status and what it prints. The cases fall into help, lines it refuses and lines whose command it
// runs, the last using small sh scripts that print what the command received. The file test also
// looks at what the launcher reads from and writes to disk.
std::string program() { return support::build_path("orvisto-webcam"); }

support::ProcessResult launch(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{program()};
    argv.insert(argv.end(), args.begin(), args.end());
    return support::run(argv, {}, 30);
}

TEST(WebcamCommandLine, HelpNamesEveryOption)
{
    const support::ProcessResult r = launch({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: " + program() + " [--layout desktop|laptop|legacy]", 0), 0u)
        << r.out;
    for (const char* option : {"  --layout NAME ", "  --picture SOURCE ", "  --log FILE ",
                               "  --latency MS ", "  --help "})
        EXPECT_NE(r.out.find(option), std::string::npos) << option << "\n" << r.out;
    // A help's further lines start in its column, under its first.
    EXPECT_NE(r.out.find("\n  --layout NAME     the machine: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n                    camera and a USB webcam"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "");
}

struct Wrong {
    const char* name;
    std::vector<std::string> args;
    // Ends with its own newline, since the test puts "usage: " straight after it.
    const char* said;  // the first line on standard error
};

class WebcamWrongLine : public testing::TestWithParam<Wrong> {};

TEST_P(WebcamWrongLine, SaysWhatWasWrongOverTheUsage)
{
    const support::ProcessResult r = launch(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(std::string(GetParam().said) + "usage: ", 0), 0u) << r.err;
}

// Words before -- are taken as options, so a bare true is an unknown one. A line with no -- and a
// line with nothing after it get different messages.
INSTANTIATE_TEST_SUITE_P(
    Lines, WebcamWrongLine,
    testing::Values(
        Wrong{
            "unknown_option", {"--fast", "--", "true"}, "orvisto-webcam: unknown option --fast\n"},
        Wrong{"layout_without_name", {"--layout"}, "orvisto-webcam: --layout needs a value\n"},
        Wrong{"unknown_layout",
              {"--layout", "kitchen", "--", "true"},
              "orvisto-webcam: --layout is desktop, laptop or legacy, not kitchen\n"},
        Wrong{"no_double_dash",
              {"--layout", "desktop", "true"},
              "orvisto-webcam: unknown option true\n"},
        Wrong{"no_command_after_the_options",
              {"--layout", "desktop"},
              "orvisto-webcam: a command goes after --\n"},
        Wrong{
            "no_command", {"--layout", "desktop", "--"}, "orvisto-webcam: no command after --\n"}),
    [](const testing::TestParamInfo<Wrong>& info) { return std::string(info.param.name); });

struct Runs {
    const char* name;
    std::vector<std::string> args;
    std::string out;  // what the command printed
};

class WebcamRuns : public testing::TestWithParam<Runs> {};

TEST_P(WebcamRuns, TheCommand)
{
    const support::ProcessResult r = launch(GetParam().args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, GetParam().out);
}

// sh -c takes the first word after its script as $0, so the last row prints --help only if the
// launcher passed it on untouched.
INSTANTIATE_TEST_SUITE_P(
    Lines, WebcamRuns,
    testing::Values(
        Runs{"laptop_by_default", {"--", "sh", "-c", "echo $ORVISTO_WEBCAM_LAYOUT"}, "laptop\n"},
        Runs{"layout_named",
             {"--layout", "legacy", "--", "sh", "-c", "echo $ORVISTO_WEBCAM_LAYOUT"},
             "legacy\n"},
        Runs{"help_after_the_dashes_is_the_commands",
             {"--layout", "desktop", "--", "sh", "-c", "echo \"$0\"", "--help"},
             "--help\n"}),
    [](const testing::TestParamInfo<Runs>& info) { return std::string(info.param.name); });

// What --picture and --log take: a FIFO would block the picture's read for
// ever; the log keeps what earlier runs wrote.
TEST(WebcamFiles, RefusesAPictureThatIsNotAFileAndAppendsTheLog)
{
    support::RunDir dir(false);
    const std::string fifo = dir.file("picture.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const support::ProcessResult r = launch({"--picture", fifo, "--", "true"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot read the picture " + fifo + ": not a regular file"),
              std::string::npos)
        << r.err;

    const std::string log = dir.file("webcam.log");
    // The temporary stream closes at the end of the statement, so the line is on disk before the
    // launcher opens the log.
    std::ofstream(log) << "earlier run\n";
    const support::ProcessResult logged =
        launch({"--layout", "desktop", "--log", log, "--", std::string(WEBCAM_PROBE), "querycap",
                "/dev/video0"});
    EXPECT_EQ(logged.status, 0) << logged.err;
    // Comparing the whole file shows both that the old line survived and that this run added
    // exactly one.
    EXPECT_EQ(support::read_file(log), "earlier run\nopen /dev/video0\n");
}

}  // namespace
