// The arctic bay: mountains, water with caustics, clouds, a sun, stars at night, circling birds,
// ships on closed routes and animated penguins and seals. The constructor builds the whole tree
// once; a frame only switches commands on and off, moves transformed draws and rewrites uniforms.
// Everything that depends on the time of day is recomputed from the settings on every frame.
#pragma once

#include <memory>

#include "arctic/ArcticSettings.h"
#include "engine/DrawMeshState.h"
#include "engine/Scene.h"
#include "engine/UniformValue.h"
#include "engine/animation/TextureAnimationChunked.h"
#include "engine/camera/CameraPathAnimator.h"
#include "engine/commands/Commands.h"
#include "engine/timers/TimersMap.h"

namespace arctic {

class ArcticScene : public engine::Scene {
public:
    ArcticScene();

    void initialize() override;
    void updateTimers(double time) override;

    void applySettings();
    void animate();
    void nextCamera();
    // A cut to another pair in a random direction; nothing during a transition.
    void randomCamera();

private:
    const float cameraSpeed = 1000000.0f;
    const float cameraMinDuration = 23000.0f;
    const float cameraTransitionDuration = 2000.0f;

public:
    engine::TimersMap timers;
    engine::CameraPathAnimator cameraAnimator{cameraSpeed, cameraMinDuration, cameraTransitionDuration, true};
    const float FOV_TRANSITION = 20.0f;  // read by nobody
    const std::shared_ptr<ArcticSettings> settings = std::make_shared<ArcticSettings>();
    const float BIRD_FLIGHT_RADIUS = 19000.0f;
    const float PIf = 3.1415927f;

    const std::shared_ptr<engine::UniformTextureValue> uniformPaletteTexture;
    const std::shared_ptr<engine::UniformTextureValue> uniformSkyTexture;
    std::shared_ptr<engine::DrawTransformedMeshCommand> commandClouds;
    std::shared_ptr<engine::DrawStaticMeshCommand> commandStars;
    std::shared_ptr<engine::GroupCommand> groupBirds;
    std::shared_ptr<engine::GroupCommand> groupShips;
    std::shared_ptr<engine::GroupCommand> groupAnimalsAnimated;
    std::shared_ptr<engine::GroupCommand> groupAnimalsSleeping;
    std::shared_ptr<engine::GroupCommand> groupPenguinsIdle;
    std::shared_ptr<engine::GroupCommand> groupPenguinsIdle2;
    std::shared_ptr<engine::GroupCommand> groupSealIdle;
    std::shared_ptr<engine::GroupCommand> groupSealWalking;
    std::shared_ptr<engine::DrawStaticMeshCommand> commandSun;
    std::shared_ptr<engine::DrawStaticMeshCommand> commandSunLow;

private:
    void buildTree();
    void animateBirds();
    void animateShips();
    void animateAnimals();
    void updateUniforms();
    static void updateTextureAnimationUniforms(const engine::TextureAnimationChunked& animation,
                                               const engine::UniformList& uniforms, bool pingPong, float timer);

    std::shared_ptr<engine::GroupCommand> groupMain;
    std::shared_ptr<engine::GroupCommand> groupBlurred;
    std::shared_ptr<engine::BlurredPassCommand> passBlurredMain;
    std::shared_ptr<engine::GroupCommand> groupClear;
    std::shared_ptr<engine::ClearColorCommand> commandClearColor;
    std::shared_ptr<engine::VignetteCommand> commandVignette;
    std::shared_ptr<engine::DrawBlurredCommand> commandDrawBlurred;
    const std::shared_ptr<engine::HintList> vrsHints;

    engine::UniformList uniformsMountains;
    engine::UniformList uniformsMountainsDistant;
    engine::UniformList uniformsWater;
    engine::UniformList uniformsStars;
    engine::UniformList uniformsClouds;
};

}  // namespace arctic
