// orvisto-tune's sources: Common's camera and recording, and --sim's
// simulated mount, which only the tool has.
#pragma once

#include "Common/source.h"

CameraOpener tune_opener(const Source& source);
