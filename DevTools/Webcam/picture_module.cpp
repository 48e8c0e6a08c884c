// picture_scene: through the module of the scenes read from files, loaded
// from beside the code that asks on the first call.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include "DevTools/Webcam/picture.h"
#include "DevTools/Webcam/picture_file.h"

namespace webcam {

namespace {

// The folder of the file this code was linked into: the preload library
// (or a tool's variant of it), or the launcher.
std::string folder_of_this_code()
{
    Dl_info info{};
    std::string file;
    if (dladdr(reinterpret_cast<void*>(&folder_of_this_code), &info) && info.dli_fname)
        file = info.dli_fname;
    // The main program's own name may come as it was typed, without a folder.
    if (file.find('/') == std::string::npos) {
        char exe[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        file = n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string();
    }
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

OpenPictureFile load_module()
{
    const std::string path = folder_of_this_code() + "/" + kPictureFileModule;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "orvisto-webcam: %s\n", dlerror());
        return nullptr;
    }
    return reinterpret_cast<OpenPictureFile>(dlsym(module, kOpenPictureFile));
}

}  // namespace

std::unique_ptr<Scene> picture_scene(const std::string& source)
{
    // Loaded once, and kept for the scenes it made.
    static const OpenPictureFile open_picture_file = load_module();
    if (!open_picture_file) return nullptr;
    return std::unique_ptr<Scene>(open_picture_file(source.c_str()));
}

}  // namespace webcam
