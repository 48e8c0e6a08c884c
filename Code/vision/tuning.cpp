// Tuning and diagnostic views.
#include "fonction.h"

void config(int*, int*, int*, int*, int*, int*) {}
void affichage_config(const cv::Mat&, const cv::Mat&, const cv::Mat&) {}
int image_CV2SFML(const cv::Mat&, sf::Image&) { return 0; }
