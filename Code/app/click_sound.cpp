#include "Code/app/click_sound.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <AL/alc.h>
#include <SFML/Audio/InputSoundFile.hpp>

namespace {

// Runs `probe` with standard error going nowhere.
template <class Probe>
bool with_stderr_muted(Probe probe)
{
    std::fflush(stderr);
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
    const bool result = probe();
    std::fflush(stderr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return result;
}

// Whether the audio library finds a device to play on. Without one, OpenAL
// Soft's backends and the libraries under them (ALSA's above all) each write
// their failure to standard error, and then every call the audio library
// makes on the missing device fails with a message of its own: so ask once
// before it does, with those messages muted.
bool sound_device_opens()
{
    return with_stderr_muted([] {
        ALCdevice* const device = alcOpenDevice(nullptr);
        if (device == nullptr) return false;
        alcCloseDevice(device);
        return true;
    });
}

}  // namespace

bool ClickSound::openFromFile(const std::string& path)
{
    if (!sound_device_opens()) {
        // The file must still be there, as it must be with a device.
        sf::InputSoundFile file;
        if (!file.openFromFile(path)) return false;
        std::fprintf(stderr, "%s: no sound device: the clicks stay silent\n",
                     program_invocation_short_name);
        return true;
    }
    music_.emplace();
    return music_->openFromFile(path);
}

void ClickSound::play()
{
    if (music_) music_->play();
}
