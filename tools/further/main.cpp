// furthergen <bundle folder>: writes the stand-in models and textures of the arctic, brutalism and
// example scenes into <folder>/arctic, <folder>/brutalism and <folder>/example, beside the shown
// scene's content. Every shape and image is drawn from fixed values and seeds, so two runs write
// the same bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <thread>

#include "tools/further/Arctic.h"
#include "tools/further/Brutalism.h"
#include "tools/further/Example.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: furthergen <bundle folder>\n");
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        const std::filesystem::path root = argv[1];
        // The machine is shared: a few encoder threads at most.
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 3u);
        for (const char* scene : {"arctic", "brutalism", "example"}) std::filesystem::remove_all(root / scene);
        further::writeArctic(root / "arctic", threads);
        further::writeBrutalism(root / "brutalism", threads);
        further::writeExample(root / "example", threads);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("furthergen: arctic, brutalism and example written to %s in %.1f s\n", root.string().c_str(), seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "furthergen: %s\n", e.what());
        return 1;
    }
    return 0;
}
