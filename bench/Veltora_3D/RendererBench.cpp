// Steady frames of the shown scene with a stand-in bundle, on the null device (the CPU side of a
// frame: scene update, tree walk, encoding) and on the headless GL device (with the replay on
// llvmpipe). Reports time and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "AllocCounter.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/renderer/VeltoraRenderer.h"
#include "platform/mtk/HeadlessMTKView.h"
#include "platform/mtl/Mtl.h"
#include "tests/Veltora_3D/support/ShownSceneBundle.h"
#include "veltora/VeltoraScene.h"

namespace {

// The stand-in bundle, written once per process into a temporary folder.
const std::filesystem::path& benchBundle() {
    static const std::filesystem::path root = [] {
        std::random_device rd;
        auto dir = std::filesystem::temp_directory_path() / ("veltora-bench-bundle-" + std::to_string(rd()));
        fixtures::shown::writeShownSceneBundle(dir);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(benchBundle(), ec);
        });
        return dir;
    }();
    return root;
}

// The stand-in bundle and `device` for the renderers made from now on.
void useBundleOn(const std::shared_ptr<mtl::Device>& device) {
    app::BundleResources::setRoot(benchBundle());
    mtl::setDefaultLibraryDirectory((benchBundle() / "shaders").string());
    mtl::setSystemDefaultDeviceFactory([device] { return device; });
}

// A view with the attachments the application gives the shown scene's.
void setUpAsShown(mtk::HeadlessMTKView& view) {
    view.setDepthStencilPixelFormat(mtl::PixelFormat::Depth32Float);
    view.setDepthStencilStorageMode(mtl::StorageMode::Memoryless);
    view.setSampleCount(4);
}

void steadyFrames(benchmark::State& state, const std::shared_ptr<mtl::Device>& device) {
    useBundleOn(device);
    {
        mtk::HeadlessMTKView view(mtk::DrawableSize{1280, 720});
        setUpAsShown(view);
        auto scene = std::make_shared<veltora::VeltoraScene>();
        auto renderer = app::SceneRenderer::make<app::VeltoraRenderer>(view, scene, "veltora");
        for (int i = 0; i < 5; ++i) view.draw();  // warm the caches
        std::uint64_t allocations = 0;
        for (auto _ : state) {
            alloc_counter::Scope scope;
            view.draw();
            allocations += scope.allocations();
        }
        state.counters["allocs/frame"] =
            benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    }
    mtl::setSystemDefaultDeviceFactory({});
}

void BM_ShownSceneFrame_Null(benchmark::State& state) { steadyFrames(state, mtl::createNullDevice()); }
BENCHMARK(BM_ShownSceneFrame_Null)->Unit(benchmark::kMicrosecond);

// The process's headless GL device; null, the benchmark skipped, without one.
std::shared_ptr<mtl::Device> headlessGl(benchmark::State& state) {
    static std::string why;
    static std::shared_ptr<mtl::Device> device = mtl::createHeadlessDevice(&why);
    if (!device) state.SkipWithError(("no headless OpenGL 4.5 context: " + why).c_str());
    return device;
}

void BM_ShownSceneFrame_HeadlessGl(benchmark::State& state) {
    if (auto device = headlessGl(state)) steadyFrames(state, device);
}
BENCHMARK(BM_ShownSceneFrame_HeadlessGl)->Unit(benchmark::kMillisecond);

// A view that comes on screen again: a new renderer on the same device and its first frame, as
// each appearance of the live view makes one. The programs built per appearance show whether the
// device compiled its shaders again.
void BM_ReappearanceFirstFrame_HeadlessGl(benchmark::State& state) {
    const std::shared_ptr<mtl::Device> device = headlessGl(state);
    if (!device) return;
    useBundleOn(device);
    {
        mtk::HeadlessMTKView view(mtk::DrawableSize{320, 240});
        setUpAsShown(view);
        auto scene = std::make_shared<veltora::VeltoraScene>();
        const auto appear = [&] {
            auto renderer = app::SceneRenderer::make<app::VeltoraRenderer>(view, scene, "veltora");
            view.draw();
            device->waitUntilIdle();
        };
        appear();  // the first appearance
        const std::uint64_t programs = device->counters().programs;
        for (auto _ : state) appear();
        state.counters["programs/appearance"] = benchmark::Counter(
            static_cast<double>(device->counters().programs - programs), benchmark::Counter::kAvgIterations);
    }
    mtl::setSystemDefaultDeviceFactory({});
}
BENCHMARK(BM_ReappearanceFirstFrame_HeadlessGl)->Unit(benchmark::kMillisecond);

}  // namespace
