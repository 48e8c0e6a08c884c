// Vision and motor functions of the Orvisto tracker.
#pragma once

#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>
#include <SFML/Graphics/Image.hpp>

// Radius of the centre circle as a fraction of the frame height.
#define JEU 0.15
// The centre circle's radius in pixels for frames `height` high, truncated:
// the ring the overlay draws and the divisor of the controller's corrections.
inline int rayon_centre(int height) { return static_cast<int>(height * JEU); }
// Number of face records one detection fills.
#define MAX_FACE 2

// One detected face: its centre and its width in pixels (0: no face).
typedef struct _face {
    cv::Point point;
    int largeur;
} face;

// --- Colour target locator ---------------------------------------------
// Fills HSV (the smoothed HSV frame) and Binaire (255 inside the band).
void traitement(const cv::Mat& frame, cv::Mat& HSV, cv::Mat& Binaire,
                int LowH, int HighH, int LowS, int HighS, int LowV, int HighV);
// Centroid of the mask's non-zero pixels, or INT_MIN in both when empty.
void Position_moy(const cv::Mat& Binaire, int* posX, int* posY);

// --- Tracking overlay ----------------------------------------------------
// Green centre ring, then a blue cross on the target or a red one centred.
void Affichage_Tracking(cv::Mat& frame, int posX, int posY, int width, int height);

// --- Tuning and diagnostic views ---------------------------------------
// These windows repaint and their sliders move only while HighGUI processes
// events (cv::waitKey), which is the caller's to run.
// Window "Control" with six sliders that write the six ints; the ints must
// outlive the window.
void config(int* LowH, int* HighH, int* LowS, int* HighS, int* LowV, int* HighV);
// Shows HSV (its bytes as they are), Binaire and frame in "HSV", "Binaire", "Camera".
void affichage_config(const cv::Mat& frame, const cv::Mat& HSV, const cv::Mat& Binaire);
// An 8-bit B, G, R frame into imFlux, opaque, at the frame's size; always 0.
int image_CV2SFML(const cv::Mat& imcv, sf::Image& imFlux);

// --- Face detection ------------------------------------------------------
// Loads "haarcascade_frontalface_alt.xml" from the working directory; null,
// with two lines on standard error, when it cannot.
std::unique_ptr<cv::CascadeClassifier> init_cascade();
// Frames every face of img in red, records the first MAX_FACE in tab_face
// (largeur 0: no face) and shows img in "result". A null cascade only shows.
void detect_and_draw(cv::Mat& img, cv::CascadeClassifier* cascade, face** tab_face);
// Mean B, G, R of the face's square, clipped to the image (0s when empty).
void get_color(const cv::Mat& image, const face* rec_face, int* BGR);

// --- Pan-tilt controller -------------------------------------------------
// 130 above the servo range, 30 below it, 0 inside.
int limite_moteur(int val_pwm);
// pos when pos <= ref, else 0.
int ajust_pos(int pos, int ref);
// Moves angle[0] (pan) and angle[1] (tilt) toward the target's offset.
void maj_angle(int vecX, int vecY, int rayon, double* angle);

// --- Motor link ----------------------------------------------------------
// Default device of the motor board.
#define MOTOR_DEVICE "/dev/ttyACM0"
// Sends pan then tilt as two "%d\n" lines; exits with status 1 when the
// device cannot be opened.
void controle_moteur(const double* angle);
void controle_moteur(const double* angle, const char* device);
