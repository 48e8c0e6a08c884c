// The machine's cameras, numbered as every program of the tracker numbers
// them: the V4L2 nodes that capture video, in /dev/videoN order. Since Linux
// 4.16 uvcvideo gives each camera a second node that carries only metadata;
// those are not cameras.
#pragma once

#include <string>
#include <vector>

struct VideoNode {
    std::string path;     // "/dev/video2"
    std::string card;     // the driver's name for the device
    std::string by_id;    // the /dev/v4l/by-id link to it, empty when udev made none
    bool captures_video;  // false for a metadata node
};

// Every V4L2 node that answers, by N.
std::vector<VideoNode> video_nodes();
// Paths of the nodes that capture video, by N.
std::vector<std::string> video_capture_nodes();

// The node of camera number `index` (0 the first); empty when there is none.
std::string camera_node(int index);

// Whether `path` names a camera's device: a V4L2 node or a link to one, or,
// while nothing is there, a V4L2 node's name (/dev/videoN, /dev/v4l/...) of
// a camera that is unplugged. Anything else, a file under /dev/shm say, is
// no camera.
bool names_a_camera_device(const std::string& path);
