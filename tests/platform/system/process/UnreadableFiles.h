#pragma once
// The files every reader of outside files must refuse without blocking or reading them whole: a
// FIFO (an open for reading waits for a writer), a link to an endless device, a sparse file of
// 40 GB that costs no disk. Each with the reason the one reader gives.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testfiles {

struct UnreadableFile {
    const char* what;
    void (*make)(const std::filesystem::path&);
    std::string why;
};

inline constexpr std::uintmax_t SPARSE_BYTES = std::uintmax_t{40} << 30;

// The cases for a reader capped at maxBytes; make() puts the file at a path where there is none.
inline std::vector<UnreadableFile> unreadableFiles(std::size_t maxBytes) {
    return {
        {"a FIFO", [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0600); }, "it is a FIFO, not a regular file"},
        {"a link to /dev/zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "it is a character device, not a regular file"},
        {"a sparse file of 40 GB",
         [](const std::filesystem::path& p) {
             std::ofstream{p};
             std::filesystem::resize_file(p, SPARSE_BYTES);
         },
         "it has " + std::to_string(SPARSE_BYTES) + " bytes, more than the " + std::to_string(maxBytes) + " allowed"},
    };
}

}  // namespace testfiles
