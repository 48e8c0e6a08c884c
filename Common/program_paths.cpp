/*
 * Both lookups use the error_code forms of std::filesystem, so a failure gives a fallback value
 * instead of an exception.
 */
#include "Common/program_paths.h"

#include <filesystem>
#include <system_error>

std::string folder_of_this_program()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path()) return ".";
    return program.parent_path().string();
}

std::string absolute_path(const std::string& path)
{
    if (path.empty() || path[0] == '/') return path;
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    // Joined but not normalised: from /srv, "../a" becomes "/srv/../a".
    return error ? path : (here / path).string();
}
