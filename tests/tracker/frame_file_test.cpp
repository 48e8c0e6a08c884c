// The frame file "Stock SFML/temp.jpg" under trouble: a folder it cannot be
// written in, a symbolic link in its place, two runs sharing it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "process.h"
#include "sim_run.h"

namespace fs = std::filesystem;

namespace {

const char* const kFailure = "Erreur chargement image SFML\n";

std::vector<std::string> sim_argv(std::vector<std::string> args)
{
    args.insert(args.begin(), support::build_path("orvisto-sim"));
    return args;
}

support::ProcessOptions quiet(const SimRun& run)
{
    support::ProcessOptions o = run.display.options(run.dir.path());
    o.env.emplace_back("ALSOFT_DRIVERS", "null");
    return o;
}

// A JPEG that no frame of the run looks like.
std::string write_old_frame(const std::string& path)
{
    cv::imwrite(path, cv::Mat(48, 64, CV_8UC3, cv::Scalar(10, 200, 30)));
    return support::read_file(path);
}

TEST(FrameFile, AFrameThatCannotBeWrittenEndsTheRunLikeOneThatCannotBeReadBack)
{
    SimRun run;
    const std::string old_frame = write_old_frame(run.frame_file());
    // The folder and the old frame file stay readable, nothing in the folder
    // can be written; the run folder itself takes the trace.
    chmod(run.dir.path().c_str(), 0777);
    chmod(run.frame_file().c_str(), 0444);
    chmod(run.dir.file("Stock SFML").c_str(), 0555);
    std::vector<std::string> argv = sim_argv({"--frames", "200"});
    if (geteuid() == 0)  // root writes anywhere: run as an ordinary user
        argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});

    support::Process sim(argv, quiet(run));
    const support::ProcessResult r = sim.wait(60);
    chmod(run.dir.file("Stock SFML").c_str(), 0755);

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find(kFailure), 0u) << r.out;
    EXPECT_TRUE(support::read_file(run.frame_file()) == old_frame) << "the old frame file changed";
}

TEST(FrameFile, ASymbolicLinkIsReplacedAndItsTargetLeftAlone)
{
    SimRun run;
    const std::string elsewhere = run.dir.file("elsewhere.jpg");
    const std::string old_frame = write_old_frame(elsewhere);
    fs::create_symlink(elsewhere, run.frame_file());

    support::Process sim(sim_argv({"--target", "still", "--frames", "3"}), quiet(run));
    const support::ProcessResult r = sim.wait(60);

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(support::read_file(elsewhere) == old_frame) << "the link's target was written";
    EXPECT_FALSE(fs::is_symlink(run.frame_file()));
    EXPECT_EQ(cv::imread(run.frame_file()).size(), cv::Size(640, 480));
}

TEST(FrameFile, TwoRunsInOneFolderEachReadWholeFrames)
{
    SimRun run;
    support::Process first(sim_argv({"--frames", "200"}), quiet(run));
    support::Process second(sim_argv({"--frames", "200"}), quiet(run));
    const support::ProcessResult a = first.wait(120), b = second.wait(120);

    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.out.find(kFailure), std::string::npos);
    EXPECT_EQ(b.out.find(kFailure), std::string::npos);
    // Each frame went through a file of its own, and none is left over.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(run.dir.file("Stock SFML")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Aye Sir.ogg", "arial.ttf", "button.png", "temp.jpg"}));
}

}  // namespace
