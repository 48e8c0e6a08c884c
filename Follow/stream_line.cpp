#include "Follow/stream_line.h"

namespace {

nlohmann::ordered_json angles(const Pose& p) { return {{"pan", p.pan}, {"tilt", p.tilt}}; }

template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& v, nlohmann::ordered_json (*to)(const T&))
{
    return v ? to(*v) : nlohmann::ordered_json(nullptr);
}

// In degrees, as the message's lines give them.
nlohmann::ordered_json sent_angles(const LineWriter::Message& m)
{
    const Pose p = in_degrees(m.angles);
    return {{"pan", p.pan}, {"tilt", p.tilt}};
}

}  // namespace

nlohmann::ordered_json frame_json(const FrameReport& r)
{
    nlohmann::ordered_json j;
    j["monotonic"] = r.monotonic;
    j["wall"] = r.wall;
    j["age"] = r.now - r.captured;
    j["seen"] = r.seen.offset.has_value();
    j["dx"] =
        r.seen.offset ? nlohmann::ordered_json(r.seen.offset->dx) : nlohmann::ordered_json(nullptr);
    j["dy"] =
        r.seen.offset ? nlohmann::ordered_json(r.seen.offset->dy) : nlohmann::ordered_json(nullptr);
    j["bearing"] = or_null(r.bearing, angles);
    j["pose"] = angles(r.at_capture);
    j["command"] = or_null(r.sent, sent_angles);
    j["state"] = state_name(r.state);
    return j;
}

std::string with_dropped(nlohmann::ordered_json frame, long dropped)
{
    frame["dropped"] = dropped;
    return frame.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string answer_line(const std::optional<std::string>& error, const nlohmann::ordered_json& more)
{
    nlohmann::ordered_json j = {{"ok", !error}};
    if (error)
        j["error"] = *error;
    else
        j.update(more);
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
