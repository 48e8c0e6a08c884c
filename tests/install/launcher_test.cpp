// `cmake --install` of this build, and its `orvisto` launcher as a user
// runs it: each program from a run folder of the user's own, and nothing
// written anywhere else.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "tests/install/user_world.h"
#include "tests/support/display.h"
#include "tests/support/sim_trace.h"

namespace {

namespace fs = std::filesystem;

class InstalledLauncher : public testing::Test {
protected:
    void SetUp() override
    {
        std::string log;
        ASSERT_TRUE(install::install_build(prefix(), log)) << log;
    }

    std::string prefix() const { return prefix_.file("usr"); }

private:
    support::RunDir prefix_{false};
};

// `o` with the variable `name` set to `value`, or unset when value is null.
support::ProcessOptions with_variable(support::ProcessOptions o, const std::string& name,
                                      const char* value)
{
    for (auto it = o.env.begin(); it != o.env.end();)
        it = it->first == name ? o.env.erase(it) : it + 1;
    for (auto it = o.unset.begin(); it != o.unset.end();)
        it = *it == name ? o.unset.erase(it) : it + 1;
    if (value) {
        o.env.emplace_back(name, value);
    } else {
        o.unset.push_back(name);
    }
    return o;
}

// The files the launcher names as a headless run's results, in its order.
std::vector<std::string> named_results(const std::string& err, const std::string& run_folder)
{
    std::vector<std::string> named;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("orvisto: " + run_folder + "/", 0) == 0)
            named.push_back(line.substr(std::string("orvisto: ").size() + run_folder.size() + 1));
    return named;
}

struct HeadlessRun {
    const char* name;
    bool own_data_home;
    std::vector<std::string> args;
    bool firmware;  // the board is the firmware on a simulated microcontroller
};

void PrintTo(const HeadlessRun& r, std::ostream* out) { *out << r.name; }

class InstalledLauncherHeadless : public InstalledLauncher,
                                  public testing::WithParamInterface<HeadlessRun> {};

// Twice: the first run makes the run folder, the second finds it made.
TEST_P(InstalledLauncherHeadless, RunsTheSimulatorInTheUsersRunFolder)
{
    const HeadlessRun& c = GetParam();
    const install::User user(c.own_data_home);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const support::ProcessResult r = install::run_launcher(prefix(), user, c.args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        install::expect_simulated_run(prefix(), user, 3);
        // The board's lines, one a command, go into the run's log, and the
        // launcher says where it is.
        EXPECT_EQ(r.out.find("board: "), std::string::npos) << r.out;
        const std::string log = user.run_folder() + "/sim.log";
        EXPECT_NE(r.err.find("orvisto: the board's lines are in " + log + "\n"), std::string::npos)
            << r.err;
        EXPECT_EQ(support::read_file(log).rfind("board: pan ", 0), 0u) << support::read_file(log);
        EXPECT_EQ(r.err.find("vertical sync"), std::string::npos) << r.err;
        if (c.firmware) {
            for (const TraceLine& row : read_trace(user.run_folder() + "/sim-trace.csv"))
                EXPECT_FALSE(std::isnan(row.pan_us)) << "iteration " << row.iteration;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Users, InstalledLauncherHeadless,
    testing::Values(
        HeadlessRun{"own_data_home", true, {"sim", "--frames", "3"}, false},
        HeadlessRun{"default_data_home", false, {"sim", "--frames", "3"}, false},
        HeadlessRun{"firmware_board", true, {"sim", "--mcu", "--track", "--frames", "3"}, true}),
    [](const testing::TestParamInfo<HeadlessRun>& info) { return std::string(info.param.name); });

// The tracker itself, on the emulated webcams' camera 1, shows its frames
// through the frame file in the run folder, and ends as the user ends it:
// from its window, or by a SIGTERM to the launcher, which passes it on.
// The two ways side by side, each for a user and on a display of its own.
struct TrackerRun {
    explicit TrackerRun(const std::string& prefix)
        : user(true), frame_file(user.run_folder() + "/Stock SFML/temp.jpg"), before(prefix, user),
          // orvisto-webcam becomes the launcher, on the same process.
          tracker({support::build_path("orvisto-webcam"), "--layout", "laptop", "--",
                   install::launcher(prefix)},
                  options(user, display))
    {
    }
    static support::ProcessOptions options(const install::User& user,
                                           const support::XvfbDisplay& display)
    {
        support::ProcessOptions o = user.options(display.name());
        for (const auto& variable : display.options().env) o.env.push_back(variable);
        return o;
    }

    const install::User user;
    const support::XvfbDisplay display;
    const std::string frame_file;
    const install::Snapshot before;
    support::Process tracker;
};

TEST_F(InstalledLauncher, StartsTheTrackerInTheRunFolder)
{
    const bool by_signal[] = {false, true};
    std::vector<std::unique_ptr<TrackerRun>> runs;
    for (std::size_t i = 0; i < std::size(by_signal); ++i)
        runs.push_back(std::make_unique<TrackerRun>(prefix()));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(by_signal[i] ? "SIGTERM to the launcher" : "window closed");
        TrackerRun& run = *runs[i];
        const unsigned long window = run.display.wait_for_window("Orvisto", 60);
        ASSERT_NE(window, 0u) << run.tracker.out() << run.tracker.err();
        EXPECT_TRUE(support::eventually([&] { return !cv::imread(run.frame_file).empty(); }, 60));
        if (by_signal[i]) {
            kill(run.tracker.pid(), SIGTERM);
        } else {
            run.display.request_close(window);
        }
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(by_signal[i] ? "SIGTERM to the launcher" : "window closed");
        TrackerRun& run = *runs[i];
        const support::ProcessResult r = run.tracker.wait(60);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err.find("orvisto doctor"), std::string::npos) << r.err;
        EXPECT_TRUE(run.display.windows_named("Orvisto").empty()) << "the tracker goes on";
        EXPECT_EQ(cv::imread(run.frame_file).cols, 640);
        run.before.expect_only_the_run_folder_changed();
    }
}

// A file the user put in place of a link stays theirs; a link that an
// installation moved elsewhere left dangling is made again.
TEST_F(InstalledLauncher, KeepsTheUsersOwnAssetsAndRenewsDanglingLinks)
{
    const install::User user(true);
    const std::string assets = user.run_folder() + "/Stock SFML";
    fs::create_directories(assets);
    fs::copy_file(prefix() + "/share/orvisto/Stock SFML/button.png", assets + "/button.png");
    fs::create_symlink("/nonexistent/arial.ttf", assets + "/arial.ttf");

    const support::ProcessResult r =
        install::run_launcher(prefix(), user, {"sim", "--frames", "1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(assets + "/button.png")));
    EXPECT_EQ(fs::read_symlink(assets + "/arial.ttf"),
              prefix() + "/share/orvisto/Stock SFML/arial.ttf");
}

// Paths on the command line are the user's, from where they are, although
// the program runs in the run folder.
TEST_F(InstalledLauncher, TakesRelativePathsFromTheUsersFolder)
{
    const install::User user(true);
    fs::create_directory(user.work.file("clip"));
    for (int i = 1; i <= 6; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "clip/%04d.png", i);
        cv::imwrite(user.work.file(name), cv::Mat(480, 640, CV_8UC3, cv::Scalar(0, 200, 230)));
    }
    const support::ProcessResult r = install::run_launcher(
        prefix(), user, {"sim", "--camera", "clip/%04d.png", "--frames", "3"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<TraceLine> rows = read_trace(user.run_folder() + "/sim-trace.csv");
    ASSERT_EQ(rows.size(), 4u) << r.err;
    EXPECT_TRUE(rows[0].seen) << "the clip's yellow picture";
}

// Bare, the headless simulator tracks (the target's path moves the
// mount); --no-track leaves the mount at rest, and the board silent.
TEST_F(InstalledLauncher, TracksHeadlessUnlessToldNotTo)
{
    const install::User user(true);
    for (const bool track : {true, false}) {
        SCOPED_TRACE(track ? "bare" : "--no-track");
        std::vector<std::string> args{"sim", "--frames", "12"};
        if (!track) args.push_back("--no-track");
        const support::ProcessResult r = install::run_launcher(prefix(), user, args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        bool moved = false;
        for (const TraceLine& row : read_trace(user.run_folder() + "/sim-trace.csv"))
            moved = moved || row.pan != 100 || row.tilt != 100;
        EXPECT_EQ(moved, track);
        EXPECT_EQ(support::read_file(user.run_folder() + "/sim.log").empty(), !track);
    }
}

// A folder into which no file can be written, by root too: read-only, and
// immutable where this user may set that.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const std::string& path) : path_(path)
    {
        chmod(path_.c_str(), 0555);
        if (geteuid() == 0) works_ = set_immutable(true);
    }
    ~UnwritableFolder()
    {
        if (geteuid() == 0) set_immutable(false);
        chmod(path_.c_str(), 0755);
    }
    bool works() const { return works_; }

private:
    bool set_immutable(bool on) const
    {
        const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        const bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
                          && (flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL, true)
                          && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0) close(fd);
        return done;
    }
    std::string path_;
    bool works_ = true;
};

// Named as this run's results: what it wrote, not what an earlier run
// left. Into a "Stock SFML" that cannot be written the frame file is not
// written, and a run stopped by its usage writes nothing.
TEST_F(InstalledLauncher, NamesOnlyTheFilesThisRunWrote)
{
    const install::User user(true);
    const std::vector<std::string> all{"Stock SFML/temp.jpg", "sim-trace.csv", "sim-trace.png"};
    support::ProcessResult r = install::run_launcher(prefix(), user, {"sim", "--frames", "1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(named_results(r.err, user.run_folder()), all) << r.err;

    {
        const UnwritableFolder assets(user.run_folder() + "/Stock SFML");
        if (!assets.works()) GTEST_SKIP() << "cannot make a folder immutable here";
        r = install::run_launcher(prefix(), user, {"sim", "--frames", "1"});
    }
    EXPECT_NE(r.out.find("Erreur chargement image SFML"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(named_results(r.err, user.run_folder()),
              std::vector<std::string>(all.begin() + 1, all.end()))
        << r.err;

    r = install::run_launcher(prefix(), user, {"sim", "--camera-queue", "0"});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_EQ(named_results(r.err, user.run_folder()), std::vector<std::string>{}) << r.err;
}

struct DataHome {
    const char* name;
    const char* home;           // "" empty, nullptr unset, an absolute path, else the user's own
    const char* xdg_data_home;  // nullptr unset
    bool has_run_folder;        // in ~/.local/share
    const char* says;           // without a run folder, the launcher's line begins so
};

void PrintTo(const DataHome& d, std::ostream* out) { *out << d.name; }

const char kNoPlace[] = "orvisto: no place for the run folder: HOME is not set or empty";

class InstalledLauncherDataHome : public InstalledLauncher,
                                  public testing::WithParamInterface<DataHome> {};

// The run folder by the XDG base directories' rule: XDG_DATA_HOME only when
// absolute, else ~/.local/share; with neither, the commands that need it say
// so and stop, and the others work as ever.
TEST_P(InstalledLauncherDataHome, FollowsTheXdgRule)
{
    const DataHome& d = GetParam();
    const install::User user(false);
    support::ProcessOptions o = user.options();
    if (!d.home || !*d.home || *d.home == '/') o = with_variable(o, "HOME", d.home);
    o = with_variable(o, "XDG_DATA_HOME", d.xdg_data_home);
    const bool root_had_local = fs::exists("/.local");

    const support::ProcessResult r =
        install::run_launcher(prefix(), user, {"sim", "--frames", "1"}, o);
    if (d.has_run_folder) {
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        install::expect_simulated_run(prefix(), user, 1);
    } else {
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_EQ(r.err.rfind(d.says, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.find("virtual"), std::string::npos) << "nothing started: " << r.err;
    }
    EXPECT_EQ(fs::exists("/.local"), root_had_local) << "a run folder at the file system's root";
    EXPECT_FALSE(fs::exists(user.work.file("relative"))) << "a run folder from where the user is";

    for (const std::vector<std::string>& needs_none :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"sim", "--help"},
          std::vector<std::string>{"board-sim", "--help"}}) {
        const support::ProcessResult help =
            install::run_launcher(prefix(), user, needs_none, o, 60);
        EXPECT_EQ(help.status, 0) << needs_none.front() << help.err;
        EXPECT_EQ(help.out.rfind("usage: orvisto", 0), 0u) << help.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Users, InstalledLauncherDataHome,
    testing::Values(DataHome{"home_empty", "", nullptr, false, kNoPlace},
                    DataHome{"home_unset", nullptr, nullptr, false, kNoPlace},
                    DataHome{"relative_data_home", "home", "relative/data", true, nullptr},
                    DataHome{"relative_data_home_without_home", nullptr, "relative/data", false,
                             kNoPlace},
                    // A folder where no folder can be made.
                    DataHome{"home_in_proc", "/proc", nullptr, false,
                             "orvisto: cannot make the run folder /proc/.local/share/orvisto: "}),
    [](const testing::TestParamInfo<DataHome>& info) { return std::string(info.param.name); });

// "Stock SFML" in the run folder receives the frame file: anything but a
// folder of the user's own is refused, before anything is written through
// it.
TEST_F(InstalledLauncher, RefusesAStockSfmlThatIsNotTheUsersOwnFolder)
{
    struct Case {
        const char* name;
        void (*plant)(const std::string& assets, const std::string& elsewhere);
        const char* says;
    };
    const Case cases[] = {
        {"link",
         [](const std::string& a, const std::string& e) { fs::create_directory_symlink(e, a); },
         "is a link to "},
        {"file", [](const std::string& a, const std::string&) { std::ofstream(a) << "x"; },
         "is not a folder of your own"},
        {"someone_elses",
         [](const std::string& a, const std::string&) {
             fs::create_directory(a);
             if (chown(a.c_str(), 65534, 65534) != 0) fs::remove(a);
         },
         "is not a folder of your own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const install::User user(true);
        const std::string assets = user.run_folder() + "/Stock SFML";
        fs::create_directories(user.run_folder());
        c.plant(assets, user.tmp.path());
        if (!fs::exists(fs::symlink_status(assets))) {
            std::cout << c.name << ": needs root to give a folder to another user\n";
            continue;
        }
        const support::ProcessResult r =
            install::run_launcher(prefix(), user, {"sim", "--frames", "1"});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("\"" + assets + "\" " + c.says), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(user.tmp.path())) << "written through the link";
    }
}

// The tracker that cannot start says why in its own words; the launcher
// then names the doctor, once.
TEST_F(InstalledLauncher, NamesTheDoctorWhenTheTrackerCannotStart)
{
    const install::User user(true);
    support::XvfbDisplay display;
    support::ProcessOptions o = user.options(display.name());
    for (const auto& variable : display.options().env) o.env.push_back(variable);
    const support::ProcessResult r = install::run_launcher(
        prefix(), user, {}, o, 60);  // no camera here: the emulated webcams are not started
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("ERROR: capture is NULL "), std::string::npos) << r.out;
    const std::string advice = "orvisto: `orvisto doctor` checks what the tracker needs on this "
                               "machine and says what is missing\n";
    EXPECT_EQ(r.err.size() >= advice.size() ? r.err.substr(r.err.size() - advice.size()) : r.err,
              advice)
        << r.err;
}

// Asked for its help without a display, the simulator prints it, with
// what the launcher adds headless, and starts nothing.
TEST_F(InstalledLauncher, SimHelpWithoutADisplayIsTheHelpAlone)
{
    const install::User user(true);
    const support::ProcessResult r = install::run_launcher(prefix(), user, {"sim", "--help"}, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("usage: orvisto sim [--camera SOURCE]", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("adds --track\n(unless --no-track is given)"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(user.run_folder()));
}

// Camera numbers reach orvisto-tune as numbers, and footage is found from
// where the user is.
TEST_F(InstalledLauncher, GivesTuneCameraNumbersAndTheUsersClips)
{
    const install::User user(true);
    {
        cv::VideoWriter clip(user.work.file("clip.avi"),
                             cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, cv::Size(640, 480));
        ASSERT_TRUE(clip.isOpened());
        for (int i = 0; i < 5; ++i) clip << cv::Mat(480, 640, CV_8UC3, cv::Scalar(0, 200, 230));
    }
    support::ProcessResult r =
        install::run_launcher(prefix(), user, {"tune", "--check", "clip.avi"}, 60);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("5 of 5"), std::string::npos) << r.out;

    const std::vector<std::string> lock{support::build_path("orvisto-webcam"),
                                        "--layout",
                                        "laptop",
                                        "--",
                                        install::launcher(prefix()),
                                        "tune",
                                        "--camera",
                                        "1",
                                        "--lock"};
    const install::Snapshot before(prefix(), user);
    r = support::run(lock, user.options(), 60);
    before.expect_only_the_run_folder_changed();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("/dev/video2: ", 0), 0u) << "camera 1 of the laptop\n" << r.out << r.err;
}

// The follower's files named on the command line are the user's, from
// where they are: a bad one is named by its whole path, and then the
// launcher names the doctor's check of the follower.
TEST_F(InstalledLauncher, GivesTheFollowerTheUsersFiles)
{
    const install::User user(true);
    std::ofstream(user.work.file("band.txt")) << "yellow\n";
    std::ofstream(user.work.file("follow.conf")) << "swapped maybe\n";
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    for (const Case& c :
         {Case{{"--band", "band.txt"}, "bad band file " + user.work.file("band.txt") + ": "},
          Case{{"--calibration", "follow.conf"},
               "bad calibration file " + user.work.file("follow.conf") + ": "}}) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args{"follow", "--no-board", "--no-window"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const support::ProcessResult r = install::run_launcher(prefix(), user, args, 60);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_EQ(r.err.rfind("orvisto-follow: " + c.says, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("orvisto: `orvisto doctor --follow` checks what the follower needs"),
                  std::string::npos)
            << r.err;
    }

    // A good band, and the trace written where the user is; SIGTERM to the
    // launcher ends the run with status 0.
    std::ofstream(user.work.file("band.txt")) << "20 30 100 255 100 255\n";
    support::Process follower({support::build_path("orvisto-webcam"), "--layout", "desktop", "--",
                               install::launcher(prefix()), "follow", "--no-board", "--no-window",
                               "--band", "band.txt", "--trace", "trace.csv"},
                              user.options());
    EXPECT_TRUE(support::eventually(
        [&] {
            return support::read_file(user.work.file("trace.csv")).find('\n') != std::string::npos;
        },
        60))
        << follower.out() << follower.err();
    kill(follower.pid(), SIGTERM);
    const support::ProcessResult r = follower.wait(30);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("camera: /dev/video0 (", 0), 0u) << r.out;
    EXPECT_FALSE(fs::exists(user.run_folder() + "/trace.csv"));
}

// The follower's socket, and the doctor's check of it, at the path the user
// named from where they are, a relative one made whole and an absolute one
// as it is: a stand-in for each installed program writes down the
// arguments that reached it.
TEST_F(InstalledLauncher, GivesTheFollowerAndItsDoctorTheUsersSocketPath)
{
    const install::User user(true);
    const support::RunDir seen(false);
    struct Case {
        std::vector<std::string> args;  // the launcher's, its command first
        const char* program;
        std::string path;  // what the program is to get for --publish
    };
    for (const Case& c : {Case{{"follow", "--no-board", "--publish", "follow.sock"},
                               "orvisto-follow",
                               user.work.file("follow.sock")},
                          Case{{"follow", "--publish", "/run/orvisto/follow.sock"},
                               "orvisto-follow",
                               "/run/orvisto/follow.sock"},
                          Case{{"doctor", "--follow", "--publish", "sockets/follow.sock"},
                               "orvisto-doctor",
                               user.work.file("sockets/follow.sock")}}) {
        SCOPED_TRACE(c.args.back());
        const std::string program = prefix() + "/libexec/orvisto/" + c.program;
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << seen.file("args")
                               << "'\n";
        chmod(program.c_str(), 0755);
        const support::ProcessResult r = install::run_launcher(prefix(), user, c.args, 60);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        std::vector<std::string> expected(c.args.begin() + 1, c.args.end());
        expected.back() = c.path;
        std::string lines;
        for (const std::string& arg : expected) lines += arg + "\n";
        EXPECT_EQ(support::read_file(seen.file("args")), lines);
    }
}

#if ORVISTO_HAS_DESK
// On the emulated desk, the follower through the launcher, which takes low
// descriptors for its own, still sees the mount camera's scene: the desk's
// trace fills with its captures, and SIGTERM to the desk ends the run with
// status 0. The desk starts as from a user's shell, with the three standard
// descriptors alone.
TEST_F(InstalledLauncher, RunsTheFollowerOnTheDesk)
{
    const install::User user(true);
    const std::string trace = user.work.file("desk-trace.csv");
    support::Process desk({"/bin/sh", "-c", "exec 3<&- 4<&- 5<&- 6<&- 7<&- 8<&- 9<&-; exec \"$@\"",
                           "sh", support::build_path("orvisto-desk"), "--board", "virtual",
                           "--trace", trace, "--", install::launcher(prefix()), "follow",
                           "--no-window"},
                          user.options());
    const auto captures = [&] {
        std::istringstream rows(support::read_file(trace));
        int n = -1;  // the header
        for (std::string row; std::getline(rows, row);) ++n;
        return n;
    };
    // The follower's own status line says it runs: the launcher's shell is
    // behind it, and a signal before that would end the shell instead.
    EXPECT_TRUE(support::eventually(
        [&] { return captures() > 10 && desk.out().find("fps") != std::string::npos; }, 60))
        << desk.out() << desk.err();
    kill(desk.pid(), SIGTERM);
    const support::ProcessResult r = desk.wait(30);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}
#endif

struct Command {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;  // on standard output or error
};

void PrintTo(const Command& c, std::ostream* out) { *out << c.name; }

class InstalledLauncherCommand : public InstalledLauncher,
                                 public testing::WithParamInterface<Command> {};

// Each command reaches its program, which names itself as the user calls
// it; asked for its usage, none makes the run folder.
TEST_P(InstalledLauncherCommand, ReachesItsProgram)
{
    const Command& c = GetParam();
    const install::User user(true);
    // No server there: only usage is asked for.
    const support::ProcessOptions o = user.options(":9999");
    const support::ProcessResult r = install::run_launcher(prefix(), user, c.args, o, 60);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(fs::exists(user.run_folder()));
}

const Command kCommands[] = {
    {"help", {"--help"}, 0, "  sim [ARGS]"},
    {"sim", {"sim", "--help"}, 0, "usage: orvisto sim [--camera SOURCE]"},
    {"tune", {"tune", "--help"}, 0, "usage: orvisto tune [--camera SOURCE | --sim]"},
    {"board_sim", {"board-sim", "--help"}, 0, "usage: orvisto board-sim [--link PATH]"},
    {"follow", {"follow", "--help"}, 0, "usage: orvisto follow [options]\n  --camera N|PATH"},
    {"view", {"view"}, 1, "usage: orvisto view IMAGE\n"},
#if ORVISTO_HAS_DOCTOR
    {"doctor", {"doctor", "--help"}, 0, "usage: orvisto doctor"},
    {"doctor_follow", {"doctor", "--follow", "--help"}, 0, "usage: orvisto doctor [--follow]"},
#endif
    {"unknown",
     {"frobnicate"},
     2,
     "orvisto: unknown command frobnicate\nusage: orvisto [COMMAND [ARGS...]]"},
    // A port is a device path: avrdude would take this for an option.
    {"flash_board_option_for_a_port",
     {"flash-board", "-x"},
     2,
     "flash-board: -x is not a port: a port is a device path"},
};

INSTANTIATE_TEST_SUITE_P(Commands, InstalledLauncherCommand, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<Command>& info) {
                             return std::string(info.param.name);
                         });

class InstalledLauncherHelp : public InstalledLauncher,
                              public testing::WithParamInterface<std::string> {};

// Every command answers --help with its usage, as the manual page says,
// and starts nothing: the commands whose program takes no options (the
// viewer, flash-board) too.
TEST_P(InstalledLauncherHelp, AnswersWithItsUsage)
{
    const std::string& command = GetParam();
    const install::User user(true);
    std::vector<std::string> args;
    if (!command.empty()) args.push_back(command);
    args.push_back("--help");
    const support::ProcessResult r =
        install::run_launcher(prefix(), user, args, user.options(":9999"), 60);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string usage = "usage: orvisto" + (command.empty() ? "" : " " + command) + " ";
    EXPECT_EQ(r.out.rfind(usage, 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(user.run_folder()));
}

const std::vector<std::string> kHelpCommands
{
    "", "sim", "tune", "follow",
#if ORVISTO_HAS_DOCTOR
        "doctor",
#endif
        "board-sim", "view", "flash-board"
};

INSTANTIATE_TEST_SUITE_P(Commands, InstalledLauncherHelp, testing::ValuesIn(kHelpCommands),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.empty() ? "none" : info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// flash-board, installed, takes the installed firmware.
TEST_F(InstalledLauncher, FlashBoardWritesTheInstalledFirmware)
{
    const install::User user(true);
    const std::string avrdude = user.tmp.file("bin/avrdude");
    fs::create_directory(user.tmp.file("bin"));
    const std::string said = user.work.file("avrdude-args");
    std::ofstream(avrdude) << "#!/bin/sh\necho \"$@\" > \"" << said << "\"\n";
    chmod(avrdude.c_str(), 0755);
    support::ProcessOptions o = user.options();
    o.env.emplace_back("PATH", user.tmp.file("bin") + ":" + getenv("PATH"));

    const support::ProcessResult r =
        support::run({install::launcher(prefix()), "flash-board", "/dev/ttyUSB3"}, o, 30);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string hex = prefix() + "/libexec/orvisto/board/orvisto-board.hex";
    EXPECT_EQ(support::read_file(said),
              "-p atmega328p -c arduino -P /dev/ttyUSB3 -b 115200 -D -U flash:w:" + hex + ":i\n");
    EXPECT_EQ(support::read_file(hex),
              support::read_file(support::build_path("board/orvisto-board.hex")));
}

}  // namespace
