// --publish's line for each frame and its answers to commands: one JSON
// object a line.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Follow/frame_sink.h"

// The frame's line without the client's own count; `with_dropped` ends it.
nlohmann::ordered_json frame_json(const FrameReport& report);
std::string with_dropped(nlohmann::ordered_json frame, long dropped);

// {"ok":true} with `more` in it, or {"ok":false,"error":...}.
std::string answer_line(const std::optional<std::string>& error,
                        const nlohmann::ordered_json& more = nlohmann::ordered_json::object());
