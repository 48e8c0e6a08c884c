/*
 * Finds out from the running program's own path whether it was installed, and words the doctor's
 * commands and file paths to suit. this_installation() comes first, and its result is passed to
 * the functions that build the advice. Those fall back on relative paths when `installed` is
 * false. The list of udev folders ends in nullptr, which the loops over it rely on.
 */
#include "Doctor/installation.h"

#include <limits.h>
#include <stdlib.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char kRuleName[] = "99-orvisto-board.rules";

// systemd-udevd's own list, and /lib/udev/rules.d, which its manual names
// and where /lib is /usr/lib on a merged system.
const char* const kUdevFolders[] = {"/etc/udev/rules.d",           "/run/udev/rules.d",
                                    "/usr/local/lib/udev/rules.d", "/usr/lib/udev/rules.d",
                                    "/lib/udev/rules.d",           nullptr};

}  // namespace

Installation this_installation()
{
    Installation where;
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) return where;
    // The layout of cmake/install.cmake.
    const fs::path programs = exe.parent_path();
    const fs::path relative = fs::path(ORVISTO_PROGRAMS_DIR);
    fs::path prefix = programs;
    // Climbs one folder for each part of the programs' path. Were that lib/orvisto,
    // /usr/local/lib/orvisto would lead to /usr/local, and joining the two again must give the
    // starting folder; a build folder fails that test and counts as not installed.
    for (auto part = relative.begin(); part != relative.end(); ++part)
        prefix = prefix.parent_path();
    if (prefix / relative != programs) return where;
    where.installed = true;
    where.prefix = prefix.string();
    return where;
}

namespace {

// The launcher, by its name where the prefix's programs are on the PATH.
std::string launcher(const Installation& where)
{
    const bool on_path = where.prefix == "/usr" || where.prefix == "/usr/local";
    return on_path ? std::string("orvisto") : where.prefix + "/bin/orvisto";
}

}  // namespace

std::string flash_command(const Installation& where, const std::string& port)
{
    if (!where.installed) return "scripts/flash-board " + port;
    return launcher(where) + " flash-board " + port;
}

std::string follow_command(const Installation& where)
{
    return where.installed ? launcher(where) + " follow" : std::string("./orvisto-follow");
}

std::string rule_file(const Installation& where)
{
    if (!where.installed) return std::string("Board/") + kRuleName;
    // A prefix of "/" becomes empty, or the path would start with two slashes.
    const std::string root = where.prefix == "/" ? "" : where.prefix;
    return root + "/" ORVISTO_UDEV_RULES_DIR "/" + kRuleName;
}

const char* const* udev_rule_folders() { return kUdevFolders; }

bool udev_reads(const std::string& folder)
{
    // Normalised as text only, so "." and ".." are resolved but links are not followed.
    const fs::path wanted = fs::path(folder).lexically_normal();
    for (const char* const* f = kUdevFolders; *f != nullptr; ++f)
        if (fs::path(*f) == wanted) return true;
    return false;
}
