// Reading a recording one frame ahead: while the loop works on one frame,
// a thread of the source's own decodes the next. A recording has no queue
// to fall behind, so the frame read early is the one the loop would read.
#pragma once

#include <memory>

#include "Common/frame_source.h"

// Every read hands over the next frame as source would, failures and the
// library's exceptions included, in the same order. source is used only by
// the reading thread from here on.
std::unique_ptr<FrameSource> read_ahead(std::unique_ptr<FrameSource> source);
