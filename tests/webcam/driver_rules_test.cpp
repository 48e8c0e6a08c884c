// The emulated webcams against uvcvideo's rules, one rule a row: each row
// asks a node one question through the C library (webcam_probe) under
// orvisto-webcam, and checks the answer the driver gives.
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

using Answer = std::map<std::string, std::string>;

struct Rule {
    const char* name;
    const char* layout;
    // The command under the launcher; "@probe" stands for webcam_probe.
    std::vector<std::string> command;
    Answer expected;                       // keys the answer must give as here
    std::vector<std::string> logged = {};  // lines the launcher's log must hold
    std::function<void(const Answer&)> also = {};
    std::vector<std::string> options = {};  // the launcher's, before --log
};
void PrintTo(const Rule& r, std::ostream* os) { *os << r.name; }

// Works on a copy, since the row is const. The argument may be the bare word or a script that
// holds it several times, as kSetThenRead does three times. The path put in must not contain the
// word itself, as each search begins again at the front.
std::string with_probe(std::string s)
{
    for (std::size_t at; (at = s.find("@probe")) != std::string::npos;)
        s.replace(at, 6, WEBCAM_PROBE);
    return s;
}

// Splits each line at its first '=', so "a=b=c" gives key a and value b=c. Lines without one are
// skipped, and a key with nothing after it gets an empty value, as camera_1 does on the desktop.
// Of a repeated key the last line wins, which the scripts have to mind.
Answer parse(const std::string& out)
{
    Answer answer;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            answer[line.substr(0, eq)] = line.substr(eq + 1);
    return answer;
}

// Compares whole lines, so "auto_exposure=1" is not satisfied by "auto_exposure=10", as a plain
// find would be.
bool has_line(const std::string& text, const std::string& line)
{
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);)
        if (l == line) return true;
    return false;
}

class DriverRules : public testing::TestWithParam<Rule> {};

TEST_P(DriverRules, AnswerAsUvcvideoDoes)
{
    const Rule& rule = GetParam();
    support::RunDir dir(false);
    const std::string log = dir.file("webcam.log");
    std::vector<std::string> argv{support::build_path("orvisto-webcam"), "--layout", rule.layout};
    argv.insert(argv.end(), rule.options.begin(), rule.options.end());
    for (const char* arg : {"--log", log.c_str(), "--"}) argv.emplace_back(arg);
    for (const std::string& arg : rule.command) argv.push_back(with_probe(arg));
    support::ProcessOptions in_dir;
    in_dir.cwd = dir.path();
    const support::ProcessResult r = support::run(argv, in_dir, 30);
    ASSERT_EQ(r.status, 0) << r.err;

    const Answer answer = parse(r.out);
    for (const auto& [key, value] : rule.expected) {
        ASSERT_TRUE(answer.count(key)) << key << " missing from\n" << r.out;
        EXPECT_EQ(answer.at(key), value) << key;
    }
    const std::string logged = support::read_file(log);
    for (const std::string& line : rule.logged)
        EXPECT_TRUE(has_line(logged, line)) << line << " not in\n" << logged;
    if (rule.also) rule.also(answer);
}

// Text, not numbers, as they go to the probe as arguments. The scripts spell the same ids out, so
// a change here has to be made there too.
const char kAutoExposure[] = "0x009a0901", kExposure[] = "0x009a0902";
// Three separate processes, so the value read at the end must have outlived the one that set it.
// Auto exposure goes to 1, the manual mode, before the exposure time is set to 300. The first two
// send their output away, leaving only the reader's keys to parse.
const std::string kSetThenRead = "@probe set-control /dev/video0 0x009a0901 1 >/dev/null"
                                 " && @probe set-control /dev/video0 0x009a0902 300 >/dev/null"
                                 " && @probe get-control /dev/video0 0x009a0902";

const std::string kSecondStreamer = "@probe hold /dev/video0 > hold.out & "
                                    "until grep -q streaming hold.out; do sleep 0.05; done; "
                                    "@probe take /dev/video0; kill $!; wait $! 2>/dev/null; "
                                    "@probe reqbufs /dev/video0 2 | sed s/^reqbufs=/after=/";
const std::string kEventFromAnother =
    "@probe await-event /dev/video0 > event.out & "
    "until grep -q subscribe event.out; do sleep 0.05; done; "
    "@probe set-control /dev/video0 0x00980900 20 > /dev/null; wait $!; cat event.out";
const std::string kSysfsIndex = "echo capture=$(cat /sys/class/video4linux/video2/index); "
                                "echo metadata=$(cat /sys/class/video4linux/video3/index)";
const std::string kLinkTests =
    "l=/dev/v4l/by-id/usb-Chicony_Electronics_Co._Ltd._Integrated_Camera_0001-video-index0; "
    "test -L $l && echo link=yes; test -c $l && echo node=yes; "
    "echo listed=$(ls /dev | grep '^video' | sort | tr '\\n' ' ' | sed 's/ $//')";

INSTANTIATE_TEST_SUITE_P(
    Rules, DriverRules,
    testing::Values(
        // The device's capabilities on each node, the node's own in device_caps.
        Rule{"querycap_video_node",
             "laptop",
             {"@probe", "querycap", "/dev/video0"},
             {{"querycap", "ok"},
              {"driver", "uvcvideo"},
              {"card", "Integrated Camera: Integrated C"},
              {"capabilities", "0x84a00001"},
              {"device_caps", "0x04200001"}},
             {"open /dev/video0"}},
        Rule{"querycap_metadata_node",
             "laptop",
             {"@probe", "querycap", "/dev/video1"},
             {{"capabilities", "0x84a00001"}, {"device_caps", "0x04a00000"}}},
        Rule{"querycap_usb_webcam",
             "laptop",
             {"@probe", "querycap", "/dev/video2"},
             {{"card", "USB 2.0 Camera: USB 2.0 Camera"}, {"device_caps", "0x04200001"}}},
        Rule{"querycap_usb_metadata",
             "laptop",
             {"@probe", "querycap", "/dev/video3"},
             {{"device_caps", "0x04a00000"}}},
        Rule{"querycap_desktop_metadata",
             "desktop",
             {"@probe", "querycap", "/dev/video1"},
             {{"card", "USB 2.0 Camera: USB 2.0 Camera"}, {"device_caps", "0x04a00000"}}},
        Rule{"querycap_before_metadata_nodes",
             "legacy",
             {"@probe", "querycap", "/dev/video1"},
             {{"card", "USB 2.0 Camera: USB 2.0 Camera"},
              {"capabilities", "0x84200001"},
              {"device_caps", "0x04200001"}}},
        // The cameras, counted as the tracker counts them.
        Rule{"cameras_laptop",
             "laptop",
             {"@probe", "cameras"},
             {{"cameras", "/dev/video0 /dev/video2"}, {"camera_1", "/dev/video2"}}},
        Rule{"cameras_legacy",
             "legacy",
             {"@probe", "cameras"},
             {{"cameras", "/dev/video0 /dev/video1"}, {"camera_1", "/dev/video1"}}},
        Rule{"cameras_desktop",
             "desktop",
             {"@probe", "cameras"},
             {{"cameras", "/dev/video0"}, {"camera_1", ""}}},
        // Formats: none for video on a metadata node; the nearest offered elsewhere.
        Rule{"metadata_node_refuses_video_formats",
             "laptop",
             {"@probe", "video-format", "/dev/video3"},
             {{"g_fmt", "EINVAL"}, {"s_fmt", "EINVAL"}, {"enum_fmt", "EINVAL"}}},
        Rule{"video_node_sets_the_nearest_format",
             "laptop",
             {"@probe", "video-format", "/dev/video2"},
             {{"g_fmt", "ok"}, {"s_fmt", "ok"}, {"format", "1280x720 MJPG"}, {"enum_fmt", "ok"}}},
        // REQBUFS as videobuf2 clamps it.
        Rule{"reqbufs_one",
             "desktop",
             {"@probe", "reqbufs", "/dev/video0", "1"},
             {{"reqbufs", "ok"}, {"count", "1"}}},
        Rule{"reqbufs_at_most_32",
             "desktop",
             {"@probe", "reqbufs", "/dev/video0", "40"},
             {{"reqbufs", "ok"}, {"count", "32"}}},
        Rule{"reqbufs_none_frees",
             "desktop",
             {"@probe", "reqbufs", "/dev/video0", "0"},
             {{"reqbufs", "ok"}, {"count", "0"}}},
        Rule{"reqbufs_metadata_node",
             "desktop",
             {"@probe", "reqbufs", "/dev/video1", "4"},
             {{"reqbufs", "EINVAL"}}},
        // The queue.
        Rule{"dqbuf_without_a_frame",
             "desktop",
             {"@probe", "dqbuf-empty", "/dev/video0"},
             {{"streamon", "ok"}, {"dqbuf", "EAGAIN"}, {"readable", "0"}},
             {"stream /dev/video0 640x480 YUYV buffers=2"}},
        Rule{"drops_counted_in_the_sequence",
             "desktop",
             {"@probe", "drops", "/dev/video0"},
             {{"monotonic", "yes"}},
             {},
             [](const Answer& a) {
                 // The unqueued pause dropped frames, and the sequence counts them.
                 EXPECT_GT(std::stoi(a.at("sequence_gap")), 1);
                 EXPECT_EQ(a.at("sequence_gap"), a.at("frames_between_stamps"));
             }},
        // With buffers always queued the camera delivers every capture, 30 a
        // second; a late wake-up under load may drop one, as a camera does.
        Rule{"buffers_filled_in_queue_order",
             "desktop",
             {"@probe", "fill-order", "/dev/video0"},
             {{"order", "012"}},
             {},
             [](const Answer& a) { EXPECT_GE(std::stoi(a.at("consecutive")), 25); }},
        Rule{"reqbufs_none_gives_up_the_camera",
             "desktop",
             {"@probe", "give-back", "/dev/video0", "/dev/video0"},
             {{"reqbufs_0", "ok"},
              {"streamon_after", "EINVAL"},
              {"other_s_fmt", "ok"},
              {"other_reqbufs", "ok"}}},
        Rule{"blocking_dqbuf_interrupted",
             "desktop",
             {"@probe", "interrupted-dqbuf", "/dev/video0"},
             {{"dqbuf", "EINTR"}}},
        Rule{"poll_before_streamon_is_an_error",
             "desktop",
             {"@probe", "poll-idle", "/dev/video0"},
             {{"ready", "1"},
              {"pollerr", "yes"},
              {"pollin", "no"},
              {"epoll_ready", "1"},
              {"epollerr", "yes"},
              {"subscribe", "ok"},
              {"pollpri", "yes"},
              {"epollpri", "yes"},
              {"dqevent", "ok"},
              {"event_value", "0"}}},
        Rule{"copies_of_the_descriptor",
             "laptop",
             {"@probe", "copies", "/dev/video2", "/dev/video2"},
             {{"dup_querycap", "ok"},
              {"fopen_querycap", "ok"},
              {"null_unknown", "ENOTTY"},
              {"null_log_status", "ENOTTY"},
              {"null_g_std", "ENOTTY"},
              {"null_s_std", "EFAULT"},
              {"null_querycap", "EFAULT"}}},
        Rule{"priorities",
             "desktop",
             {"@probe", "priority", "/dev/video0", "/dev/video0"},
             {{"g_priority", "ok"},
              {"default", "2"},
              {"s_priority", "ok"},
              {"seen_by_other", "3"},
              {"other_s_fmt", "EBUSY"},
              {"s_priority_0", "EINVAL"},
              {"s_priority_4", "EINVAL"}}},
        // uvcvideo's queue has one owner, whichever program the other file is in.
        Rule{"second_file_of_the_same_program_busy",
             "desktop",
             {"@probe", "second-handle", "/dev/video0", "/dev/video0"},
             {{"streaming", "ok"},
              {"other_s_fmt", "EBUSY"},
              {"other_reqbufs", "EBUSY"},
              {"other_streamon", "EBUSY"},
              {"other_qbuf", "EBUSY"}}},
        // Another program streams: the camera is busy across processes, and free once it ends.
        Rule{"second_streamer_busy",
             "desktop",
             {"sh", "-c", kSecondStreamer},
             {{"s_fmt", "EBUSY"}, {"reqbufs", "EBUSY"}, {"after", "ok"}}},
        Rule{"forked_child_keeps_the_parents_hold",
             "desktop",
             {"@probe", "fork-close", "/dev/video0", "/dev/video0"},
             {{"reqbufs", "ok"}, {"other_s_fmt", "EBUSY"}, {"other_reqbufs", "EBUSY"}}},
        Rule{"control_event_from_another_process",
             "desktop",
             {"sh", "-c", kEventFromAnother},
             {{"subscribe", "ok"},
              {"told", "yes"},
              {"dqevent", "ok"},
              {"event_value", "20"},
              {"event_changes", "1"}}},
        // sysfs's index: the node's place among its camera's nodes, not its number.
        Rule{"sysfs_index_within_the_camera",
             "laptop",
             {"sh", "-c", kSysfsIndex},
             {{"capture", "0"}, {"metadata", "1"}}},
        // Unplugged while a blocking DQBUF waits: the V4L2 core's answers for
        // an unregistered device, and udev takes the nodes away.
        Rule{"unplugged_webcam_is_gone",
             "laptop",
             {"@probe", "unplug", "/dev/video2", "/dev/video2"},
             {{"frames", "5"},
              {"dqbuf", "ENODEV"},
              {"qbuf", "ENODEV"},
              {"streamon", "ENODEV"},
              {"querycap", "ENODEV"},
              {"ready", "1"},
              {"pollerr", "yes"},
              {"pollhup", "yes"},
              {"pollin", "no"},
              {"epoll_ready", "1"},
              {"epollhup", "yes"},
              {"open", "ENOENT"},
              {"stat", "ENOENT"},
              {"cameras", "1"}},
             {"unplug /dev/video2"},
             {},
             {"--unplug-after", "5"}},
        Rule{"by_id_link_is_a_link",
             "laptop",
             {"sh", "-c", kLinkTests},
             {{"link", "yes"}, {"node", "yes"}, {"listed", "video0 video1 video2 video3"}}},
        // uvcvideo's metadata: the host's time and SOF, then the payload header (PTS and SCR).
        Rule{"metadata_node_streams_payload_headers",
             "laptop",
             {"@probe", "metadata", "/dev/video3"},
             {{"reqbufs", "ok"},
              {"streamon", "ok"},
              {"sizes", "22/12 22/12"},
              {"header_flags", "8c 8c"},
              {"stamped", "yes"}},
             {"stream /dev/video3 UVCH buffers=2"},
             [](const Answer& a) { EXPECT_NE(a.at("fid_first"), a.at("fid_second")); }},
        Rule{"streamoff_returns_the_buffers",
             "desktop",
             {"@probe", "streamoff", "/dev/video0"},
             {{"streamoff", "ok"}, {"held_by_driver", "0"}, {"requeue", "ok"}}},
        // Controls.
        Rule{"control_set_and_read_back",
             "desktop",
             {"@probe", "set-control", "/dev/video0", kAutoExposure, "1"},
             {{"name", "Auto Exposure"}, {"s_ctrl", "ok"}, {"g_ctrl", "ok"}, {"value", "1"}},
             {"control /dev/video0 auto_exposure=1"}},
        // uvcvideo checks the master in VIDIOC_S_EXT_CTRLS only: VIDIOC_S_CTRL keeps the value.
        Rule{"exposure_time_kept_under_auto_exposure",
             "desktop",
             {"@probe", "set-control", "/dev/video0", kExposure, "300"},
             {{"name", "Exposure Time, Absolute"}, {"s_ctrl", "ok"}, {"value", "300"}}},
        Rule{"exposure_time_tried_not_set_under_auto_exposure",
             "desktop",
             {"@probe", "try-controls", "/dev/video0"},
             {{"try_ext_ctrls", "ok"},
              {"after_try", "156"},
              {"s_ext_ctrls", "EACCES"},
              {"g_ext_ctrls_request", "EINVAL"}}},
        Rule{"exposure_mode_not_offered",
             "desktop",
             {"@probe", "set-control", "/dev/video0", kAutoExposure, "2"},
             {{"s_ctrl", "EINVAL"}, {"value", "3"}}},
        Rule{"controls_in_one_request",
             "desktop",
             {"@probe", "ext-controls", "/dev/video0"},
             {{"s_ext_ctrls", "ok"},
              {"g_ext_ctrls", "ok"},
              {"values", "1 250"},
              {"menu_1", "ok"},
              {"menu_1_name", "Manual Mode"},
              {"menu_2", "EINVAL"}},
             {"control /dev/video0 auto_exposure=1",
              "control /dev/video0 exposure_time_absolute=250"}},
        Rule{"exposure_moves_the_picture",
             "desktop",
             {"@probe", "exposure", "/dev/video0"},
             {{"auto_drifts", "yes"}, {"manual_holds", "yes"}, {"longer_is_brighter", "yes"}}},
        Rule{"controls_kept_between_processes",
             "desktop",
             {"sh", "-c", kSetThenRead},
             {{"g_ctrl", "ok"}, {"value", "300"}},
             {"control /dev/video0 auto_exposure=1",
              "control /dev/video0 exposure_time_absolute=300"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
