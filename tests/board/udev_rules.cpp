/*
 * Works out what a rules text does to a described device by walking its lines from top to bottom.
 * Each line is split into keys; the match keys are tested against the device, and only if they all
 * hold are the assignments written to the outcome. A pending GOTO label is the one state carried
 * from line to line. Keys it does not know are reported as googletest failures, so it has to be
 * called from within a running test.
 */
#include "tests/board/udev_rules.h"

#include <fnmatch.h>

#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace {

struct Key {
    std::string name, attr, op, value;
};

std::vector<Key> keys_of(const std::string& line)
{
    // The two-character operators stand before the bare = so that == is not read as = with a stray
    // sign. ENV{A}="b" gives ENV, A, = and b; without braces the attribute is empty.
    static const std::regex key(
        R"re(\s*([A-Z_]+)(\{([^}]*)\})?\s*(==|!=|\+=|:=|=)\s*"([^"]*)"\s*,?)re");
    std::vector<Key> keys;
    for (std::sregex_iterator at(line.begin(), line.end(), key), end; at != end; ++at)
        keys.push_back({(*at)[1], (*at)[3], (*at)[4], (*at)[5]});
    return keys;
}

// A glob, or several joined by "|".
bool glob_matches(const std::string& patterns, const std::string& text)
{
    std::istringstream alternatives(patterns);
    for (std::string pattern; std::getline(alternatives, pattern, '|');)
        if (fnmatch(pattern.c_str(), text.c_str(), 0) == 0) return true;
    return false;
}

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    // The search resumes after the inserted text, which may itself contain what is sought: with
    // "/tmp/dev/" put in for "/dev/", starting again from the same place would never end.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::string substituted(std::string text, const UdevDevice& device)
{
    for (const char* name : {"$devnode", "%N"}) text = replaced(text, name, device.devnode);
    for (const char* name : {"$kernel", "%k"}) text = replaced(text, name, device.kernel);
    return text;
}

bool program_succeeds(const std::string& command, const UdevDevice& device)
{
    // Done before the substitution, so that only paths written in the rule move to the test's
    // folder and the device's own devnode goes in as given.
    const std::string in_our_dev = replaced(command, "/dev/", device.dev_folder + "/");
    return support::run(udev_words(substituted(in_our_dev, device)), {}, 10).status == 0;
}

bool matches(const Key& key, const UdevDevice& device)
{
    // Comparing with this turns the result round for !=: KERNEL!="ttyUSB*" on ttyUSB0 matches the
    // glob, so the key fails.
    const bool want = key.op == "==";
    if (key.name == "ACTION") return glob_matches(key.value, device.action) == want;
    if (key.name == "SUBSYSTEM") return glob_matches(key.value, device.subsystem) == want;
    if (key.name == "KERNEL") return glob_matches(key.value, device.kernel) == want;
    if (key.name == "ATTRS" && key.attr == "idVendor" && want)
        return !device.vendor.empty() && glob_matches(key.value, device.vendor);
    if (key.name == "PROGRAM") return program_succeeds(key.value, device);
    ADD_FAILURE() << "a key the test cannot judge: " << key.name << "{" << key.attr << "}"
                  << key.op;
    return false;
}

bool is_assignment(const Key& key)
{
    // PROGRAM counts as a match key whatever its operator, since its exit status decides whether
    // the line applies.
    return key.op != "==" && key.op != "!=" && key.name != "PROGRAM";
}

void assign(const Key& key, const UdevDevice& device, UdevOutcome& out, std::string& skipping_to)
{
    // LABEL has no effect when reached in the normal run of lines; it matters only as the target
    // of a skip.
    if (!is_assignment(key) || key.name == "LABEL") return;
    if (key.name == "ENV" && key.op == "=")
        out.env[key.attr] = key.value;
    else if (key.name == "SYMLINK" && key.op == "+=")
        out.symlinks.push_back(substituted(key.value, device));
    else if (key.name == "RUN" && key.op == "+=")
        out.run.push_back(substituted(key.value, device));
    else if (key.name == "GOTO")
        skipping_to = key.value;
    else
        ADD_FAILURE() << "an assignment the test cannot judge: " << key.name << key.op;
}

}  // namespace

UdevOutcome apply_udev_rules(const std::string& rules, const UdevDevice& device)
{
    UdevOutcome out;
    std::string skipping_to;  // a GOTO's label
    std::istringstream lines(rules);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const std::vector<Key> keys = keys_of(line);
        // Only a line whose first key is the awaited LABEL ends the skip, and the search goes
        // forward only.
        if (!skipping_to.empty()) {
            if (keys[0].name == "LABEL" && keys[0].value == skipping_to) skipping_to.clear();
            continue;
        }
        bool all_match = true;
        // Stops at the first key that fails, so a PROGRAM written after it is not run.
        for (const Key& key : keys)
            if (!is_assignment(key) && !(all_match = matches(key, device))) break;
        if (!all_match) continue;
        // A second pass, so an assignment written ahead of a failing match on the same line has no
        // effect.
        for (const Key& key : keys) assign(key, device, out, skipping_to);
    }
    EXPECT_EQ(skipping_to, "") << "a GOTO with no LABEL after it";
    return out;
}
