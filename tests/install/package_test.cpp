// The Debian package of this build, made by cpack into a folder of the
// test's own and read back with dpkg-deb: what it holds, what it depends
// on, what its maintainer scripts do, and that it runs once unpacked.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/install/user_world.h"

namespace {

namespace fs = std::filesystem;

class InstallPackage : public testing::Test {
protected:
    void SetUp() override
    {
        // Told that the tree is Ninja's, cpack installs what is built rather
        // than running make's "preinstall" first: no build starts in a tree
        // whose programs other tests are running.
        support::ProcessOptions o;
        o.cwd = out_.path();
        const support::ProcessResult r =
            support::run({ORVISTO_CPACK, "--config", ORVISTO_BUILD_DIR "/CPackConfig.cmake", "-B",
                          out_.path(), "-D", "CPACK_CMAKE_GENERATOR=Ninja"},
                         o, 240);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        for (const fs::directory_entry& e : fs::directory_iterator(out_.path()))
            if (e.path().extension() == ".deb") deb_ = e.path().string();
        ASSERT_NE(deb_, "") << r.out;
        EXPECT_EQ(fs::path(deb_).filename().string().rfind("orvisto_", 0), 0u) << deb_;
    }

    // dpkg-deb's answer; a failure fails the test.
    std::string dpkg_deb(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{"dpkg-deb"};
        argv.insert(argv.end(), args.begin(), args.end());
        const support::ProcessResult r = support::run(argv, {}, 60);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }

    // Unpacked into a fresh folder of the test's; returns that folder.
    std::string unpack()
    {
        dpkg_deb({"-x", deb_, root_.path()});
        return root_.path();
    }

    const std::string& deb() const { return deb_; }

private:
    support::RunDir out_{false}, root_{false};
    std::string deb_;
};

// The package's entries, by path without the leading "./", each with the
// target of a link ("" for other entries), from `dpkg-deb -c`.
std::map<std::string, std::string> entries(const std::string& listing)
{
    std::map<std::string, std::string> found;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // Mode, owner, size, date, time, then the path, spaces and all.
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 5; ++i) fields >> field;
        std::string path;
        std::getline(fields >> std::ws, path);
        std::string target;
        if (const std::size_t arrow = path.find(" -> "); arrow != std::string::npos) {
            target = path.substr(arrow + 4);
            path.erase(arrow);
        }
        if (path.rfind("./", 0) == 0) path.erase(0, 2);
        if (!path.empty() && path.back() == '/') path.pop_back();
        if (!path.empty()) found[path] = target;
    }
    return found;
}

TEST_F(InstallPackage, HoldsTheProgramsAssetsRuleAndFirmware)
{
    const std::map<std::string, std::string> held = entries(dpkg_deb({"-c", deb()}));
    std::vector<std::string> expected{
        "usr/bin/orvisto",
        "usr/libexec/orvisto/Orvisto",
        "usr/libexec/orvisto/orvisto-sim",
        "usr/libexec/orvisto/orvisto-tune",
        "usr/libexec/orvisto/orvisto-follow",
        "usr/libexec/orvisto/orvisto-board-sim",
        "usr/libexec/orvisto/main",
        "usr/libexec/orvisto/flash-board",
        "usr/share/orvisto/Stock SFML/button.png",
        "usr/share/orvisto/Stock SFML/arial.ttf",
        "usr/share/orvisto/Stock SFML/Aye Sir.ogg",
        "usr/share/orvisto/haarcascade_frontalface_alt.xml",
        "usr/lib/orvisto/board/orvisto-board.hex",
        "usr/lib/orvisto/board/orvisto-board.elf",
        "usr/lib/orvisto/board/99-orvisto-board.rules",
        "usr/lib/udev/rules.d/99-orvisto-board.rules",
        "usr/share/doc/orvisto/copyright",
        "usr/share/doc/orvisto/changelog.Debian.gz",
        "usr/share/man/man1/orvisto.1.gz",
    };
    if (ORVISTO_HAS_DOCTOR) expected.push_back("usr/libexec/orvisto/orvisto-doctor");
    for (const std::string& path : expected) EXPECT_EQ(held.count(path), 1u) << path;
    // The programs find the firmware in board/ beside them.
    ASSERT_EQ(held.count("usr/libexec/orvisto/board"), 1u);
    EXPECT_EQ(held.at("usr/libexec/orvisto/board"), "../../lib/orvisto/board");
    // The emulated webcams are for tests; nothing of a run is shipped.
    for (const auto& [path, target] : held) {
        EXPECT_EQ(path.find("webcam"), std::string::npos) << path;
        EXPECT_EQ(path.find("temp.jpg"), std::string::npos) << path;
        EXPECT_EQ(path.find("sim-trace"), std::string::npos) << path;
    }
}

// Package names of a Depends line, without their versions.
std::set<std::string> package_names(const std::string& depends)
{
    std::set<std::string> names;
    std::istringstream items(depends);
    for (std::string item; std::getline(items, item, ',');) {
        std::istringstream words(item);
        std::string name;
        if (words >> name) names.insert(name);
    }
    return names;
}

bool is_elf(const std::string& path)
{
    return fs::is_regular_file(fs::symlink_status(path))
           && support::read_file(path).rfind("\x7f"
                                             "ELF",
                                             0)
                  == 0;
}

TEST_F(InstallPackage, DependsOnTheRuntimeLibrariesItsProgramsLink)
{
    const std::string depends = dpkg_deb({"-f", deb(), "Depends"});
    const std::set<std::string> names = package_names(depends);
    ASSERT_FALSE(names.empty()) << depends;
    for (const std::string& name : names) EXPECT_EQ(name.find("-dev"), std::string::npos) << name;

    // What the unpacked programs link, by dpkg-shlibdeps, which wants a
    // source package's control file where it runs.
    const std::string root = unpack();
    support::RunDir work(false);
    fs::create_directory(work.file("debian"));
    std::ofstream(work.file("debian/control"))
        << "Source: orvisto\n\nPackage: orvisto\nArchitecture: any\n";
    std::vector<std::string> argv{"dpkg-shlibdeps", "-O"};
    for (const fs::directory_entry& e : fs::directory_iterator(root + "/usr/libexec/orvisto"))
        if (is_elf(e.path().string())) argv.push_back(e.path().string());
    ASSERT_GE(argv.size(), 8u) << "the programs";
    support::ProcessOptions o;
    o.cwd = work.path();
    const support::ProcessResult r = support::run(argv, o, 120);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string prefix = "shlibs:Depends=";
    ASSERT_EQ(r.out.rfind(prefix, 0), 0u) << r.out;
    const std::set<std::string> linked = package_names(r.out.substr(prefix.size()));
    ASSERT_FALSE(linked.empty()) << r.out;
    for (const std::string& name : linked)
        EXPECT_EQ(names.count(name), 1u) << name << " is not in " << depends;
}

// The panel's font is Debian's Liberation Sans: a relative link, as
// Debian's policy wants within /usr, to the font of fonts-liberation, on
// which the package depends.
TEST_F(InstallPackage, LinksThePanelsFontToFontsLiberation)
{
    const std::map<std::string, std::string> held = entries(dpkg_deb({"-c", deb()}));
    const std::string font = "usr/share/orvisto/Stock SFML/arial.ttf";
    ASSERT_EQ(held.count(font), 1u);
    const std::string target = held.at(font);
    EXPECT_EQ(target.rfind("../", 0), 0u) << target;
    EXPECT_EQ((fs::path("/" + font).parent_path() / target).lexically_normal().string(),
              "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
    EXPECT_EQ(package_names(dpkg_deb({"-f", deb(), "Depends"})).count("fonts-liberation"), 1u);
}

struct MaintainerStep {
    const char* name;
    const char* script;
    const char* action;
    enum { works, fails, missing } udevadm;
    const char* calls;  // udevadm's command lines, one per line
};

void PrintTo(const MaintainerStep& s, std::ostream* out) { *out << s.name; }

class InstallPackageScripts : public InstallPackage,
                              public testing::WithParamInterface<MaintainerStep> {};

// The rule takes effect when the package is installed, and is forgotten
// when it is removed; a machine whose udev cannot be reached (a container,
// a chroot) installs the package all the same.
TEST_P(InstallPackageScripts, ReloadUdevRules)
{
    const MaintainerStep& s = GetParam();
    support::RunDir control(false), tools(false);
    dpkg_deb({"-e", deb(), control.file("DEBIAN")});
    const std::string script = control.file(std::string("DEBIAN/") + s.script);
    ASSERT_EQ(access(script.c_str(), X_OK), 0) << script;

    const std::string calls = tools.file("calls");
    if (s.udevadm != MaintainerStep::missing) {
        const std::string udevadm = tools.file("udevadm");
        std::ofstream(udevadm) << "#!/bin/sh\necho \"$@\" >> \"" << calls << "\"\nexit "
                               << (s.udevadm == MaintainerStep::fails ? 1 : 0) << "\n";
        chmod(udevadm.c_str(), 0755);
    }
    support::ProcessOptions o;
    o.env = {{"PATH", tools.path()}};
    const support::ProcessResult r = support::run({script, s.action}, o, 30);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(support::read_file(calls), s.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InstallPackageScripts,
    testing::Values(MaintainerStep{"installed", "postinst", "configure", MaintainerStep::works,
                                   "control --reload-rules\n"
                                   "trigger --action=add --subsystem-match=tty "
                                   "--sysname-match=ttyACM* --sysname-match=ttyUSB*\n"},
                    MaintainerStep{"installed_without_udev_running", "postinst", "configure",
                                   MaintainerStep::fails,
                                   "control --reload-rules\n"
                                   "trigger --action=add --subsystem-match=tty "
                                   "--sysname-match=ttyACM* --sysname-match=ttyUSB*\n"},
                    MaintainerStep{"installed_without_udev", "postinst", "configure",
                                   MaintainerStep::missing, ""},
                    MaintainerStep{"removed", "postrm", "remove", MaintainerStep::works,
                                   "control --reload-rules\n"},
                    MaintainerStep{"purged_after_removal", "postrm", "purge", MaintainerStep::works,
                                   "control --reload-rules\n"},
                    MaintainerStep{"upgraded", "postrm", "upgrade", MaintainerStep::works, ""}),
    [](const testing::TestParamInfo<MaintainerStep>& info) {
        return std::string(info.param.name);
    });

// Unpacked anywhere, the package runs as installed: its launcher finds
// its programs and assets beside it, and the stripped programs work.
TEST_F(InstallPackage, RunsUnpackedAsInstalled)
{
    const std::string prefix = unpack() + "/usr";
    // fonts-liberation, on which it depends, as if unpacked beside it.
    const std::string font = "/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
    fs::create_directories(fs::path(prefix + font).parent_path());
    fs::create_symlink("/usr" + font, prefix + font);
    EXPECT_EQ(support::read_file(prefix + "/lib/udev/rules.d/99-orvisto-board.rules"),
              support::read_file(ORVISTO_SOURCE_DIR "/Board/99-orvisto-board.rules"));
    const install::User user(true);
    const support::ProcessResult r =
        install::run_launcher(prefix, user, {"sim", "--mcu", "--frames", "3"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    install::expect_simulated_run(prefix, user, 3);
}

// lintian, where it is installed, down to its informational tags (-I):
// every tag it finds is one the package's overrides give a reason for.
// Shown, the overridden tags would fail --fail-on: the lines are read.
TEST_F(InstallPackage, PassesLintian)
{
    if (support::run({"sh", "-c", "command -v lintian"}, {}, 10).status != 0)
        GTEST_SKIP() << "lintian is not installed (it is in scripts/packages-test.txt)";
    const support::ProcessResult r =
        support::run({"lintian", "-I", "--show-overrides", "--fail-on", "none", deb()}, {}, 280);
    std::istringstream lines(r.out);
    bool reason = false;  // the lines before an overridden tag give its reason
    int overridden = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("N:", 0) == 0) {
            reason = true;
            continue;
        }
        // A build without the distribution's hardening (sanitized, or
        // unoptimised) is told so: that is what it is, not the package's.
        if (!ORVISTO_HARDENED && line.rfind("I: orvisto: hardening-", 0) == 0) continue;
        EXPECT_EQ(line.rfind("O: ", 0), 0u) << line;
        EXPECT_TRUE(reason) << "no reason for " << line;
        reason = false;
        ++overridden;
    }
    EXPECT_GT(overridden, 0) << "the overridden tags are shown: " << r.out;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace
