/*
 * Gathers the board's reply into one line, then judges it and puts it in words. AnswerLines keeps
 * its partial line between calls, so a reply may arrive in pieces. read_firmware_answer checks the
 * finished line and splits off the version, which the table of known versions matches to the
 * angles it takes; answer_in_words draws on both.
 */
#include "Board/host/board_answer.h"

#include "Board/board_version.h"
#include "Board/host/shown_bytes.h"

namespace {

// Far more than the firmware's answer: what is kept of a line, and of what
// came without one.
constexpr std::size_t kKept = 256;
// A version is a small plain number.
constexpr std::size_t kVersionDigits = 9;

struct KnownVersion {
    const char* number;
    bool fractions;
};
// A new BOARD_FIRMWARE_VERSION needs its row here too, or takes_fractions says false for it.
constexpr KnownVersion kKnownVersions[] = {{"3", false}, {"4", true}};

const KnownVersion* known(const std::string& version)
{
    for (const KnownVersion& v : kKnownVersions)
        if (version == v.number) return &v;
    return nullptr;
}

// "0" and "12" pass; "", "04" and ten digits do not.
bool plain_number(const std::string& text)
{
    return !text.empty() && text.size() <= kVersionDigits
           && text.find_first_not_of("0123456789") == std::string::npos
           && (text[0] != '0' || text.size() == 1);
}

}  // namespace

bool AnswerLines::add(const char* bytes, std::size_t n, BoardAnswer& answer)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (answer.first_bytes.size() < kKept) answer.first_bytes += bytes[i];
        ++answer.received;
        if (bytes[i] != '\n') {
            if (line_.size() < kKept) line_ += bytes[i];
            ++length_;
            continue;
        }
        // Only a '\r' that truly ends the line goes: in a 300-byte line, a '\r' kept as byte 256
        // is from its middle.
        if (!line_.empty() && line_.back() == '\r' && length_ == line_.size()) {
            line_.pop_back();
            --length_;
        }
        // Stops at the first answer: the chunk's later bytes go unread and line_ keeps its text,
        // so another answer needs a fresh object.
        if (length_ > 0) {
            answer.line = line_;
            answer.line_bytes = length_;
            answer.answered = true;
            return true;
        }
        line_.clear();
        length_ = 0;
    }
    return false;
}

FirmwareAnswer read_firmware_answer(const std::string& line, std::string& version)
{
    const std::string name = BOARD_FIRMWARE_NAME " ";
    // A line shorter than the name just compares unequal, so substr below never starts past the
    // end.
    if (line.compare(0, name.size(), name) != 0) return FirmwareAnswer::not_ours;
    const std::string number = line.substr(name.size());
    if (!plain_number(number)) return FirmwareAnswer::not_ours;
    version = number;
    return number == BOARD_FIRMWARE_VERSION ? FirmwareAnswer::ours : FirmwareAnswer::other_version;
}

const char* expected_firmware_version() { return BOARD_FIRMWARE_VERSION; }

bool known_firmware_version(const std::string& version) { return known(version) != nullptr; }

bool takes_fractions(const std::string& version)
{
    const KnownVersion* v = known(version);
    return v != nullptr && v->fractions;
}

std::string answer_in_words(const BoardAnswer& answer, const std::string& port)
{
    std::string version;
    switch (read_firmware_answer(answer.line, version)) {
    case FirmwareAnswer::not_ours:
        return port + " answers " + shown_bytes(answer.line, answer.line_bytes)
               + ", which is not Orvisto's firmware";
    case FirmwareAnswer::other_version:
        // "Older" holds because the table's only version besides this build's is 3.
        if (known(version))
            return "the board runs " BOARD_FIRMWARE_NAME " version " + version
                   + ", older than this Orvisto's " BOARD_FIRMWARE_VERSION ": it takes "
                   + (known(version)->fractions ? "fractions of a degree" : "whole degrees only");
        return "the board runs " BOARD_FIRMWARE_NAME " version " + version
               + ", and this Orvisto is built for version " BOARD_FIRMWARE_VERSION;
    case FirmwareAnswer::ours:
        break;
    }
    return "the board runs " BOARD_FIRMWARE_NAME " version " + version;
}
