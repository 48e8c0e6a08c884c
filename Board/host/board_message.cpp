#include "Board/host/board_message.h"

std::string board_message(int pan, int tilt)
{
    return std::to_string(pan) + "\n" + std::to_string(tilt) + "\n";
}
