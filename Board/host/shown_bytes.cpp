/*
 * Turns bytes into printable text, one at a time, through a shared escaper. The quoted form passes
 * it every byte up to the cut; the other passes it only control bytes, so backslashes and quotes
 * stay as they are.
 */
#include "Board/host/shown_bytes.h"

#include <algorithm>
#include <cstdio>

namespace {

void append_escaped(std::string& out, unsigned char c, bool quoted)
{
    switch (c) {
    case '\0':
        out += "\\0";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\\':
        out += quoted ? "\\\\" : "\\";
        return;
    case '"':
        out += quoted ? "\\\"" : "\"";
        return;
    default:
        break;
    }
    if (c >= 0x20 && c < 0x7f) {
        out += static_cast<char>(c);
        return;
    }
    // Room for a backslash, an x, two digits and the closing null; c is unsigned, so 0xff gives
    // two digits, not a sign-extended eight.
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    out += hex;
}

}  // namespace

std::string shown_bytes(const std::string& bytes, std::size_t total, std::size_t shown)
{
    total = std::max(total, bytes.size());
    std::string out = "\"";
    const std::size_t n = std::min(bytes.size(), shown);
    for (std::size_t i = 0; i < n; ++i)
        append_escaped(out, static_cast<unsigned char>(bytes[i]), true);
    out += "\"";
    // With 10 bytes held, a total of 200 and shown at 40, all 10 appear and the note still says
    // 200.
    if (total > n) out += "... (" + std::to_string(total) + " bytes)";
    return out;
}

std::string without_controls(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up stay: they are the UTF-8 of a folder's name.
        if (u < 0x20 || u == 0x7f)
            append_escaped(out, u, false);
        else
            out += c;
    }
    return out;
}
