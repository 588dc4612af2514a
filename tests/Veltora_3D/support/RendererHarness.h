// A renderer on a headless view with a fixture bundle: a test scene whose lists and command tree a
// test fills, a shader library folder holding the functions a test names, and the vignette model.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Veltora_3D/renderer/VeltoraRenderer.h"
#include "engine/Scene.h"
#include "platform/mtk/HeadlessMTKView.h"
#include "platform/mtl/Mtl.h"
#include "support/Fixtures.h"

namespace fixtures {

// A scene that only records how the renderer drives it.
class TestScene : public engine::Scene {
public:
    TestScene() {
        FOV_LANDSCAPE = 25.0f;
        FOV_PORTRAIT = 25.0f;
        Z_NEAR = 1.0f;
        Z_FAR = 100.0f;
    }
    void initialize() override {
        initializeCalls++;
        backendAtInitialize = backendMode;
    }
    void updateTimers(double time) override {
        timerCalls++;
        // As the scenes do each frame; a viewport width of 0 makes the projection throw.
        if (projectEachFrame) calculateProjection(1.0f, viewportWidth, viewportHeight);
        lastFrameTime = time;
    }
    void updateViewportSize(std::int32_t w, std::int32_t h) override {
        viewportCalls++;
        Scene::updateViewportSize(w, h);
    }
    int initializeCalls = 0;
    int timerCalls = 0;
    int viewportCalls = 0;
    bool projectEachFrame = false;
    engine::BackendMode backendAtInitialize = engine::BackendMode::OPENGL;
};

// The names of every shader the renderer itself uses.
std::vector<std::string> rendererShaderNames();

// Writes <dir>/<Name>.glsl holding both functions of each name.
void writeShaderLibrary(const std::filesystem::path& dir, const std::vector<std::string>& names);

// A vignette model of two triangles.
void writeVignetteModel(const TempBundle& bundle);

// The null device as the system default while it lives; a headless view configured as the scene
// view host configures it (4 samples, memoryless 32-bit float depth).
class NullGpu {
public:
    NullGpu();
    ~NullGpu();
    std::shared_ptr<mtl::Device> device;
};

void configureView(mtk::MTKView& view);

template <typename R = app::VeltoraRenderer>
std::unique_ptr<R> makeRenderer(mtk::MTKView& view, std::shared_ptr<engine::Scene> scene,
                                std::string root = "scene") {
    return app::SceneRenderer::make<R>(view, std::move(scene), std::move(root));
}

}  // namespace fixtures
