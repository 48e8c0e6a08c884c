// Face detection: the stock frontal-face cascade, red frames round the faces
// found, and the mean colour of a recorded face.
#include "Code/vision/faces.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

std::unique_ptr<cv::CascadeClassifier> init_cascade()
{
    const char* cascade_name = "haarcascade_frontalface_alt.xml";
    auto cascade = std::make_unique<cv::CascadeClassifier>();

    // The failure is told in our own two lines; the library's log stays out
    // of them.
    namespace logging = cv::utils::logging;
    const logging::LogLevel level = logging::setLogLevel(logging::LOG_LEVEL_SILENT);
    bool loaded = false;
    errno = 0;
    try {
        loaded = cascade->load(cascade_name);
    } catch (const cv::Exception&) {
        // A file that is no cascade is a file that cannot be loaded.
    }
    const int load_errno = errno;
    logging::setLogLevel(level);

    if (!loaded || cascade->empty()) {
        std::fprintf(stderr, "ERROR: Could not load classifier cascade\n");
        errno = load_errno;
        std::perror(" ");
        return nullptr;
    }
    return cascade;
}

void detect_and_draw(cv::Mat& img, cv::CascadeClassifier* cascade, face** tab_face)
{
    // The detector's results, kept for the process so that a stream of frames
    // reuses the same storage.
    static std::vector<cv::Rect> storage;
    const int scale = 1;

    cv::namedWindow("result", cv::WINDOW_AUTOSIZE);
    storage.clear();

    if (cascade && !cascade->empty()) {
        cascade->detectMultiScale(img, storage, 1.1, 2, 0, cv::Size(60, 60), cv::Size(500, 500));
        for (int i = 0; i < MAX_FACE; ++i) tab_face[i]->largeur = 0;

        for (std::size_t i = 0; i < storage.size(); ++i) {
            const cv::Rect& r = storage[i];
            const cv::Point pt1(r.x * scale, r.y * scale);
            const cv::Point pt2((r.x + r.width) * scale, (r.y + r.height) * scale);
            cv::rectangle(img, pt1, pt2, cv::Scalar(0, 0, 255), 3, cv::LINE_8, 0);
            if (i < MAX_FACE) {
                tab_face[i]->point = cv::Point((pt1.x + pt2.x) / 2, (pt1.y + pt2.y) / 2);
                tab_face[i]->largeur = r.width;
            }
        }
    }
    cv::imshow("result", img);
}

void get_color(const cv::Mat& image, const face* rec_face, int* BGR)
{
    // The square of side largeur centred on the face, clipped to the image.
    // Wide arithmetic: a stale record may hold any point.
    const long long largeur = rec_face->largeur;
    const long long x0 = static_cast<long long>(rec_face->point.x) - largeur / 2;
    const long long y0 = static_cast<long long>(rec_face->point.y) - largeur / 2;
    const long long cols = image.cols, rows = image.rows;
    const long long left = std::max(x0, 0LL), right = std::min(x0 + largeur, cols);
    const long long top = std::max(y0, 0LL), bottom = std::min(y0 + largeur, rows);

    cv::Scalar colors(0, 0, 0, 0);
    if (left < right && top < bottom) {
        // A view of the square: the caller's image keeps its own extent.
        const cv::Rect square(static_cast<int>(left), static_cast<int>(top),
                              static_cast<int>(right - left), static_cast<int>(bottom - top));
        colors = cv::mean(image(square));
    }
    for (int c = 0; c < 3; ++c) BGR[c] = static_cast<int>(colors[c]);
}
