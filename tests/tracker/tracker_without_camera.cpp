// The tracker as Orvisto builds it, but asking for a camera number that no
// machine has: the startup test of a missing camera must not depend on the
// host having no second camera. (No machine has ten thousand cameras.)
#include "Code/app/frame_loop.h"
#include "Common/display_check.h"

int main(int, char**)
{
    if (!display_available()) return 1;
    TrackerDevices devices;
    devices.open_camera = camera_index(9999);
    SleepingPacer pacer;
    return run_tracker(devices, pacer);
}
