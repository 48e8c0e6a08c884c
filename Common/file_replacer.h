// A file that is only ever replaced whole: each write goes to a fresh hidden
// file beside it, which is then renamed over it, so that a reader, a full
// disk or a kill mid-write never leaves half of one there.
#pragma once

#include <cstddef>
#include <random>
#include <string>

class FileReplacer {
public:
    // Removes the temp files that dead runs left beside `path`.
    explicit FileReplacer(std::string path);
    ~FileReplacer();
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    // Writes `size` bytes into a fresh hidden file in the same folder,
    // created as a plain write creates one (0666 less the umask), then
    // renames it over the file (a symbolic link there is replaced, not
    // followed). Returns 0, or the system's error number with the file as it
    // was and no temp file left, when any step fails, a file-size limit
    // included.
    int replace(const void* data, std::size_t size);

private:
    int create_temp(std::string& temp_path);
    void remove_dead_runs_temps();

    std::string path_, folder_, temp_prefix_;
    int folder_fd_;  // locked while temp files are made or swept
    std::minstd_rand temp_names_;
};
