// Makes the panel's button picture and click sound into a folder.
//   make_assets "build/Stock SFML"
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <SFML/Audio/OutputSoundFile.hpp>
#include <SFML/Graphics/Image.hpp>

namespace {

// A light rounded button with a dark rim; 140 x 100, shown at half size.
bool write_button(const std::string& path)
{
    const unsigned w = 140, h = 100;
    const float radius = 18, rim = 5;
    sf::Image image;
    image.create(w, h, sf::Color::Transparent);
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            // Distance outside the rectangle inset by the corner radius.
            const float dx = std::fmax(std::fabs(x + 0.5f - w / 2.f) - (w / 2.f - radius), 0.f);
            const float dy = std::fmax(std::fabs(y + 0.5f - h / 2.f) - (h / 2.f - radius), 0.f);
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > radius) continue;
            const auto shade = static_cast<sf::Uint8>(255 - 60 * y / h);
            image.setPixel(
                x, y, d > radius - rim ? sf::Color(70, 70, 70) : sf::Color(shade, shade, shade));
        }
    }
    return image.saveToFile(path);
}

// A short rising two-note chirp, 0.3 s at 44.1 kHz, fading in and out.
bool write_click(const std::string& path)
{
    const unsigned rate = 44100;
    const std::size_t count = rate * 3 / 10;
    std::vector<sf::Int16> samples(count);
    const double pi = std::acos(-1.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double pitch = i < count / 2 ? 660 : 880;
        const double envelope = std::sin(pi * i / count);
        samples[i] = static_cast<sf::Int16>(20000 * envelope * std::sin(2 * pi * pitch * t));
    }
    sf::OutputSoundFile file;
    if (!file.openFromFile(path, rate, 1)) return false;
    file.write(samples.data(), samples.size());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 1;
    }
    const std::string folder = argv[1];
    if (!write_button(folder + "/button.png")) return 1;
    if (!write_click(folder + "/Aye Sir.ogg")) return 1;
    return 0;
}
