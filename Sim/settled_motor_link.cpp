#include "Sim/settled_motor_link.h"

#include <chrono>
#include <thread>

namespace {
// Far more than the board's thread takes; a board that never answers then
// costs a run this much a message, not the whole run.
constexpr auto kLongestWait = std::chrono::seconds(5);
}  // namespace

void SettledMotorLink::send(const double* angle)
{
    const long before = mount_.commands();
    link_.send(angle);
    const auto give_up = std::chrono::steady_clock::now() + kLongestWait;
    while (mount_.commands() == before && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}
