// The whole of a small file that a user names on a command line (a band, a
// calibration), read without trusting it to be one: a device, a pipe or a
// folder is refused before a byte is read, and a file longer than the
// reader allows is not taken in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The file's bytes, at most `limit`; none with `error` saying why not: the
// system's words, "is a folder", "is not a regular file" or "is over N
// bytes".
std::optional<std::string> read_small_file(const std::string& path, std::size_t limit,
                                           std::string& error);
