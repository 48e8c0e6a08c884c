/*
 * Answers sysfs paths of the emulated nodes with text built from the layout, without reading the
 * file system. Both lookups drop paths outside /sys first, then try the character device prefix
 * and the video4linux class prefix through node_after, which parses the node number. sysfs_file
 * goes on to match the file's name, while sysfs_node accepts whatever follows the number.
 */
#include "DevTools/Webcam/sysfs.h"

#include <cstring>

namespace webcam {

namespace {

// The node's number after `prefix` in `path`, with the rest of the path in `rest`.
const Node* node_after(const Layout& layout, const std::string& path, const std::string& prefix,
                       std::string& rest)
{
    if (path.compare(0, prefix.size(), prefix) != 0) return nullptr;
    const std::size_t end = path.find('/', prefix.size());
    // A slash must follow the number, so the bare folder "/sys/class/video4linux/video0" matches
    // no node.
    if (end == std::string::npos) return nullptr;
    const std::string number = path.substr(prefix.size(), end - prefix.size());
    // At most three digits keep std::stoi from throwing. Refusing leading zeros leaves each node
    // one spelling: "video7/name" can match, "video07/name" cannot.
    if (number.empty() || number.size() > 3
        || number.find_first_not_of("0123456789") != std::string::npos
        || (number[0] == '0' && number.size() > 1))
        return nullptr;
    rest = path.substr(end + 1);
    return layout.node_numbered(std::stoi(number));
}

std::string uevent(const Node& node)
{
    return "MAJOR=" + std::to_string(kVideoMajor) + "\nMINOR=" + std::to_string(node.number)
           + "\nDEVNAME=video" + std::to_string(node.number) + "\n";
}

}  // namespace

bool under_sys(const char* path) { return path && std::strncmp(path, "/sys/", 5) == 0; }

std::optional<std::string> sysfs_file(const Layout& layout, const char* path)
{
    if (!under_sys(path)) return std::nullopt;
    std::string rest;
    // The device's own folder: only its uevent is answered here.
    if (const Node* node =
            node_after(layout, path, "/sys/dev/char/" + std::to_string(kVideoMajor) + ":", rest))
        return rest == "uevent" ? std::optional<std::string>(uevent(*node)) : std::nullopt;
    const Node* node = node_after(layout, path, "/sys/class/video4linux/video", rest);
    if (!node) return std::nullopt;
    if (rest == "uevent") return uevent(*node);
    // uvcvideo names both of a camera's nodes after the camera.
    if (rest == "name") return layout.cameras[node->camera].card + "\n";
    if (rest == "index") return std::to_string(node->index) + "\n";
    if (rest == "dev")
        return std::to_string(kVideoMajor) + ":" + std::to_string(node->number) + "\n";
    // Other names in the class folder get no answer, even when the node itself exists.
    return std::nullopt;
}

const Node* sysfs_node(const Layout& layout, const char* path)
{
    if (!under_sys(path)) return nullptr;
    std::string rest;
    const std::string char_devices = "/sys/dev/char/" + std::to_string(kVideoMajor) + ":";
    if (const Node* node = node_after(layout, path, char_devices, rest)) return node;
    return node_after(layout, path, "/sys/class/video4linux/video", rest);
}

}  // namespace webcam
