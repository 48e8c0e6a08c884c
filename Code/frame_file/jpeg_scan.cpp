#include "Code/frame_file/jpeg_scan.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uchar kSOI = 0xD8, kEOI = 0xD9, kSOF0 = 0xC0, kDHT = 0xC4, kSOS = 0xDA, kDRI = 0xDD;
constexpr int kBlockSize = 64;
// Zeros after the unstuffed data: more than one block can take, so that a
// block is checked against the end only once it is read.
constexpr std::size_t kPadding = 512;

unsigned be16(const uchar* p) { return static_cast<unsigned>(p[0] << 8 | p[1]); }

// The n bits (1 to 32) from bit pos on, first bit highest.
inline uint32_t peek_bits(const uchar* bits, std::size_t pos, int n)
{
    uint64_t word;
    std::memcpy(&word, bits + pos / 8, sizeof word);
    word = __builtin_bswap64(word) << (pos % 8);
    return static_cast<uint32_t>(word >> (64 - n));
}

// One Huffman table, for decoding and for encoding.
struct HuffmanTable {
    static constexpr int kPeek = 9;
    bool defined = false;
    // For the next kPeek bits: code length << 8 | symbol; 0 for longer codes.
    uint16_t fast[1 << kPeek];
    // Canonical decoding of longer codes: by length, the largest code (-1:
    // none) and what takes a code to its symbol's index.
    int32_t maxcode[17], offset[17];
    uchar symbols[256];
    HuffmanCodes codes;

    // counts[l - 1] codes of length l, symbols in code order.
    bool build(const uchar* counts, const uchar* values, int total)
    {
        std::memset(fast, 0, sizeof fast);
        std::memset(&codes, 0, sizeof codes);
        std::memcpy(symbols, values, static_cast<std::size_t>(total));
        int32_t code = 0;
        int index = 0;
        for (int length = 1; length <= 16; ++length) {
            const int count = counts[length - 1];
            offset[length] = index - code;
            for (int i = 0; i < count; ++i, ++code, ++index) {
                if (code >= (1 << length)) return false;  // not a prefix code
                const uchar symbol = values[index];
                codes.code[symbol] = static_cast<uint16_t>(code);
                codes.length[symbol] = static_cast<uint8_t>(length);
                if (length <= kPeek) {
                    const int spread = 1 << (kPeek - length);
                    for (int j = 0; j < spread; ++j)
                        fast[(code << (kPeek - length)) + j] =
                            static_cast<uint16_t>(length << 8 | symbol);
                }
            }
            maxcode[length] = count ? code - 1 : -1;
            code <<= 1;
        }
        defined = true;
        return true;
    }

    // The symbol at bit pos, pos moved past its code; -1 for no code.
    int decode(const uchar* bits, std::size_t& pos) const
    {
        const uint32_t next = peek_bits(bits, pos, 16);
        const uint16_t hit = fast[next >> (16 - kPeek)];
        if (hit) {
            pos += hit >> 8;
            return hit & 0xFF;
        }
        for (int length = kPeek + 1; length <= 16; ++length) {
            const int32_t code = static_cast<int32_t>(next >> (16 - length));
            if (code <= maxcode[length]) {
                pos += static_cast<std::size_t>(length);
                return symbols[offset[length] + code];
            }
        }
        return -1;
    }
};

// A scan component: its blocks per MCU and its tables.
struct ScanComponent {
    int blocks;
    const HuffmanTable* dc;
    const HuffmanTable* ac;
};

struct Header {
    HuffmanTable dc[4], ac[4];
    int frame_components = 0;
    uchar component_id[JpegScan::kMaxComponents];
    int h[JpegScan::kMaxComponents], v[JpegScan::kMaxComponents];
    int width = 0, height = 0;
    std::size_t height_at = 0;
    int scan_components = 0;
    ScanComponent scan[JpegScan::kMaxComponents];
    std::size_t size = 0;  // up to the end of the scan header
};

bool read_tables(const uchar* p, std::size_t length, Header& h)
{
    while (length >= 17) {
        const int table_class = p[0] >> 4, id = p[0] & 15;
        int total = 0;
        for (int i = 1; i <= 16; ++i) total += p[i];
        if (id > 3 || table_class > 1 || total > 256 || length < 17u + total) return false;
        HuffmanTable& t = table_class == 0 ? h.dc[id] : h.ac[id];
        if (!t.build(p + 1, p + 17, total)) return false;
        p += 17 + total;
        length -= 17u + total;
    }
    return length == 0;
}

bool read_frame_header(const uchar* p, std::size_t length, std::size_t at, Header& h)
{
    if (length < 6 || p[0] != 8) return false;
    h.height = static_cast<int>(be16(p + 1));
    h.width = static_cast<int>(be16(p + 3));
    h.height_at = at + 1;
    h.frame_components = p[5];
    if (h.frame_components < 1 || h.frame_components > JpegScan::kMaxComponents
        || length != 6u + 3u * h.frame_components)
        return false;
    for (int c = 0; c < h.frame_components; ++c) {
        h.component_id[c] = p[6 + 3 * c];
        h.h[c] = p[7 + 3 * c] >> 4;
        h.v[c] = p[7 + 3 * c] & 15;
        if (h.h[c] < 1 || h.h[c] > 4 || h.v[c] < 1 || h.v[c] > 4) return false;
    }
    return true;
}

bool read_scan_header(const uchar* p, std::size_t length, Header& h)
{
    if (length < 1) return false;
    h.scan_components = p[0];
    // One scan of every component, interleaved: the whole picture in MCUs.
    if (h.scan_components < 2 || h.scan_components != h.frame_components
        || length != 4u + 2u * h.scan_components)
        return false;
    const uchar* spectral = p + 1 + 2 * std::ptrdiff_t{h.scan_components};
    if (spectral[0] != 0 || spectral[1] != 63 || spectral[2] != 0) return false;
    for (int s = 0; s < h.scan_components; ++s) {
        const uchar id = p[1 + 2 * s], tables = p[2 + 2 * s];
        const int c = static_cast<int>(
            std::find(h.component_id, h.component_id + h.frame_components, id) - h.component_id);
        if (c == h.frame_components || (tables >> 4) > 3 || (tables & 15) > 3) return false;
        const HuffmanTable& dc = h.dc[tables >> 4];
        const HuffmanTable& ac = h.ac[tables & 15];
        if (!dc.defined || !ac.defined) return false;
        h.scan[s] = {h.h[c] * h.v[c], &dc, &ac};
    }
    return true;
}

// The markers from SOI to the end of the scan header.
bool read_header(const uchar* jpeg, std::size_t size, Header& h)
{
    if (size < 4 || jpeg[0] != 0xFF || jpeg[1] != kSOI) return false;
    bool have_frame = false;
    for (std::size_t at = 2; at + 4 <= size;) {
        if (jpeg[at] != 0xFF) return false;
        const uchar marker = jpeg[at + 1];
        const std::size_t length = be16(jpeg + at + 2);
        if (length < 2 || at + 2 + length > size) return false;
        const uchar* body = jpeg + at + 4;
        const std::size_t body_size = length - 2;
        if (marker == kDHT) {
            if (!read_tables(body, body_size, h)) return false;
        } else if (marker == kSOF0) {
            if (have_frame || !read_frame_header(body, body_size, at + 4, h)) return false;
            have_frame = true;
        } else if (marker == kSOS) {
            if (!have_frame || !read_scan_header(body, body_size, h)) return false;
            h.size = at + 2 + length;
            return true;
        } else if (marker == kDRI || (marker >= 0xC1 && marker <= 0xCF)) {
            return false;  // restart markers, or not baseline
        }
        at += 2 + length;
    }
    return false;
}

// The entropy-coded data with the zero byte after each 0xFF taken out.
bool unstuff(const uchar* data, std::size_t size, std::vector<uchar>& out, std::size_t& out_size)
{
    out.resize(size + kPadding);
    uchar* to = out.data();
    std::size_t at = 0;
    while (at < size) {
        const auto* ff = static_cast<const uchar*>(std::memchr(data + at, 0xFF, size - at));
        const std::size_t run = ff ? static_cast<std::size_t>(ff - (data + at)) + 1 : size - at;
        std::memcpy(to, data + at, run);
        to += run;
        at += run;
        if (ff) {
            if (at == size || data[at] != 0) return false;  // a marker inside the data
            ++at;
        }
    }
    out_size = static_cast<std::size_t>(to - out.data());
    std::memset(to, 0, kPadding);
    return true;
}

// The value of an s-bit difference code.
inline int extend(uint32_t bits, int s)
{
    return bits < (1u << (s - 1)) ? static_cast<int>(bits) - (1 << s) + 1 : static_cast<int>(bits);
}

// The DC difference of a block at pos, and the block's AC codes skipped.
bool read_block(const ScanComponent& c, const uchar* bits, std::size_t& pos, int& dc_diff,
                std::size_t& dc_end)
{
    const int s = c.dc->decode(bits, pos);
    if (s < 0 || s > 16) return false;
    dc_diff = s ? extend(peek_bits(bits, pos, s), s) : 0;
    pos += static_cast<std::size_t>(s);
    dc_end = pos;
    for (int k = 1; k < kBlockSize;) {
        const int rs = c.ac->decode(bits, pos);
        if (rs < 0) return false;
        const int run = rs >> 4, size = rs & 15;
        if (size) {
            k += run + 1;
            pos += static_cast<std::size_t>(size);
        } else if (run == 15) {
            k += 16;
        } else {
            break;  // end of block
        }
    }
    return true;
}

bool read_data(const Header& h, JpegScan& scan, std::size_t byte_count)
{
    int mcu_w = 0, mcu_h = 0;
    for (int c = 0; c < h.frame_components; ++c) {
        mcu_w = std::max(mcu_w, 8 * h.h[c]);
        mcu_h = std::max(mcu_h, 8 * h.v[c]);
    }
    const long mcus =
        static_cast<long>((h.width + mcu_w - 1) / mcu_w) * ((h.height + mcu_h - 1) / mcu_h);
    const uchar* bits = scan.bits.data();
    const std::size_t limit = 8 * byte_count;
    int dc[JpegScan::kMaxComponents] = {};
    std::size_t pos = 0;
    for (long mcu = 0; mcu < mcus; ++mcu) {
        for (int s = 0; s < h.scan_components; ++s) {
            for (int b = 0; b < h.scan[s].blocks; ++b) {
                const std::size_t from = pos;
                int diff = 0;
                std::size_t dc_end = 0;
                if (!read_block(h.scan[s], bits, pos, diff, dc_end) || pos > limit) return false;
                if (mcu == 0 && b == 0) {
                    scan.dc_from[s] = from;
                    scan.dc_to[s] = dc_end;
                    scan.first_dc[s] = diff;
                }
                dc[s] += diff;
            }
        }
    }
    // What is left is the fill: fewer than 8 bits, all ones.
    const std::size_t fill = limit - pos;
    if (fill >= 8 || (fill && peek_bits(bits, pos, static_cast<int>(fill)) != (1u << fill) - 1))
        return false;
    scan.bit_count = pos;
    std::copy(dc, dc + h.scan_components, scan.last_dc);
    return true;
}

// Bits written as JPEG data: a zero byte after each 0xFF.
class BitWriter {
public:
    explicit BitWriter(uchar* out) : out_(out) {}

    // The low n bits of value, n from 0 to 32.
    void put(uint32_t value, int n)
    {
        if (n == 0) return;
        acc_ = acc_ << n | (value & (n == 32 ? ~0u : (1u << n) - 1));
        pending_ += n;
        while (pending_ >= 8) {
            pending_ -= 8;
            const uchar byte = static_cast<uchar>(acc_ >> pending_);
            *out_++ = byte;
            if (byte == 0xFF) *out_++ = 0;
        }
    }

    // Bits [from, to) of a bit string.
    void copy(const uchar* bits, std::size_t from, std::size_t to)
    {
        for (; from + 32 <= to; from += 32) put(peek_bits(bits, from, 32), 32);
        const int rest = static_cast<int>(to - from);
        if (rest > 0) put(peek_bits(bits, from, rest), rest);
    }

    // Ones up to the byte's end, as the encoder fills.
    void fill() { put(~0u, (8 - pending_) % 8); }

    uchar* end() const { return out_; }

private:
    uchar* out_;
    uint64_t acc_ = 0;
    int pending_ = 0;
};

// Codes a DC difference; false when the table has no code for its size.
bool put_dc(BitWriter& w, const HuffmanCodes& codes, int diff)
{
    const unsigned magnitude = static_cast<unsigned>(diff < 0 ? -diff : diff);
    const int s = magnitude ? 32 - __builtin_clz(magnitude) : 0;
    if (codes.length[s] == 0) return false;
    w.put(codes.code[s], codes.length[s]);
    w.put(static_cast<uint32_t>(diff < 0 ? diff - 1 : diff), s);
    return true;
}

}  // namespace

bool read_scan(const uchar* jpeg, std::size_t size, JpegScan& scan)
{
    Header h;
    if (!read_header(jpeg, size, h)) return false;
    if (size < h.size + 2 || jpeg[size - 2] != 0xFF || jpeg[size - 1] != kEOI) return false;
    std::size_t byte_count = 0;
    if (!unstuff(jpeg + h.size, size - 2 - h.size, scan.bits, byte_count)) return false;
    scan.jpeg = jpeg;
    scan.header_size = h.size;
    scan.height_at = h.height_at;
    scan.components = h.scan_components;
    for (int s = 0; s < h.scan_components; ++s) scan.dc_codes[s] = h.scan[s].dc->codes;
    return read_data(h, scan, byte_count);
}

bool join_scans(const std::vector<JpegScan>& bands, int height, std::vector<uchar>& out,
                std::size_t& size)
{
    if (bands.empty() || height < 1 || height > 0xFFFF) return false;
    const JpegScan& top = bands.front();
    std::size_t room = top.header_size + 2;
    for (const JpegScan& band : bands) {
        // The same header but for the height: the same tables and layout.
        if (band.header_size != top.header_size || band.height_at != top.height_at
            || band.components != top.components
            || std::memcmp(band.jpeg, top.jpeg, top.height_at) != 0
            || std::memcmp(band.jpeg + top.height_at + 2, top.jpeg + top.height_at + 2,
                           top.header_size - top.height_at - 2)
                   != 0)
            return false;
        // Each byte may need stuffing, and each recoded DC may grow.
        room += 2 * (band.bit_count / 8 + 1) + std::size_t{16} * JpegScan::kMaxComponents;
    }
    if (out.size() < room) out.resize(room);
    std::memcpy(out.data(), top.jpeg, top.header_size);
    out[top.height_at] = static_cast<uchar>(height >> 8);
    out[top.height_at + 1] = static_cast<uchar>(height & 0xFF);

    BitWriter w(out.data() + top.header_size);
    int last_dc[JpegScan::kMaxComponents] = {};
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const JpegScan& band = bands[i];
        std::size_t from = 0;
        if (i > 0) {
            for (int s = 0; s < band.components; ++s) {
                w.copy(band.bits.data(), from, band.dc_from[s]);
                if (!put_dc(w, top.dc_codes[s], band.first_dc[s] - last_dc[s])) return false;
                from = band.dc_to[s];
            }
        }
        w.copy(band.bits.data(), from, band.bit_count);
        std::copy(band.last_dc, band.last_dc + band.components, last_dc);
    }
    w.fill();
    uchar* end = w.end();
    *end++ = 0xFF;
    *end++ = kEOI;
    size = static_cast<std::size_t>(end - out.data());
    return true;
}
