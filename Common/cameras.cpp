/*
 * Tries /dev/video0 to /dev/video255, asks each character device for its capabilities, then
 * attaches the by-id links, giving a list in ascending number. The capture paths are filtered from
 * that list and the index lookup picks from them, so each call scans again and an index can shift
 * when a camera comes or goes. The path check stands apart: it opens nothing and goes by device
 * number or, when stat fails, by spelling.
 */
#include "Common/cameras.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include <linux/videodev2.h>

namespace {

// The kernel numbers V4L2 nodes below this; unplugging leaves gaps, so every
// number is looked at.
constexpr int kNodeNumbers = 256;
// The character devices of video4linux.
constexpr unsigned kVideoMajor = 81;
const char kById[] = "/dev/v4l/by-id";

std::optional<VideoNode> query(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    v4l2_capability cap{};
    // A device that does not answer this query is no V4L2 node and is left out of the list.
    const bool queried = ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    close(fd);
    if (!queried) return std::nullopt;
    // The node's own capabilities where the driver reports them per node
    // (since Linux 3.3), the whole device's otherwise.
    const unsigned caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    const char* card = reinterpret_cast<const char*>(cap.card);
    // The card name sits in a fixed-size field, so its length is bounded by the field even without
    // a terminator.
    return VideoNode{path,
                     std::string(card, strnlen(card, sizeof cap.card)),
                     {},
                     (caps & V4L2_CAP_VIDEO_CAPTURE) != 0};
}

// udev's persistent names, each pointing at ../../videoN.
void add_links(std::vector<VideoNode>& nodes)
{
    DIR* dir = opendir(kById);
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string link = std::string(kById) + "/" + entry->d_name;
        char target[64];
        // readlink adds no terminator, so one byte is held back for it. The entries "." and ".."
        // are not links; they fail here and are skipped.
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        const char* name = std::strrchr(target, '/');
        // "../../video2" becomes "/dev/video2"; a target without a slash is taken whole.
        const std::string node = std::string("/dev/") + (name ? name + 1 : target);
        // When several links lead to one node the first in string order wins, whatever order
        // readdir gives.
        for (VideoNode& v : nodes)
            if (v.path == node && (v.by_id.empty() || link < v.by_id)) v.by_id = link;
    }
    closedir(dir);
}

}  // namespace

std::vector<VideoNode> video_nodes()
{
    std::vector<VideoNode> nodes;
    for (int n = 0; n < kNodeNumbers; ++n) {
        const std::string path = "/dev/video" + std::to_string(n);
        struct stat st;
        // Gaps in the numbering fail the stat and are passed over.
        if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
        if (std::optional<VideoNode> node = query(path)) nodes.push_back(std::move(*node));
    }
    add_links(nodes);
    return nodes;
}

std::vector<std::string> video_capture_nodes()
{
    std::vector<std::string> paths;
    for (const VideoNode& node : video_nodes())
        if (node.captures_video) paths.push_back(node.path);
    return paths;
}

std::string camera_node(int index)
{
    const std::vector<std::string> nodes = video_capture_nodes();
    // With capture nodes video0 and video2, index 1 gives /dev/video2 and index 2 an empty string.
    return index >= 0 && index < static_cast<int>(nodes.size()) ? nodes[index] : std::string();
}

bool names_a_camera_device(const std::string& path)
{
    struct stat st;
    // What exists is judged by its device alone, whatever its name; stat follows links, so a by-id
    // link is judged by its target.
    if (stat(path.c_str(), &st) == 0)
        return S_ISCHR(st.st_mode) && major(st.st_rdev) == kVideoMajor;
    // At least one digit and nothing else must follow: /dev/video2 passes, /dev/video and
    // /dev/video2x do not.
    const std::string video = "/dev/video";
    return path.rfind("/dev/v4l/", 0) == 0
           || (path.size() > video.size() && path.rfind(video, 0) == 0
               && path.find_first_not_of("0123456789", video.size()) == std::string::npos);
}
