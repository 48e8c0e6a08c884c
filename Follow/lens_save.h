// --save-lens at the run's end: the wiring with the lens's scale the
// follower learned from its own turns, written to the calibration, or one
// line saying that nothing was learned and nothing written.
#pragma once

#include <optional>
#include <string>

#include "Common/wiring.h"

// `learned`: none when the run learned no scale. The exit status it adds to
// the run's: 1 when the file could not be written, having said why.
int save_learned_lens(const std::optional<Wiring>& learned, const std::string& path);
