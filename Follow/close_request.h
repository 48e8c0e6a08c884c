// Whether the user asked the run to end (a close signal): looked at by the
// loop before each frame.
#pragma once

#include <functional>

using CloseRequest = std::function<bool()>;
