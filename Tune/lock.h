// orvisto-tune --lock and --unlock: a camera's automatic exposure and white
// balance, fixed where they settled or handed back.
#pragma once

#include "Common/source.h"

// Streams from the camera for a moment so that its automatic loops settle,
// then turns them off at the values they reached; prints what it set.
// Returns the exit status.
int run_lock(const Source& source);
// Turns the automatic loops back on; prints what it set.
int run_unlock(const Source& source);
