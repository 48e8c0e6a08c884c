/*
 * Opens the file once and makes its checks on that one descriptor, so that they all look at the
 * same file. The chain stops at the first check that fails, and the header is judged only after it
 * was read whole. The answer goes back as text, with the system's reason only when the open itself
 * failed.
 */
#include "Board/sim/avr_elf.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Little-endian, as the AVR's ELF files are.
std::uint64_t little(const unsigned char* at, int bytes)
{
    std::uint64_t value = 0;
    // Goes from the last, most significant byte down: the bytes 53 00 (hex) give 0, then 0 << 8 |
    // 0x53 = 83.
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

bool is_avr_elf(const Elf32_Ehdr& h, off_t size)
{
    if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0 || h.e_ident[EI_CLASS] != ELFCLASS32
        || h.e_ident[EI_DATA] != ELFDATA2LSB)
        return false;
    const auto field = [&](const auto& member) {
        return little(reinterpret_cast<const unsigned char*>(&member), sizeof member);
    };
    if (field(h.e_machine) != EM_AVR) return false;
    // The program and section tables lie inside the file.
    const std::uint64_t file = static_cast<std::uint64_t>(size);
    // In 64 bits a 32-bit offset plus the product of two 16-bit fields cannot wrap round and pass
    // for a small end.
    const std::uint64_t programs = field(h.e_phoff) + field(h.e_phnum) * field(h.e_phentsize);
    const std::uint64_t sections = field(h.e_shoff) + field(h.e_shnum) * field(h.e_shentsize);
    return programs <= file && sections <= file;
}

}  // namespace

std::string avr_firmware_problem(const std::string& path)
{
    // Without blocking: a FIFO would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot read the board's firmware " + path + ": " + std::strerror(errno);
    struct stat st;
    Elf32_Ehdr header{};
    const bool avr = fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                     && pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header)
                     && is_avr_elf(header, st.st_size);
    close(fd);
    return avr ? std::string() : path + " is not an AVR firmware";
}
