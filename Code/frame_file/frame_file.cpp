/*
 * Carries a frame through a JPEG on disk and back into a texture. write() encodes into encoded_
 * and has file_ put those bytes at path_; read_into() loads the file into read_back_ and hands
 * both buffers to jpeg_, which can then reuse pixels it has already decoded. Between the two calls
 * encoded_ and encoded_size_ must stay as the last encode left them.
 */
#include "Code/frame_file/frame_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <opencv2/imgcodecs.hpp>

namespace {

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
            // A read of 0 means the file shrank after fstat; failing here keeps stale buffer bytes
            // out of the picture.
            ok = n > 0;
            if (ok) got += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return ok && !bytes.empty();
}

}  // namespace

FrameFile::FrameFile(std::string path) : path_(std::move(path)), file_(path_) {}

// What cv::imencode(".jpg") writes, byte for byte. Other pictures than
// 8-bit colour go through the library.
bool FrameFile::encode(const cv::Mat& frame)
{
    if (frame.type() == CV_8UC3) return jpeg_.encode(frame, encoded_, encoded_size_);
    // imencode replaces encoded_, so pixels decoded with an earlier encode must not be taken for
    // the new bytes.
    jpeg_.forget();
    try {
        const bool ok = cv::imencode(".jpg", frame, encoded_);
        encoded_size_ = encoded_.size();
        return ok;
    } catch (const cv::Exception&) {
        return false;
    }
}

bool FrameFile::failed(const std::string& why)
{
    write_failure_ = "cannot write " + path_ + ": " + why;
    return false;
}

bool FrameFile::write(const cv::Mat& frame)
{
    if (!encode(frame)) return failed("the JPEG encoder refused the picture");
    const int error = file_.replace(encoded_.data(), encoded_size_);
    return error == 0 || failed(std::strerror(error));
}

bool FrameFile::read_into(sf::Texture& texture)
{
    if (!read_all(path_, read_back_)) return false;
    int width = 0, height = 0;
    const uchar* const rgba = jpeg_.picture(read_back_.data(), read_back_.size(), encoded_.data(),
                                            encoded_size_, width, height);
    if (!rgba) return false;
    const sf::Vector2u size(static_cast<unsigned>(width), static_cast<unsigned>(height));
    // update() reads width x height x 4 bytes, so the texture must first match the picture's size.
    if (texture.getSize() != size && !texture.create(size.x, size.y)) return false;
    texture.update(rgba);
    return true;
}
