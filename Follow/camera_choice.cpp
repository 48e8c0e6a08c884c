/*
 * Settles which camera to open and builds the text that names it, in which camera_line() adds the
 * card's name where one is found and unopened_camera() reuses that line.
 */
#include "Follow/camera_choice.h"

#include <filesystem>
#include <vector>

#include "Common/cameras.h"

namespace {

// The card's name of a camera node, when it is one.
std::string card_of(const std::string& path)
{
    std::error_code ec;
    // Resolves links, so a by-id path matches its /dev/video node; with `ec` a failure does not
    // throw, and the path as given is still compared.
    const std::string real = std::filesystem::weakly_canonical(path, ec).string();
    for (const VideoNode& n : video_nodes())
        if (n.path == path || n.path == real) return n.card;
    return "";
}

}  // namespace

std::optional<Source> chosen_camera(const FollowOptions& o)
{
    if (o.camera) return o.camera;
    const std::vector<std::string> nodes = video_capture_nodes();
    if (nodes.empty()) return std::nullopt;
    Source s;
    s.path = nodes.back();
    return s;
}

std::string camera_line(const Source& s)
{
    std::string path =
        s.kind == Source::Kind::camera && s.path.empty() ? camera_node(s.index) : s.path;
    if (path.empty()) return describe(s);
    const std::string card = s.kind == Source::Kind::camera ? card_of(path) : "";
    return card.empty() ? path : path + " (" + card + ")";
}

std::string unopened_camera(const Source& s)
{
    // Only here would camera_line() have no path to show.
    const bool nameless =
        s.kind == Source::Kind::camera && s.path.empty() && camera_node(s.index).empty();
    return nameless ? describe(s) : "the camera " + camera_line(s);
}
