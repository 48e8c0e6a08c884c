#include "Common/source.h"

#include <cstdlib>
#include <utility>

#include <opencv2/core/utils/logger.hpp>

#include "Common/cameras.h"

Source source_named(const std::string& text)
{
    Source s;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos
        && text.size() < 6) {
        s.index = std::stoi(text);
    } else if (names_a_camera_device(text)) {
        s.path = text;
    } else {
        s.kind = Source::Kind::file;
        s.path = text;
    }
    return s;
}

std::string describe(const Source& source)
{
    switch (source.kind) {
    case Source::Kind::camera:
        return source.path.empty() ? "camera " + std::to_string(source.index) : source.path;
    case Source::Kind::sim:
        return "the simulated camera";
    case Source::Kind::file:
        break;
    }
    return source.path;
}

namespace {

// The video library's back ends each log why they could not open a source;
// the tool says it in one line of its own instead. FFmpeg reads its level
// once, on first use; a level the user set is left alone.
CameraOpener quietly(CameraOpener open)
{
    setenv("OPENCV_FFMPEG_LOGLEVEL", "-8", 0);  // AV_LOG_QUIET
    return [open = std::move(open)] {
        namespace logging = cv::utils::logging;
        const logging::LogLevel level = logging::setLogLevel(logging::LOG_LEVEL_SILENT);
        std::unique_ptr<FrameSource> source = open();
        logging::setLogLevel(level);
        return source;
    };
}

}  // namespace

CameraOpener opener(const Source& source, CameraReads reads)
{
    switch (source.kind) {
    case Source::Kind::camera:
        return quietly(source.path.empty() ? camera_index(source.index, reads)
                                           : camera_device(source.path, reads));
    case Source::Kind::file:
        // A loop that never pauses follows a recording as it would a camera.
        return quietly(video_file(source.path, reads == CameraReads::streaming
                                                   ? RecordingReads::at_its_rate
                                                   : RecordingReads::as_decoded));
    case Source::Kind::sim:
        break;
    }
    return [] { return std::unique_ptr<FrameSource>(); };
}
