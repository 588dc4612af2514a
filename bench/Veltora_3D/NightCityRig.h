// The shown scene with the generated bundle on the shared headless GL device, for the benchmarks of
// this folder: the bundle is found above the program, the scene's clock is the rig's own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/renderer/VeltoraRenderer.h"
#include "platform/mtk/HeadlessMTKView.h"
#include "platform/mtl/Device.h"
#include "veltora/VeltoraScene.h"

namespace night_city {

class ClockedScene : public veltora::VeltoraScene {
public:
    double now = 3000.0;
    void updateTimers(double) override { VeltoraScene::updateTimers(now); }
};

// The build writes the bundle into <build>/resources; the benchmark programs live below <build>.
inline std::filesystem::path findBundle() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    for (fs::path dir = exe.parent_path(); !ec && !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        std::error_code missing;
        if (fs::is_directory(dir / "resources" / "veltora", missing)) return dir / "resources";
    }
    return {};
}

// One headless device for the process, the system default while it lives; `why` says what is missing.
struct Gpu {
    std::shared_ptr<mtl::Device> device;
    std::string why;
    std::filesystem::path bundle;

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

// The view as the wallpaper configures it (4 samples, memoryless 32-bit depth) and the renderer
// with the pipeline asked for (the light one sets the view to one sample).
struct Rig {
    mtk::HeadlessMTKView view;
    std::shared_ptr<ClockedScene> scene = std::make_shared<ClockedScene>();
    std::unique_ptr<app::VeltoraRenderer> renderer;

    explicit Rig(double width = 1920.0, double height = 1080.0, app::RenderQuality quality = app::RenderQuality::full)
        : view(mtk::DrawableSize{width, height}) {
        view.setDepthStencilPixelFormat(mtl::PixelFormat::Depth32Float);
        view.setDepthStencilStorageMode(mtl::StorageMode::Memoryless);
        view.setSampleCount(4);
        renderer = app::SceneRenderer::make<app::VeltoraRenderer>(view, scene, "veltora", quality);
    }

    void frame(double stepMs) {
        scene->now += stepMs;
        view.draw();
    }
};

}  // namespace night_city
