// Whose needs orvisto-doctor checks: the tracker's, or orvisto-follow's
// (--follow). Each has its own table of checks.
#pragma once

enum class Checked { tracker, follower };
