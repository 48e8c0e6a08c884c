/*
 * Turns what the board is told into the pose the camera sees. Callbacks from whichever board was
 * built move the two servos under mutex_, as angles from the virtual board or as pulses from the
 * simulated one. publish_loop samples both servos under the same mutex on its own thread, passes
 * them through the wiring and publishes the result. The message count is atomic and stays outside
 * that lock.
 */
#include "DevTools/Desk/desk_mount.h"

#include <chrono>

#include "Board/servos.h"
#include "Rig/virtual_board.h"

namespace desk {

namespace {

constexpr auto kPublishEvery = std::chrono::milliseconds(1);

}  // namespace

Pose Wiring::pose(double pan_servo, double tilt_servo) const
{
    double pan = swap_servos ? tilt_servo : pan_servo;
    double tilt = swap_servos ? pan_servo : tilt_servo;
    // Mirrored after the swap, so the inversion belongs to the camera's axis, whichever servo
    // drives it: 10 degrees above START_PAN becomes 10 below.
    if (invert_pan) pan = 2 * START_PAN - pan;
    if (invert_tilt) tilt = 2 * START_TILT - tilt;
    return {pan, tilt, 0};
}

DeskMount::DeskMount(const MountSettings& settings, SharedPose& shared)
    : settings_(settings), shared_(shared),
      pan_(START_PAN, settings.servo, 1, std::chrono::steady_clock::now()),
      tilt_(START_TILT, settings.servo, 2, std::chrono::steady_clock::now())
{
    if (settings.virtual_board) {
        virtual_ = std::make_unique<VirtualBoard>([this](ServoAngles a) {
            message_taken();
            command_angles(a.pan, a.tilt);
        });
    } else {
        // The count of whole messages comes from the bytes the running
        // firmware took, read by the firmware's own parser on the host.
        received_ = std::make_unique<BoardParser>();
        // Hooked up before the board exists, since the board's on_receive feeds this parser.
        received_->on_pair([this](ServoAngles) { message_taken(); });
        McuBoardSettings board = settings.board;
        board.on_receive = [this](std::uint8_t byte) {
            const char c = static_cast<char>(byte);
            received_->feed(std::string_view(&c, 1));
        };
        mcu_ = std::make_unique<McuBoard>(settings.firmware, board, [this](const ServoPulses& p) {
            command_pulses(p.pan_us, p.tilt_us);
        });
    }
    // Published before the thread starts, so the start pose is there from the outset.
    shared_.publish(settings_.wiring.pose(START_PAN, START_TILT));
    publisher_ = std::thread([this] { publish_loop(); });
}

DeskMount::~DeskMount()
{
    stop_ = true;
    // A std::thread destroyed while joinable ends the program. The boards go next, while the
    // servos their callbacks command still exist.
    publisher_.join();
    mcu_.reset();
    virtual_.reset();
}

std::string DeskMount::port() const { return mcu_ ? mcu_->path() : virtual_->path(); }

std::string DeskMount::failure() const { return mcu_ ? mcu_->failure() : std::string(); }

void DeskMount::command_angles(double pan, double tilt)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> held(mutex_);
    pan_.command_angle(pan, now);
    tilt_.command_angle(tilt, now);
}

void DeskMount::command_pulses(double pan_us, double tilt_us)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> held(mutex_);
    pan_.command_pulse(pan_us, now);
    tilt_.command_pulse(tilt_us, now);
}

void DeskMount::message_taken() { ++messages_; }

void DeskMount::publish_loop()
{
    // Stepping `at` rather than the current time keeps a late pass from shifting later ones.
    for (auto at = std::chrono::steady_clock::now(); !stop_; at += kPublishEvery) {
        Pose pose;
        {
            std::lock_guard<std::mutex> held(mutex_);
            const auto now = std::chrono::steady_clock::now();
            pose = settings_.wiring.pose(pan_.angle_at(now), tilt_.angle_at(now));
        }
        pose.messages = messages_;
        shared_.publish(pose);
        std::this_thread::sleep_until(at);
    }
}

}  // namespace desk
