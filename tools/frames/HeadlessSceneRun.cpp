/*
 * Renders the shown scene headless so that frames repeat. create checks the bundle, reuses one
 * headless GL device for the whole process, seeds the random generator, points the bundle and
 * shader roots at the bundle, and installs the device as the system default before it makes the
 * view and the renderer. A caller may then rotate the camera pairs with startOnPair, advance the
 * scene in fixed 30 Hz steps with runUpTo, draw with renderAt and read the frame back with
 * readRgba. The destructor drops the renderer before it clears the device factory.
 */
#include "tools/frames/HeadlessSceneRun.h"
#include "tools/png/PngWriter.h"


#include <cstdio>
#include <system_error>

#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/renderer/VeltoraRenderer.h"
#include "engine/common/Random.h"
#include "veltora/Cameras.h"

namespace frames {
namespace {

// One scene step of about 33.33 ms, so 30 steps make one second.
constexpr double kStepMs = 1000.0 / 30.0;

}  // namespace

std::filesystem::path defaultBundleRoot() {
#ifdef VELTORA_BUNDLE_DIR
    // The build's bundle folder wins, but only when it holds a veltora folder.
    if (std::filesystem::is_directory(VELTORA_BUNDLE_DIR "/veltora")) return VELTORA_BUNDLE_DIR;
#endif
    std::error_code ec;
    // If the executable's path cannot be read, ec is set and the upward search is skipped.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Walks up from the executable's folder and stops before the filesystem root, which is never
    // tested.
    for (auto dir = exe.parent_path(); !ec && !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        // A separate error code, so that a folder that cannot be checked does not end the walk
        // through ec.
        std::error_code missing;
        if (std::filesystem::is_directory(dir / "resources" / "veltora", missing)) return dir / "resources";
    }
    // Last resort: the current directory's resources folder, returned even if it does not exist;
    // create then reports the missing bundle.
    return std::filesystem::current_path(ec) / "resources";
}

HeadlessSceneRun::HeadlessSceneRun(int width, int height) : width_(width), height_(height) {}

HeadlessSceneRun::~HeadlessSceneRun() {
    // The renderer goes first, while the device it was made on is still the system default.
    renderer_.reset();
    mtl::setSystemDefaultDeviceFactory({});
}

std::unique_ptr<HeadlessSceneRun> HeadlessSceneRun::create(const std::filesystem::path& bundleRoot, int width,
                                                           int height, std::uint64_t seed, std::string* error,
                                                           app::QualityChoice quality) {
    // Both the generated scene folder and the shader folder must exist.
    if (!std::filesystem::is_directory(bundleRoot / "veltora") || !std::filesystem::is_directory(bundleRoot / "shaders")) {
        if (error) *error = "no generated bundle in " + bundleRoot.string() + " (build the 'bundle' target)";
        return nullptr;
    }
    std::unique_ptr<HeadlessSceneRun> run(new HeadlessSceneRun(width, height));
    // One GL context for the whole process: Mesa's drivers stay loaded until exit.
    static std::string why;
    // A function-local static, made on the first call only; if that first attempt fails, every
    // later create fails with the same reason.
    static const std::shared_ptr<mtl::Device> shared = mtl::createHeadlessDevice(&why);
    run->device_ = shared;
    if (!run->device_) {
        if (error) *error = "no headless OpenGL 4.5 device: " + why;
        return nullptr;
    }
    // Seeded before the renderer and scene are made, so their random draws repeat from run to run.
    engine::seedRandom(seed);
    app::BundleResources::setRoot(bundleRoot);
    mtl::setDefaultLibraryDirectory((bundleRoot / "shaders").string());
    auto device = run->device_;
    // The factory holds its own reference to the device and hands out that same device on every
    // call.
    mtl::setSystemDefaultDeviceFactory([device] { return device; });
    run->view_ = std::make_unique<mtk::HeadlessMTKView>(
        mtk::DrawableSize{static_cast<double>(width), static_cast<double>(height)});
    // As the desktop host sets its view up before the renderer is made.
    run->view_->setDepthStencilPixelFormat(mtl::PixelFormat::Depth32Float);
    run->view_->setDepthStencilStorageMode(mtl::StorageMode::Memoryless);
    run->view_->setPreferredFramesPerSecond(30);
    run->view_->setSampleCount(4);
    run->scene_ = std::make_shared<SteppedVeltoraScene>();
    run->renderer_ = app::SceneRenderer::make<app::VeltoraRenderer>(*run->view_, run->scene_, "veltora", quality);
    return run;
}

bool HeadlessSceneRun::startOnPair(int pair) {
    const auto& pairs = veltora::Cameras::get().CAMERAS;
    // An out-of-range pair leaves the flight unchanged.
    if (pair < 0 || pair >= static_cast<int>(pairs.size())) return false;
    // The animator starts on the first pair of the list it is given.
    std::vector<std::shared_ptr<engine::CameraPositionPair>> rotated(pairs.begin() + pair, pairs.end());
    // Example: with pairs 0 to 4 and pair 2, the list becomes 2, 3, 4, 0, 1.
    rotated.insert(rotated.end(), pairs.begin(), pairs.begin() + pair);
    scene_->cameraAnimator()->setCameras(rotated, false);
    return true;
}

void HeadlessSceneRun::runUpTo(double milliseconds) {
    scene_->updateViewportSize(width_, height_);
    // From one step after 0: a time of 0 reads as no previous step to the camera.
    for (int step = 1; step * kStepMs < milliseconds; ++step) {
        scene_->setTime(step * kStepMs);
        // The argument is ignored: SteppedVeltoraScene reads the time set just before.
        scene_->updateTimers(0);
    }
}

void HeadlessSceneRun::renderAt(double milliseconds) {
    scene_->setTime(milliseconds);
    view_->draw();
}

bool HeadlessSceneRun::readRgba(std::vector<std::uint8_t>& rgba, std::string* error) const {
    std::vector<std::uint8_t> bgra;
    if (!view_->readPresentedPixels(bgra, error)) return false;
    rgba.resize(bgra.size());
    // Swaps blue and red in each pixel and forces alpha to opaque.
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
        rgba[i] = bgra[i + 2];
        rgba[i + 1] = bgra[i + 1];
        rgba[i + 2] = bgra[i];
        rgba[i + 3] = 255;
    }
    return true;
}

bool writePng(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, int width, int height,
              std::string* error) {
    // Multiplies in size_t so that large sizes do not overflow int; a larger buffer passes the
    // check.
    if (rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        if (error) *error = "image smaller than its size";
        return false;
    }
    // Fast: frames are written at video rate.
    return pngfile::writeRgba(path, rgba.data(), width, height, {false, 3}, error);
}

}  // namespace frames
