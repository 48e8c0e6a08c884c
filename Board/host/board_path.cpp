/*
 * Looks afresh at each call; a dangling link counts as none.
 */
#include "Board/host/board_path.h"

#include <sys/stat.h>

std::string default_board_path()
{
    struct stat st {};
    return stat(kBoardRuleLink, &st) == 0 ? kBoardRuleLink : kDefaultBoardPath;
}
