// The frame file "Stock SFML/temp.jpg" under trouble: a folder it cannot be
// written in, a symbolic link in its place, two runs sharing it, a file-size
// limit, temp files of runs that died, a damaged picture.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "Code/frame_file/frame_file.h"
#include "tests/support/process.h"
#include "tests/support/sim_run.h"
#include "tests/support/small_disk.h"

namespace fs = std::filesystem;

namespace {

const char* const kFailure = "Erreur chargement image SFML\n";

// On the stepped clock: what becomes of the frame file is the same at any
// pace.
std::vector<std::string> sim_argv(std::vector<std::string> args)
{
    args.insert(args.begin(), stepped_sim());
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

// Beside the words of a failed read-back, one line says which file could
// not be written and the system's reason.
void expect_write_failure_said(const support::ProcessResult& r, const std::string& reason)
{
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find(kFailure), 0u) << r.out;
    const std::string line = "cannot write Stock SFML/temp.jpg: " + reason + "\n";
    const std::size_t at = r.err.find(line);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("temp.jpg", at + line.size()), std::string::npos) << "said twice:\n"
                                                                           << r.err;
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

    expect_write_failure_said(r, "Permission denied");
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

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<std::string> kAssets{"Aye Sir.ogg", "arial.ttf", "button.png"};

struct Umask {
    mode_t mask, mode;
};

void PrintTo(const Umask& u, std::ostream* os) { *os << std::oct << u.mask; }

class FrameFileMode : public testing::TestWithParam<Umask> {};

// As the plain write it replaces left it: others may read the last frame
// unless the umask says otherwise.
TEST_P(FrameFileMode, IsWhatAPlainWriteGivesUnderTheUmask)
{
    SimRun run;
    const mode_t before = umask(GetParam().mask);
    support::Process sim(sim_argv({"--target", "still", "--frames", "3"}), quiet(run));
    umask(before);
    const support::ProcessResult r = sim.wait(60);

    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(stat(run.frame_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, GetParam().mode) << std::oct << (st.st_mode & 07777);
}

INSTANTIATE_TEST_SUITE_P(FrameFile, FrameFileMode,
                         testing::Values(Umask{022, 0644}, Umask{027, 0640}, Umask{002, 0664}),
                         [](const auto& info) {
                             return "Umask0" + std::to_string(info.param.mask / 8 % 8)
                                    + std::to_string(info.param.mask % 8);
                         });

// The frame (some 60 kB) is larger than the limit: its write fails as on a
// full disk, and the run ends with the words, not killed by SIGXFSZ.
TEST(FrameFile, AFileSizeLimitEndsTheRunLikeAFullDiskAndLeavesNoTempFile)
{
    SimRun run;
    support::ProcessOptions o = quiet(run);
    // The GL library's own cache is none of this test's business.
    o.env.emplace_back("MESA_SHADER_CACHE_DISABLE", "true");
    std::vector<std::string> argv = sim_argv({"--frames", "200"});
    argv.insert(argv.begin(), {"prlimit", "--fsize=20000", "--"});

    support::Process sim(argv, o);
    const support::ProcessResult r = sim.wait(60);

    expect_write_failure_said(r, "File too large");
    EXPECT_EQ(names_in(run.dir.file("Stock SFML")), kAssets);
}

// A folder where the frame file goes: the rename onto it fails.
TEST(FrameFile, AFolderInItsPlaceEndsTheRunWithTheReason)
{
    SimRun run;
    fs::create_directory(run.frame_file());
    support::Process sim(sim_argv({"--frames", "200"}), quiet(run));
    expect_write_failure_said(sim.wait(60), "Is a directory");
    EXPECT_TRUE(fs::is_directory(run.frame_file()));
}

// "Stock SFML" on a disk too small for one frame, its assets linked there.
TEST(FrameFile, AFullDiskEndsTheRunWithTheReasonAndLeavesNoTempFile)
{
    support::SmallDisk disk(4096);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    SimRun run;
    fs::rename(run.dir.file("Stock SFML"), run.dir.file("assets"));
    for (const std::string& asset : kAssets)
        fs::create_symlink(run.dir.file("assets/" + asset), disk.file(asset));
    fs::create_directory_symlink(fs::path(disk.file("x")).parent_path(),
                                 run.dir.file("Stock SFML"));
    support::Process sim(sim_argv({"--frames", "200"}), quiet(run));
    expect_write_failure_said(sim.wait(60), "No space left on device");
    EXPECT_EQ(names_in(run.dir.file("Stock SFML")), kAssets);
}

// A run killed between a frame's write and its rename leaves the hidden
// temp file. The next run removes those that nobody holds; a run still
// going holds its own locked until the rename, as the test holds one here.
TEST(FrameFile, ARunRemovesTheTempFilesOfDeadRunsAndLeavesThoseOfLiveOnes)
{
    SimRun run;
    const std::string folder = run.dir.file("Stock SFML");
    const auto plant = [&](const std::string& name) {
        std::ofstream(folder + "/" + name, std::ios::binary) << "\xff\xd8\xff\xe0 half a frame";
        return support::read_file(folder + "/" + name);
    };
    plant(".temp.jpg.gRfuOI");
    plant(".temp.jpg.000000");
    const std::string live = plant(".temp.jpg.Live42");
    const std::string unrelated = plant(".temp.jpg.notes");  // not a temp file's name
    const int held = open((folder + "/.temp.jpg.Live42").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    support::Process sim(sim_argv({"--target", "still", "--frames", "3"}), quiet(run));
    const support::ProcessResult r = sim.wait(60);
    close(held);

    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> want = kAssets;
    want.insert(want.begin(), {".temp.jpg.Live42", ".temp.jpg.notes"});
    want.push_back("temp.jpg");
    EXPECT_EQ(names_in(folder), want);
    EXPECT_TRUE(support::read_file(folder + "/.temp.jpg.Live42") == live);
    EXPECT_TRUE(support::read_file(folder + "/.temp.jpg.notes") == unrelated);
}

// A truncated picture in the frame file, left by something else or cut
// short on disk right after our own write: the decoder fills in what is
// missing and warns, and the picture is shown as it reads it, top first,
// never from the encoder's own pixels of the whole frame.
TEST(FrameFile, ATruncatedPictureIsShownAsTheDecoderAllows)
{
    support::XvfbDisplay display;
    setenv("DISPLAY", display.name().c_str(), 1);
    // Noise, so that half the file ends inside the picture's data, between
    // a plain band at the top and one at the bottom.
    cv::Mat picture(480, 640, CV_8UC3);
    cv::randu(picture, 0, 256);
    picture.rowRange(0, 32).setTo(cv::Scalar(40, 200, 90));
    picture.rowRange(448, 480).setTo(cv::Scalar(30, 30, 220));
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", picture, jpeg));
    const auto cut_short = [&](const std::string& path) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()),
                   static_cast<std::streamsize>(jpeg.size() / 2));
    };
    for (const bool after_our_write : {false, true}) {
        SCOPED_TRACE(after_our_write ? "cut short after our write" : "left by something else");
        support::RunDir dir(false);
        const std::string path = dir.file("temp.jpg");
        FrameFile file(path);
        if (after_our_write) {
            ASSERT_TRUE(file.write(picture));
            ASSERT_TRUE(support::read_file(path) == std::string(jpeg.begin(), jpeg.end()));
        }
        cut_short(path);

        sf::Texture texture;
        ASSERT_TRUE(file.read_into(texture));
        ASSERT_EQ(texture.getSize(), sf::Vector2u(640, 480));
        const sf::Image shown = texture.copyToImage();
        const sf::Color top = shown.getPixel(5, 5);
        EXPECT_NEAR(top.r, 90, 3);
        EXPECT_NEAR(top.g, 200, 3);
        EXPECT_NEAR(top.b, 40, 3);
        const sf::Color bottom = shown.getPixel(5, 470);
        EXPECT_FALSE(bottom.r > 200 && bottom.g < 50 && bottom.b < 50)
            << "the bottom band, never read back";
    }
}

TEST(FrameFile, TwoRunsInOneFolderEachReadWholeFrames)
{
    SimRun run;
    // On the stepped clock: the runs' iterations interleave at the pace of
    // their work alone.
    std::vector<std::string> argv{stepped_sim(), "--frames", "200"};
    support::Process first(argv, quiet(run));
    support::Process second(argv, quiet(run));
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
    EXPECT_EQ(names,
              (std::vector<std::string>{"Aye Sir.ogg", "arial.ttf", "button.png", "temp.jpg"}));
}

}  // namespace
