// Where this program sits, and paths made whole, for programs that find
// their files beside themselves or hand paths on to a command that may
// change its working directory.
#pragma once

#include <string>

// The folder of this program's own file; "." when the system does not say.
std::string folder_of_this_program();

// `path` from the working directory when it is relative; an empty or
// absolute path as it is.
std::string absolute_path(const std::string& path);
