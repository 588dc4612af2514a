// veltora_frames: renders the shown scene headless at 1920 x 1080, 30 frames per second of scene
// time, and writes the frames as PNG files into a folder (until the desktop application exists,
// this is what ./run.sh shows).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/frames/HeadlessSceneRun.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: veltora_frames [--out DIR] [--seconds S] [--start MS] [--size WxH] [--pair N] [--bundle DIR]\n"
                 "  writes frame-0000.png ... into DIR (default: frames), 30 frames per second of scene time\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = "frames";
    std::filesystem::path bundle = frames::defaultBundleRoot();
    double seconds = 4.0, startMs = 3000.0;
    int width = 1920, height = 1080;
    int pair = -1;  // the scene's own first pair
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue) out = argv[++i];
        else if (arg == "--seconds" && hasValue) seconds = std::atof(argv[++i]);
        else if (arg == "--start" && hasValue) startMs = std::atof(argv[++i]);
        else if (arg == "--bundle" && hasValue) bundle = argv[++i];
        else if (arg == "--pair" && hasValue) pair = std::atoi(argv[++i]);
        else if (arg == "--size" && hasValue && std::sscanf(argv[++i], "%dx%d", &width, &height) == 2) {}
        else {
            usage();
            return 2;
        }
    }
    if (!(seconds > 0 && seconds < 3600) || width < 16 || height < 16 || width > 8192 || height > 8192) {
        usage();
        return 2;
    }

    std::string error;
    auto run = frames::HeadlessSceneRun::create(bundle, width, height, 7, &error);
    if (!run) {
        std::fprintf(stderr, "veltora_frames: %s\n", error.c_str());
        return 1;
    }
    if (pair >= 0 && !run->startOnPair(pair)) {
        usage();
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "veltora_frames: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    const int count = static_cast<int>(seconds * 30.0 + 0.5);
    std::printf("veltora_frames: %d frames of %dx%d on %s into %s\n", count, width, height, run->device()->name().c_str(),
                std::filesystem::absolute(out).c_str());
    std::vector<std::uint8_t> rgba;
    for (int frame = 0; frame < count; ++frame) {
        run->renderAt(startMs + frame * (1000.0 / 30.0));
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", frame);
        if (!run->readRgba(rgba, &error) || !frames::writePng(out / name, rgba, width, height, &error)) {
            std::fprintf(stderr, "\nveltora_frames: frame %d: %s\n", frame, error.c_str());
            return 1;
        }
        std::printf("\rframe %d/%d", frame + 1, count);
        std::fflush(stdout);
    }
    std::printf("\nveltora_frames: wrote %d frames to %s\n", count, std::filesystem::absolute(out).c_str());
    return 0;
}
