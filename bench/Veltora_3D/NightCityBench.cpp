// The shown scene on the headless GL device at 1920 x 1080: CPU time of one steady frame (scene
// update, command-tree walk, encoding and the GL replay on this thread) with its heap allocations,
// and the time to load the generated bundle (a renderer made from nothing but the shared device).
// Both skip when no OpenGL 4.5 context or no generated bundle is there.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "AllocCounter.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/renderer/VeltoraRenderer.h"
#include "engine/common/Random.h"
#include "platform/mtk/HeadlessMTKView.h"
#include "platform/mtl/Device.h"
#include "veltora/VeltoraScene.h"

namespace {

namespace fs = std::filesystem;

class ClockedScene : public veltora::VeltoraScene {
public:
    double now = 3000.0;
    void updateTimers(double) override { VeltoraScene::updateTimers(now); }
};

// The build writes the bundle into <build>/resources; this program lives below <build>.
fs::path findBundle() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    for (fs::path dir = exe.parent_path(); !ec && !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        std::error_code missing;
        if (fs::is_directory(dir / "resources" / "veltora", missing)) return dir / "resources";
    }
    return {};
}

struct Gpu {
    std::shared_ptr<mtl::Device> device;
    std::string why;
    fs::path bundle;

    static Gpu& get() {
        static Gpu gpu = [] {
            Gpu g;
            g.bundle = findBundle();
            if (g.bundle.empty()) {
                g.why = "no generated bundle above this program";
                return g;
            }
            g.device = mtl::createHeadlessDevice(&g.why);
            if (!g.device) return g;
            app::BundleResources::setRoot(g.bundle);
            mtl::setDefaultLibraryDirectory((g.bundle / "shaders").string());
            auto device = g.device;
            mtl::setSystemDefaultDeviceFactory([device] { return device; });
            return g;
        }();
        return gpu;
    }
};

struct Rig {
    mtk::HeadlessMTKView view{mtk::DrawableSize{1920.0, 1080.0}};
    std::shared_ptr<ClockedScene> scene = std::make_shared<ClockedScene>();
    std::unique_ptr<app::VeltoraRenderer> renderer;

    Rig() {
        view.setDepthStencilPixelFormat(mtl::PixelFormat::Depth32Float);
        view.setDepthStencilStorageMode(mtl::StorageMode::Memoryless);
        view.setSampleCount(4);
        renderer = app::SceneRenderer::make<app::VeltoraRenderer>(view, scene, "veltora");
    }
};

void BM_NightCitySteadyFrame(benchmark::State& state) {
    Gpu& gpu = Gpu::get();
    if (!gpu.device) {
        state.SkipWithError(gpu.why.c_str());
        return;
    }
    engine::seedRandom(7);
    Rig rig;
    for (int i = 0; i < 5; ++i) {
        rig.scene->now += 1000.0 / 30.0;
        rig.view.draw();
    }
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        rig.scene->now += 1000.0 / 30.0;
        alloc_counter::Scope scope;
        rig.view.draw();
        allocations += scope.allocations();
    }
    // Let the GL work queued by the last frames finish before the rig goes.
    std::vector<std::uint8_t> pixels;
    rig.view.readPresentedPixels(pixels);
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NightCitySteadyFrame)->Unit(benchmark::kMillisecond);

void BM_NightCityBundleLoad(benchmark::State& state) {
    Gpu& gpu = Gpu::get();
    if (!gpu.device) {
        state.SkipWithError(gpu.why.c_str());
        return;
    }
    for (auto _ : state) {
        Rig rig;
        benchmark::DoNotOptimize(rig.renderer.get());
    }
}
BENCHMARK(BM_NightCityBundleLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
