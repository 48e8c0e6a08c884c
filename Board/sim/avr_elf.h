// A firmware file looked at before simavr loads it: simavr's ELF loader
// trusts what it is given, and crashes on anything but an AVR program (or
// waits forever on a FIFO).
#pragma once

#include <string>

// Empty when `path` is a regular file holding a whole 32-bit ELF header for
// the AVR, with its tables inside the file; else why not, in a sentence.
std::string avr_firmware_problem(const std::string& path);
