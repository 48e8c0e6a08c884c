/*
 * Passes each frame through a JPEG file: write encodes it into a buffer, fills a temporary file
 * and renames that over the target; read_into loads the target, decodes it to RGBA and hands the
 * pixels to a texture. The TurboJPEG handles and the buffers live as long as the object and are
 * reused, so calls on one object must not overlap.
 */
#include "frame_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <turbojpeg.h>

namespace {

// The mode a plain create would give: 0666 less the umask.
unsigned plain_file_mode()
{
    // The umask can only be read by setting it, so the second call puts it back; a mask of 022
    // gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool write_all(int fd, const uchar* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool read_all(const std::string& path, std::vector<uchar>& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (ok && got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // A read of 0 means the file shrank after fstat, which counts as failure rather than
            // leaving a tail of zeros.
            ok = n > 0;
            if (ok) got += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return ok && !bytes.empty();
}

}  // namespace

FrameFile::FrameFile(std::string path)
    : path_(std::move(path)),
      file_mode_(plain_file_mode()),
      encoder_(tjInitCompress()),
      decoder_(tjInitDecompress())
{
    const std::filesystem::path p(path_);
    // Hidden, in the same folder: a rename within one file system is atomic.
    temp_template_ = (p.parent_path() / ("." + p.filename().string() + ".XXXXXX")).string();
}

FrameFile::~FrameFile()
{
    if (encoder_) tjDestroy(encoder_);
    if (decoder_) tjDestroy(decoder_);
}

// What cv::imencode(".jpg") writes, byte for byte: quality 95, 4:2:0, the
// accurate DCT, no optimised tables. Other pictures than 8-bit colour go
// through the library.
bool FrameFile::encode(const cv::Mat& frame)
{
    if (frame.type() != CV_8UC3 || !encoder_) {
        try {
            const bool ok = cv::imencode(".jpg", frame, encoded_);
            encoded_size_ = encoded_.size();
            return ok;
        } catch (const cv::Exception&) {
            return false;
        }
    }
    // Room for the largest picture of this size, made once.
    const std::size_t room = tjBufSize(frame.cols, frame.rows, TJSAMP_420);
    // This path never shrinks the buffer, so bytes of a larger earlier picture may follow the new
    // one; encoded_size_ marks where the valid ones end.
    if (encoded_.size() < room) encoded_.resize(room);
    unsigned char* out = encoded_.data();
    unsigned long size = encoded_.size();
    // NOREALLOC keeps the library writing into the vector's own memory; size comes back as the
    // bytes used.
    if (tjCompress2(encoder_, frame.data, frame.cols, static_cast<int>(frame.step), frame.rows,
                    TJPF_BGR, &out, &size, TJSAMP_420, 95, TJFLAG_ACCURATEDCT | TJFLAG_NOREALLOC)
        != 0)
        return false;
    encoded_size_ = size;
    return true;
}

bool FrameFile::write(const cv::Mat& frame)
{
    if (!encode(frame)) return false;
    // mkostemp writes the chosen name over the X's, so it gets a copy and the template stays good
    // for the next frame.
    std::vector<char> temp(temp_template_.begin(), temp_template_.end());
    temp.push_back('\0');
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // mkostemp creates the file as 0600, hence the change of mode.
    bool ok = fchmod(fd, file_mode_) == 0 && write_all(fd, encoded_.data(), encoded_size_);
    // close stands first so that it runs even after a failed write, and its own error also stops
    // the rename.
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temp.data(), path_.c_str()) == 0;
    if (!ok) ::unlink(temp.data());
    return ok;
}

bool FrameFile::read_into(sf::Texture& texture)
{
    if (!decoder_ || !read_all(path_, read_back_)) return false;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(decoder_, read_back_.data(), read_back_.size(), &width, &height,
                            &subsampling, &colourspace) != 0)
        return false;
    // Four bytes a pixel without row padding, as update expects: 640 x 480 takes 1228800 bytes.
    rgba_.resize(static_cast<std::size_t>(width) * height * 4);
    // A warning (a damaged but decodable picture) still shows what it could.
    if (tjDecompress2(decoder_, read_back_.data(), read_back_.size(), rgba_.data(), width, 0,
                      height, TJPF_RGBA, 0) != 0
        && tjGetErrorCode(decoder_) != TJERR_WARNING)
        return false;
    const sf::Vector2u size(static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (texture.getSize() != size && !texture.create(size.x, size.y)) return false;
    texture.update(rgba_.data());
    return true;
}
