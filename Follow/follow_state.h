// What the follower is doing at a frame, as --publish's clients see it.
#pragma once

enum class FollowState { tracking, lost, paused, manual, searching };

constexpr const char* state_name(FollowState s)
{
    switch (s) {
    case FollowState::tracking:
        return "tracking";
    case FollowState::lost:
        return "lost";
    case FollowState::paused:
        return "paused";
    case FollowState::manual:
        return "manual";
    case FollowState::searching:
        return "searching";
    }
    return "?";
}
