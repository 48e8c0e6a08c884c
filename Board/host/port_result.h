// How an exchange on the board's port ended: as asked, on a close request,
// with a board that stopped taking bytes, or with a port that hung up.
#pragma once

enum class PortResult { done, interrupted, stalled, gone };
