// What orvisto-doctor found: one line per check, in the order they ran.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

enum class Severity { ok, problem, note };

struct Finding {
    Severity severity;
    std::string text;
};

class Findings {
public:
    // Each is printed as it is found, so a slow check shows what came before.
    explicit Findings(std::FILE* out) : out_(out) {}

    void ok(const std::string& text) { add(Severity::ok, text); }
    void problem(const std::string& text) { add(Severity::problem, text); }
    void note(const std::string& text) { add(Severity::note, text); }

    const std::vector<Finding>& all() const { return all_; }
    // 0 when nothing stops or spoils the tracker, else 1.
    int exit_status() const;

private:
    void add(Severity severity, const std::string& text);
    std::FILE* out_;
    std::vector<Finding> all_;
};
