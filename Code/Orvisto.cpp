// Orvisto: follows a yellow target with a pan-tilt camera mount.
// Camera index 1, motor board on /dev/ttyACM0, assets in "./Stock SFML".
#include "Code/app/frame_loop.h"
#include "Common/display_check.h"

int main(int, char**)
{
    if (!display_available()) return 1;
    TrackerDevices devices;
    devices.open_camera = camera_index(1);
    SleepingPacer pacer;
    return run_tracker(devices, pacer);
}
