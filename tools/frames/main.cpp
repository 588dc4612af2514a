// veltora_frames (./run.sh --frames): renders the shown scene headless, 30 frames per second of
// scene time, and writes the frames as PNG files into a folder.
// - The first frame's time is reached by running the scene from its start without drawing, as the
//   camera flies on by its steps and not by the clock's reading.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/frames/HeadlessSceneRun.h"

namespace {

// The upper bound for --start: one day, 86,400,000 ms.
constexpr double kDayMs = 24.0 * 3600.0 * 1000.0;

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: veltora_frames [--out DIR] [--seconds S] [--start MS] [--size WxH] [--pair N] [--bundle DIR]\n"
                 "  writes frame-0000.png ... into DIR (default: frames), 30 frames per second of scene time\n"
                 "  --seconds S  scene time to render (default 4)\n"
                 "  --start MS   scene time of the first frame in milliseconds, the camera flown there from\n"
                 "               the scene's start (default 3000)\n"
                 "  --size WxH   frame size (default 1920x1080)\n"
                 "  --pair N     start the camera flight on the scene's pair N (default its first)\n"
                 "  --bundle DIR the generated bundle to read (default the build's)\n"
                 "  --quality Q  the pipeline: full (the default) or light\n");
}

// The whole text as a number, else NaN (which every range check refuses).
double number(const std::string& text) {
    // The end pointer shows whether strtod used the whole text: "2.5" gives 2.5, but "2.5x" or ""
    // give NaN.
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' ? value : std::nan("");
}

// Prints the reason and the usage to stderr, and returns exit code 2 for main to return.
int refuse(const std::string& what) {
    std::fprintf(stderr, "veltora_frames: %s\n", what.c_str());
    usage(stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = "frames";
    std::filesystem::path bundle = frames::defaultBundleRoot();
    double seconds = 4.0, startMs = 3000.0;
    int width = 1920, height = 1080;
    // -1 skips startOnPair, so the scene keeps its own pair order.
    int pair = -1;  // the scene's own first pair
    app::RenderQuality quality = app::RenderQuality::full;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        // Every option except help takes a value. Anything else is refused, and a lone "-" counts
        // as an unexpected argument, not as an unknown option.
        const bool takesValue = arg == "--out" || arg == "--seconds" || arg == "--start" || arg == "--bundle" ||
                                arg == "--pair" || arg == "--size" || arg == "--quality";
        if (!takesValue) return refuse((arg.size() > 1 && arg[0] == '-' ? "unknown option " : "unexpected argument ") + arg);
        if (i + 1 >= argc) return refuse("option " + arg + " needs a value");
        // Consumes the value, so the loop continues after it.
        const std::string value = argv[++i];
        // A repeated option keeps its last value.
        if (arg == "--out") out = value;
        else if (arg == "--seconds") seconds = number(value);
        else if (arg == "--start") startMs = number(value);
        else if (arg == "--bundle") bundle = value;
        else if (arg == "--pair") pair = std::atoi(value.c_str());
        else if (arg == "--quality") {
            app::QualityChoice choice;
            // The text must parse, and it must also name a fixed pipeline; a choice that parses
            // but is left empty is refused.
            if (!app::parseQualityChoice(value, choice) || !choice) return refuse("--quality wants full or light, not " + value);
            quality = *choice;
        }
        else if (std::sscanf(value.c_str(), "%dx%d", &width, &height) != 2) return refuse("--size wants WxH, not " + value);
    }
    // The checks are written as negated ranges, so a NaN from number() fails them.
    if (!(seconds > 0 && seconds < 3600)) return refuse("--seconds must lie above 0 and below 3600");
    if (!(startMs >= 0 && startMs <= kDayMs)) return refuse("--start must lie from 0 to 86400000 (a day)");
    if (width < 16 || height < 16 || width > 8192 || height > 8192) return refuse("--size must be 16x16 to 8192x8192");

    std::string error;
    // A fixed seed of 7, so two runs with the same options draw the same frames.
    auto run = frames::HeadlessSceneRun::create(bundle, width, height, 7, &error, quality);
    if (!run) {
        std::fprintf(stderr, "veltora_frames: %s\n", error.c_str());
        return 1;
    }
    // Rotates the pairs before runUpTo, so the flight starts from the chosen pair at time 0.
    if (pair >= 0 && !run->startOnPair(pair)) return refuse("the scene has no camera pair " + std::to_string(pair));
    run->runUpTo(startMs);
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "veltora_frames: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    // Rounds to the nearest whole frame: 4 s gives 120 frames and 0.1 s gives 3.
    const int count = static_cast<int>(seconds * 30.0 + 0.5);
    std::printf("veltora_frames: %d frames of %dx%d on %s into %s\n", count, width, height, run->device()->name().c_str(),
                std::filesystem::absolute(out).c_str());
    // A progress line rewritten in place only where a person watches it; a log gets none.
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    std::vector<std::uint8_t> rgba;
    for (int frame = 0; frame < count; ++frame) {
        // Frame times run 3000, 3033.3, 3066.7 ms and so on for the default start.
        run->renderAt(startMs + frame * (1000.0 / 30.0));
        char name[32];
        // %04d pads to four digits; larger frame numbers grow wider and still fit the 32-byte
        // buffer.
        std::snprintf(name, sizeof name, "frame-%04d.png", frame);
        if (!run->readRgba(rgba, &error) || !frames::writePng(out / name, rgba, width, height, &error)) {
            // On a terminal, a leading newline ends the progress line before the error is shown.
            std::fprintf(stderr, "%sveltora_frames: frame %d: %s\n", terminal ? "\n" : "", frame, error.c_str());
            return 1;
        }
        if (terminal) {
            // \r returns to the start of the line, so each count overwrites the last.
            std::printf("\rframe %d/%d", frame + 1, count);
            std::fflush(stdout);
        }
    }
    std::printf("%sveltora_frames: wrote %d frames to %s\n", terminal ? "\n" : "", count, std::filesystem::absolute(out).c_str());
    return 0;
}
