/*
 * Finds the firmware beside the program, turns pulse widths into angles and parses the boot-wait
 * option.
 */
#include "Board/sim/mcu_settings.h"

#include "Board/servos.h"
#include "Common/option_table.h"
#include "Common/program_paths.h"

std::string firmware_beside_program()
{
    return folder_of_this_program() + "/board/orvisto-board.elf";
}

double angle_for_pulse(double pulse_us)
{
    // Linear and unclamped: 1472 us gives (1472 - 544) * 180 / 1856 = 90 degrees.
    return (pulse_us - SERVO_PULSE_AT_0_US) * 180.0 / (SERVO_PULSE_AT_180_US - SERVO_PULSE_AT_0_US);
}

bool parse_boot_wait_ms(const std::string& text, double& ms)
{
    long value = 0;
    if (!option_table::whole_number_in(text.c_str(), 0, kMaxBootWaitMs, value)) return false;
    ms = static_cast<double>(value);
    return true;
}
