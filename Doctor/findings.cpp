#include "Doctor/findings.h"

#include "Board/host/shown_bytes.h"

namespace {

const char* label(Severity severity)
{
    switch (severity) {
    case Severity::ok:
        return "ok";
    case Severity::problem:
        return "problem";
    case Severity::note:
        return "note";
    }
    return "?";
}

}  // namespace

void Findings::add(Severity severity, const std::string& text)
{
    all_.push_back({severity, text});
    // Whole, and one line: a name from elsewhere may hold a NUL or a line end.
    const std::string line = std::string(label(severity)) + ": " + without_controls(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
}

int Findings::exit_status() const
{
    for (const Finding& f : all_)
        if (f.severity == Severity::problem) return 1;
    return 0;
}
