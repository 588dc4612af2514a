// bundlegen <bundle folder>: writes the vignette model into <folder>/models and the shown scene's
// meshes and textures into <folder>/veltora. Everything is drawn from fixed seeds, so two runs
// write the same bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <thread>

#include "tools/bundlegen/City.h"
#include "tools/bundlegen/SceneMeshes.h"
#include "tools/bundlegen/SceneTextures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bundlegen <bundle folder>\n");
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        const std::filesystem::path root = argv[1];
        const std::filesystem::path scene = root / "veltora";
        std::filesystem::remove_all(scene);
        std::filesystem::remove_all(root / "models");
        const bundlegen::City city = bundlegen::makeCity();
        bundlegen::writeVignetteModel(root);
        bundlegen::writeSceneMeshes(scene, city);
        // The machine is shared: a few encoder threads at most.
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 3u);
        bundlegen::writeSceneTextures(scene, threads);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("bundlegen: %zu buildings, %zu signs, %zu roof lamps written to %s in %.1f s\n",
                    city.buildings.size(), city.signs.size(), city.lamps.size(), root.string().c_str(), seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bundlegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
