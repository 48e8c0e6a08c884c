// The emulation's record of what the programs did with the cameras, one
// line an event, shared by every process of a run.
#pragma once

#include <string>

namespace webcam {

class EventLog {
public:
    // path: empty for no record.
    explicit EventLog(std::string path) : path_(std::move(path)) {}
    void write(const std::string& line) const;

private:
    std::string path_;
};

}  // namespace webcam
