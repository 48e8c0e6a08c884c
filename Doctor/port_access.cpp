/*
 * Turns what the kernel and the account databases tell about a serial device into advice for the
 * user. Group membership is looked up twice, in the database and in the running process, because
 * the two can differ until the next login. The questions about other processes rest on listing
 * /proc, where an entry that cannot be read counts as absent. Devices are compared by number, so
 * that different names for one port match.
 */
#include "Doctor/port_access.h"

#include <dirent.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The primary group is tested first because a group's member list need not name the users who have
// it as their primary one.
bool in_group_database(const std::string& user, gid_t primary, gid_t gid)
{
    if (primary == gid) return true;
    const group* const g = getgrgid(gid);
    if (g == nullptr) return false;
    for (char** member = g->gr_mem; *member != nullptr; ++member)
        if (user == *member) return true;
    return false;
}

bool in_this_session(gid_t gid)
{
    // getgroups need not list the effective group, which is the one that newgrp changes.
    if (getegid() == gid) return true;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0 && getgroups(count, groups.data()) < 0) return false;
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// The names in `folder`, sorted as text ("10" before "9"), without the hidden ones. A folder that
// cannot be opened gives an empty list, the same as an empty one.
std::vector<std::string> folder_entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool all_digits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string command_name(const std::string& pid)
{
    std::string name;
    std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
    return name;
}

// The device of this process's controlling terminal, from /proc/self/stat
// (0 when it has none).
dev_t controlling_terminal()
{
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name, in parentheses, may hold spaces: count from its end.
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(stat.substr(end + 1));
    std::string state, ppid, pgrp, session;
    unsigned long tty_nr = 0;
    fields >> state >> ppid >> pgrp >> session >> tty_nr;
    // For tty_nr 0x8803 the major is 0x88 (136) and the minor 3. The minor's bits above the low
    // eight sit from bit 20 up, and the shift by 12 brings them down to bit 8.
    return makedev((tty_nr >> 8) & 0xfff, (tty_nr & 0xff) | ((tty_nr >> 12) & 0xfff00));
}

}  // namespace

std::string permission_advice(const std::string& port, const struct stat& st)
{
    const group* const g = getgrgid(st.st_gid);
    // Copied into a string at once: in_group_database calls getgrgid again, which may overwrite
    // the record that g points to.
    const std::string group_name = g ? g->gr_name : std::to_string(st.st_gid);
    const passwd* const me = getpwuid(getuid());
    const std::string user = me ? me->pw_name : std::to_string(getuid());
    const gid_t primary = me ? me->pw_gid : getgid();
    if (!in_group_database(user, primary, st.st_gid))
        return "you may not open " + port + ": it belongs to the group " + group_name + ", and "
               + user + " is not in it; join it with: sudo adduser " + user + " " + group_name
               + ", then log out and in again";
    if (!in_this_session(st.st_gid))
        return "you may not open " + port + ": " + user + " joined the group " + group_name
               + " after this session began; log out and in again";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
    // By now the user is in the group, so only the group's bits matter: 600 gives neither, 640
    // lacks the write, and otherwise, as with 620, the read is taken to be what is missing.
    const char* const refused = (st.st_mode & 0060) == 0   ? "neither read nor write it"
                                : (st.st_mode & 0020) == 0 ? "not write it"
                                                           : "not read it";
    return "you may not open " + port + ": its mode is " + mode + ", which lets its group "
           + group_name + ", yours, " + refused
           + "; a tool changed it: plug the board in again "
             "(udev gives serial ports the mode 660), or run: sudo chmod 660 "
           + port;
}

std::vector<PortHolder> port_holders(const struct stat& st)
{
    std::vector<PortHolder> holders;
    const std::string me = std::to_string(getpid());
    for (const std::string& pid : folder_entries("/proc")) {
        if (!all_digits(pid) || pid == me) continue;
        const std::string fds = "/proc/" + pid + "/fd";
        for (const std::string& fd : folder_entries(fds)) {
            struct stat target;
            // stat follows the link to the open file itself; it fails when the process or
            // descriptor has gone meanwhile, or may not be looked into.
            if (stat((fds + "/" + fd).c_str(), &target) != 0) continue;
            if (S_ISCHR(target.st_mode) && target.st_rdev == st.st_rdev) {
                holders.push_back({std::stoi(pid), command_name(pid)});
                // One entry for a process, however many descriptors it has on the port.
                break;
            }
        }
    }
    return holders;
}

bool process_running(const std::string& name)
{
    for (const std::string& pid : folder_entries("/proc"))
        if (all_digits(pid) && command_name(pid) == name) return true;
    return false;
}

std::vector<std::string> serial_ports()
{
    const std::string folder = "/dev/serial/by-id";
    std::vector<std::string> ports;
    for (const std::string& name : folder_entries(folder)) {
        char target[PATH_MAX];
        if (realpath((folder + "/" + name).c_str(), target) == nullptr) continue;
        ports.push_back(name + " -> " + target);
    }
    return ports;
}

bool is_own_terminal(dev_t device)
{
    if (device == makedev(5, 0) || device == controlling_terminal()) return true;
    // A standard stream may be a terminal other than the controlling one, so each is compared too.
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat st;
        if (isatty(fd) && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device)
            return true;
    }
    return false;
}
