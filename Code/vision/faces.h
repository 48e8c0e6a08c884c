// Face detection.
#pragma once

#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

// Number of face records one detection fills.
#define MAX_FACE 2

// One detected face: its centre and its width in pixels (0: no face).
// The historical interface names the record's struct _face, a reserved name
// kept as callers know it.
typedef struct _face {  // NOLINT(bugprone-reserved-identifier)
    cv::Point point;
    int largeur;
} face;

// Loads "haarcascade_frontalface_alt.xml" from the working directory; null,
// with two lines on standard error, when it cannot.
std::unique_ptr<cv::CascadeClassifier> init_cascade();
// Frames every face of img in red, records the first MAX_FACE in tab_face
// (largeur 0: no face) and shows img in "result". A null cascade only shows.
void detect_and_draw(cv::Mat& img, cv::CascadeClassifier* cascade, face** tab_face);
// Mean B, G, R of the face's square, clipped to the image (0s when empty).
void get_color(const cv::Mat& image, const face* rec_face, int* BGR);
