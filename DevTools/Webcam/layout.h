// Which /dev/video nodes the emulated machine has, and the cameras behind them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace webcam {

// One physical camera, as its USB descriptors and the scene describe it.
struct CameraInfo {
    std::string card;      // QUERYCAP's card: "product: entity", cut to 31 characters
    std::string bus_info;  // QUERYCAP's bus_info
    std::string by_id;     // udev's name in /dev/v4l/by-id, before "-video-indexN"
    double pan, tilt;      // where it looks in the simulated scene (degrees)
};

enum class NodeKind { video, metadata };

struct Node {
    int number;  // N of /dev/videoN
    int camera;  // index into Layout::cameras
    NodeKind kind;
    int index;  // udev's "index" attribute: 0 video, 1 metadata
};

struct Layout {
    std::string name;
    std::vector<CameraInfo> cameras;
    std::vector<Node> nodes;
    // Kernels from 4.16 on give every UVC camera a metadata node too.
    bool metadata_nodes;

    const Node* node_numbered(int number) const;
    // The node behind /dev/videoN or one of its /dev/v4l/by-id links.
    const Node* node_at(const char* path) const;
    // The by-id link of a node, and the node of a link.
    std::string link_of(const Node& node) const;

    // QUERYCAP's two capability words.
    uint32_t capabilities(const Node& node) const;
    static uint32_t device_caps(const Node& node);
};

std::string node_path(int number);

// "desktop", "laptop" or "legacy".
std::optional<Layout> layout_named(const std::string& name);

}  // namespace webcam
