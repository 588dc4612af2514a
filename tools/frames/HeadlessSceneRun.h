// The shown scene rendered headless: the renderer on a headless view over the headless GL device,
// reading the generated bundle, with the scene's clock driven by the caller instead of the wall
// clock so that a run is repeatable frame for frame (together with a seeded random generator).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Veltora_3D/renderer/RenderQuality.h"
#include "platform/mtk/HeadlessMTKView.h"
#include "platform/mtl/Device.h"
#include "veltora/VeltoraScene.h"

namespace app {
class VeltoraRenderer;
}

namespace frames {

// The shown scene with its time set from outside: the renderer's clock reading is ignored.
class SteppedVeltoraScene : public veltora::VeltoraScene {
public:
    void setTime(double milliseconds) { time_ = milliseconds; }
    void updateTimers(double) override { VeltoraScene::updateTimers(time_); }

private:
    double time_ = 0.0;
};

// A bundle folder: the one the build generated, else one found above the running executable.
std::filesystem::path defaultBundleRoot();

class HeadlessSceneRun {
public:
    // Null with a reason in *error when no headless GL device can be had or the bundle is missing.
    // The full pipeline unless another is asked for (automatic gives light on llvmpipe).
    static std::unique_ptr<HeadlessSceneRun> create(const std::filesystem::path& bundleRoot, int width, int height,
                                                    std::uint64_t seed, std::string* error,
                                                    app::QualityChoice quality = app::RenderQuality::full);
    ~HeadlessSceneRun();

    // Starts the camera flight on another of the scene's pairs; false when there is no such pair.
    bool startOnPair(int pair);
    // Runs the scene from its start up to the scene time at 30 steps a second without drawing, as
    // a running wallpaper would have come there: the camera flies on by the steps, not the clock.
    void runUpTo(double milliseconds);
    // Renders one frame at the scene time and leaves it presented.
    void renderAt(double milliseconds);
    // The presented frame as RGBA rows from the top.
    bool readRgba(std::vector<std::uint8_t>& rgba, std::string* error) const;

    int width() const { return width_; }
    int height() const { return height_; }
    SteppedVeltoraScene& scene() { return *scene_; }
    const std::shared_ptr<mtl::Device>& device() const { return device_; }

private:
    HeadlessSceneRun(int width, int height);
    int width_, height_;
    std::shared_ptr<mtl::Device> device_;
    std::unique_ptr<mtk::HeadlessMTKView> view_;
    std::shared_ptr<SteppedVeltoraScene> scene_;
    std::unique_ptr<app::VeltoraRenderer> renderer_;
};

// Writes 8-bit RGB(A) rows from the top as a PNG; false with a reason on failure.
bool writePng(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, int width, int height,
              std::string* error);

}  // namespace frames
