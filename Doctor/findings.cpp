#include "Doctor/findings.h"

#include "Board/host/shown_bytes.h"

const char* severity_word(Severity severity)
{
    switch (severity) {
    case Severity::ok:
        return "ok";
    case Severity::note:
        return "note";
    case Severity::problem:
        return "problem";
    }
    return "?";
}

void Findings::add(Severity severity, const std::string& text)
{
    if (severity > result_) result_ = severity;
    // Indented: the check's own line, with its result, follows them. Whole,
    // and one line: a name from elsewhere may hold a NUL or a line end.
    const std::string line =
        std::string("  ") + severity_word(severity) + ": " + without_controls(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
}
