// What one of orvisto-doctor's checks found: a line each, in the order found.
#pragma once

#include <cstdio>
#include <string>

// From the best to the worst: a check's result is the worst it found.
enum class Severity { ok, note, problem };

// "ok", "note" or "problem".
const char* severity_word(Severity severity);

class Findings {
public:
    // Each is printed as it is found, so a slow check shows what came before.
    explicit Findings(std::FILE* out) : out_(out) {}

    void ok(const std::string& text) { add(Severity::ok, text); }
    void problem(const std::string& text) { add(Severity::problem, text); }
    void note(const std::string& text) { add(Severity::note, text); }

    // The worst finding so far; ok while there is none.
    Severity result() const { return result_; }

private:
    void add(Severity severity, const std::string& text);
    std::FILE* out_;
    Severity result_ = Severity::ok;
};
