#include "Follow/line_reader.h"

void LineReader::add(const char* bytes, std::size_t n) { partial_.append(bytes, n); }

std::optional<LineReader::Line> LineReader::next()
{
    const std::size_t end = partial_.find('\n');
    if (end == std::string::npos) {
        // Nothing of an overlong line is kept but the knowledge of it.
        if (partial_.size() >= longest_) {
            overlong_ = true;
            partial_.clear();
        }
        return std::nullopt;
    }
    Line line{partial_.substr(0, end), overlong_ || end + 1 > longest_};
    partial_.erase(0, end + 1);
    overlong_ = false;
    if (line.too_long) line.text.clear();
    return line;
}
