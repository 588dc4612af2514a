// Fixtures of the scene view host and clock tests: an empty scene, a temporary bundle holding the
// vignette model, the null device as the system default, fresh settings, the headless system, and
// a window-backed stand-in view that records what its host hands it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/shell/MetalView.h"
#include "engine/Scene.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/mtk/live/HostedView.h"
#include "platform/mtl/Mtl.h"
#include "platform/system/System.h"
#include "platform/system/headless/HeadlessSystem.h"

namespace viewtest {

class EmptyScene : public engine::Scene {
public:
    EmptyScene() {
        FOV_LANDSCAPE = 25.0f;
        FOV_PORTRAIT = 25.0f;
        Z_NEAR = 1.0f;
        Z_FAR = 100.0f;
    }
    void initialize() override { ++initializeCalls; }
    void updateTimers(double time) override {
        ++frames;
        lastFrameTime = time;
    }
    int initializeCalls = 0;
    int frames = 0;
};

// A bundle folder with the renderer's vignette model, current while the object lives.
class TempBundle {
public:
    TempBundle() : previous_(app::BundleResources::root()) {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() / ("veltora-view-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(root_ / "models");
        // Four vertices of (half x, half y, pad, ao, pad) and two triangles.
        const std::vector<std::uint8_t> vertices = {0x00, 0xBC, 0x00, 0xBC, 0, 0, 255, 0, 0x00, 0x3C, 0x00, 0xBC, 0, 0,
                                                    255,  0,    0x00, 0xBC, 0x00, 0x3C, 0, 0, 255, 0, 0x00, 0x3C, 0x00,
                                                    0x3C, 0,    0,    255,  0};
        const std::vector<std::uint8_t> indices = {0, 0, 1, 0, 2, 0, 2, 0, 1, 0, 3, 0};
        write("models/vignette-round-vntao-strides.bin", vertices);
        write("models/vignette-round-vntao-indices.bin", indices);
        app::BundleResources::setRoot(root_);
    }
    ~TempBundle() {
        app::BundleResources::setRoot(previous_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempBundle(const TempBundle&) = delete;
    TempBundle& operator=(const TempBundle&) = delete;

    void write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
        const std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::filesystem::path previous_;
};

// Stands in for the live view: no drawable, records overlays and keeps the appear handler.
class RecordingHostedView final : public mtk::MTKView, public mtk::HostedView {
public:
    void setTextOverlay(std::optional<mtk::TextOverlay> overlay) override {
        overlay_ = std::move(overlay);
        overlays.push_back(overlay_);
    }
    const std::optional<mtk::TextOverlay>& textOverlay() const override { return overlay_; }
    void setAppearHandler(std::function<void()> handler) override { appearHandler = std::move(handler); }
    void* nativeWidget() override { return this; }

    std::vector<std::optional<mtk::TextOverlay>> overlays;
    std::function<void()> appearHandler;

protected:
    std::shared_ptr<mtl::Drawable> nextDrawable() override { return nullptr; }

private:
    std::optional<mtk::TextOverlay> overlay_;
};

// The environment every view test runs in.
class ViewEnvironment : public ::testing::Test {
protected:
    ViewEnvironment() : scoped(system) {
        defaults::UserDefaults::setStandard(defaults::UserDefaults::inMemory());
        auto d = device;
        mtl::setSystemDefaultDeviceFactory([d] { return d; });
    }
    ~ViewEnvironment() override {
        mtl::setSystemDefaultDeviceFactory({});
        app::setMTKViewFactory({});
    }

    sys::HeadlessSystem system;
    sys::ScopedSystem scoped;
    TempBundle bundle;
    std::shared_ptr<mtl::Device> device = mtl::createNullDevice();
    std::shared_ptr<EmptyScene> scene = std::make_shared<EmptyScene>();
};

}  // namespace viewtest
