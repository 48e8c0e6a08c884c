#include "DevTools/Webcam/event_log.h"

#include <fcntl.h>

#include "DevTools/Webcam/libc.h"

namespace webcam {

void EventLog::write(const std::string& line) const
{
    if (path_.empty()) return;
    // One write of a whole line on an appending file: lines of several
    // processes never interleave.
    const int fd = libc_open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string whole = line + "\n";
    (void)!libc_write(fd, whole.data(), whole.size());
    libc_close(fd);
}

}  // namespace webcam
