#include "Doctor/findings.h"

namespace {

const char* label(Severity severity)
{
    switch (severity) {
    case Severity::ok: return "ok";
    case Severity::problem: return "problem";
    case Severity::note: return "note";
    }
    return "?";
}

}  // namespace

void Findings::add(Severity severity, const std::string& text)
{
    all_.push_back({severity, text});
    std::fprintf(out_, "%s: %s\n", label(severity), text.c_str());
    std::fflush(out_);
}

int Findings::exit_status() const
{
    for (const Finding& f : all_)
        if (f.severity == Severity::problem) return 1;
    return 0;
}
