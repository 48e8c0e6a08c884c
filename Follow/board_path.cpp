/*
 * Takes the first name if it exists, following links; the fallback is returned unchecked.
 */
#include "Follow/board_path.h"

#include <sys/stat.h>

std::string default_board_path()
{
    struct stat st {};
    return stat("/dev/orvisto-board", &st) == 0 ? "/dev/orvisto-board" : "/dev/ttyACM0";
}
