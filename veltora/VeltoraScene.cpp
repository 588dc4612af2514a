// The shown scene's construction order and its frame update. The settings are read again on every
// frame; only a camera period that would break the flight (not a finite number above 0) is left
// unapplied, so the flight keeps the last good period instead of restarting or freezing.
#include "veltora/VeltoraScene.h"

#include <algorithm>
#include <cmath>

#include "engine/commands/Hints.h"
#include "engine/common/Random.h"
#include "engine/math/Matrix.h"
#include "veltora/Cameras.h"
#include "veltora/Meshes.h"
#include "veltora/Shaders.h"
#include "veltora/Textures.h"
#include "veltora/Timers.h"

namespace veltora {

using namespace engine;

VeltoraScene::VeltoraScene() {
    vrsHints_ = std::make_shared<HintList>(HintList{HINT_VRS_2X2()});

    fogColor_ = std::make_shared<std::vector<float>>(std::vector<float>{0.145f, 0.137f, 0.141f, 1.0f});
    // Fog colour, then start 2300, then end 2500; draws read uniform lists by index, as
    // uniforms[4] and [11] below show, so the order matters.
    uniformsFog_ = UniformList{
        std::make_shared<UniformFloatValue>(fogColor_),
        std::make_shared<UniformFloatValue>(std::make_shared<std::vector<float>>(1, FOG_START)),
        std::make_shared<UniformFloatValue>(std::make_shared<std::vector<float>>(1, FOG_END)),
    };
    uniformsPlanes_ = UniformList{
        std::make_shared<UniformFloatValue>(std::make_shared<std::vector<float>>(1, 3.0f)),
        std::make_shared<UniformTextureValue>(Textures::get().texDust),
        std::make_shared<UniformFloatValue>(std::make_shared<std::vector<float>>(std::vector<float>{1.2f, 1.2f, 1.2f, 1.0f})),
    };

    // The scene takes the shared lists, so every scene draws from the same mesh, texture and
    // shader objects.
    meshes = Meshes::get().meshes;
    textures = Textures::get().textures;
    shaders = Shaders::get().shaders;

    initializeTimers(timers_);

    FOV_LANDSCAPE = 25.0f;
    FOV_PORTRAIT = 25.0f;
    Z_NEAR = 100.0f;
    Z_FAR = 20000.0f;

    settings_ = std::make_shared<VeltoraSettings>();

    cameraAnimator_ =
        std::make_shared<CameraPathAnimator>(cameraSpeed, cameraMinDuration, cameraTransitionDuration, true);
    cameraAnimator_->setCameras(Cameras::get().CAMERAS, false);
    // Seeds the period from the initial settings, so on the first frame applySettings finds the
    // value equal and does not set it again.
    cameraAnimator_->setMinDurationCoefficient(settings_->cameraPeriod);

    buildCommands();
}

void VeltoraScene::initialize() {}

// Timers and the animator advance to `time` first, so that animate() reads this frame's plane
// angles and camera pose.
void VeltoraScene::updateTimers(double time) {
    timers_.iterate(time);
    cameraAnimator_->animate(time);
    animate();
    lastFrameTime = time;
}

void VeltoraScene::animate() {
    applySettings();
    calculateProjection(1.0f, viewportWidth, viewportHeight);
    const auto& interpolator = cameraAnimator_->positionInterpolator();
    // With an external view matrix, the interpolator still advances and still feeds the buildings'
    // eye uniform, but matView is left as it was set.
    if (!useExternalViewMatrix) {
        const Vec3& eye = interpolator->cameraPosition();
        const Vec3& target = interpolator->cameraRotation();
        // The up vector is (0, 0, 1), so the third coordinate of the camera points is vertical.
        Matrix::setLookAtM(matView, 0, eye.x(), eye.y(), eye.z(), target.x(), target.y(), target.z(), 0.0f, 0.0f,
                           1.0f);
    }
    updatePlanes();
    updateMeshTransformations(commands);
    setUniform(commandBuildings_->uniforms[4], interpolator->cameraPosition());
    setUniform(commandBuildingsBloom_->uniforms[4], interpolator->cameraPosition());
}

void VeltoraScene::applySettings() {
    const VeltoraSettings& s = *settings_;
    groupMain_->enabled = !s.blurred;
    groupBlurred_->enabled = s.blurred;
    commandVignette_->enabled = s.vignette;
    passBlurredMain_->additionalBlur = !s.lowQuality;
    passBloomObjects_->additionalBlur = !s.lowQuality;
    // Index 11 takes the inverse of the lights setting: lights 1 gives 0, and 0.25 gives 0.75.
    setUniform(commandBuildings_->uniforms[11], 1.0f - s.lights);
    setUniform(commandBuildingsBloom_->uniforms[11], 1.0f - s.lights);

    // The equality check keeps an unchanged period from being set again on every frame.
    if (VeltoraSettings::isUsableCameraPeriod(s.cameraPeriod) &&
        cameraAnimator_->minDurationCoefficient() != s.cameraPeriod)
        cameraAnimator_->setMinDurationCoefficient(s.cameraPeriod);

    // Once the interpolator's timer passes 0.99 with auto-switch on, each frame has an even chance
    // to cut, so a cut usually comes within about two frames.
    if (static_cast<double>(cameraAnimator_->positionInterpolator()->timer()) > 0.99 && s.autoSwitchCameras &&
        randomFloat() < 0.5f)
        randomCamera();
}

void VeltoraScene::randomCamera() {
    if (cameraAnimator_->state() == CameraState::TRANSITIONING) return;
    cameraAnimator_->positionInterpolator()->reverse = randomFloat() < 0.5f;
    cameraAnimator_->randomCamera();
}

void VeltoraScene::nextCamera() { cameraAnimator_->nextCamera(); }

void VeltoraScene::changeSpeed(float impulse) { cameraAnimator_->changeDirection(impulse); }

void VeltoraScene::updatePlanePosition(float angle, float centerX, float centerY, Vec3& result) const {
    // Angle 0 puts the plane at (centerX, centerY + 990); angle π/2 puts it at (centerX + 990,
    // centerY).
    result.setX(std::sin(angle) * PLANE_FLIGHT_RADIUS + centerX);
    result.setY(std::cos(angle) * PLANE_FLIGHT_RADIUS + centerY);
}

void VeltoraScene::updatePlanes() {
    // A timer value of 0.25 gives 0.25 × π × 2 = π/2, a quarter lap.
    float a = timers_.get(Timers::Planes1) * PIf;
    a = a * 2.0f;
    float c = timers_.get(Timers::Planes2) * PIf;
    c = c * 2.0f;
    // Six planes share two timers; negated angles, offsets of π, π/2 and π/1.5, and three centres
    // keep them apart.
    updatePlanePosition(a, 0.0f, 0.0f, commandPlane1_->transform->translation);
    updatePlanePosition(-c - PIf, 0.0f, -400.0f, commandPlane2_->transform->translation);
    updatePlanePosition(-a - PIf, 0.0f, 300.0f, commandPlane3_->transform->translation);
    updatePlanePosition(c, 100.0f, 300.0f, commandPlane4_->transform->translation);
    updatePlanePosition(a + PIf * 0.5f, 100.0f, 300.0f, commandPlane5_->transform->translation);
    updatePlanePosition(c + PIf / 1.5f, 100.0f, 300.0f, commandPlane6_->transform->translation);

    // One point per 300 pixels of the smaller side, with a floor of 2.5: a 1080 side gives 3.6,
    // while 600 gives 2, which is raised to 2.5.
    float pointSize = static_cast<float>(std::min(viewportWidth, viewportHeight)) / 300.0f;
    if (pointSize < 2.5f) pointSize = 2.5f;
    setUniform(commandPlane1_->uniforms[1], pointSize);
}

}  // namespace veltora
