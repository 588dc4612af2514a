// The engine's test landscape: flat-coloured mountains, rock, grounds and water, an animal driven
// by a vertex-animation texture and a textured test mesh. Its tree is a flat list of clears and
// draws with no render pass, so a renderer that draws only inside passes shows nothing of it.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "engine/UniformValue.h"
#include "engine/animation/TextureAnimationChunked.h"
#include "engine/camera/CameraPathAnimator.h"
#include "engine/commands/Commands.h"
#include "engine/timers/TimersMap.h"

namespace example {

class ExampleScene : public engine::Scene {
public:
    // Shared by every ExampleScene, made before the first one.
    struct Companion {
        const engine::Vec4 colorClear{0.55859375f, 0.7578125f, 0.87890625f, 1.0f};
        const std::shared_ptr<engine::ClearColorCommand> commandClearColor;

        Companion();
    };
    static const Companion& companion();

    ExampleScene();

    void initialize() override;
    void updateTimers(double time) override;

    void animate();

private:
    const float cameraSpeed = 1000000.0f;
    const float cameraMinDuration = 11000.0f;
    const float cameraTransitionDuration = 1100.0f;

public:
    engine::TimersMap timers;
    engine::CameraPathAnimator cameraAnimator{cameraSpeed, cameraMinDuration, cameraTransitionDuration, true};
    const float FOV_TRANSITION = 20.0f;  // read by nobody

    // Containers of several kinds, kept for the engine's interface; nothing reads them.
    const std::array<float, 16> arr1{};
    const std::vector<std::shared_ptr<float>> arr2;
    const std::array<float, 3> arr3{};
    std::vector<std::shared_ptr<float>> arr4;
    const std::map<std::int32_t, std::string> map8{{1, "x"}, {2, "y"}, {-1, "zz"}};

    const engine::UniformList uniformsMountainsBright;
    const engine::UniformList uniformsMountainsDark;
    const engine::UniformList uniformsCenterRockBright;
    const engine::UniformList uniformsCenterRockDark;
    const engine::UniformList uniformsHills;
    const engine::UniformList uniformsGround1;
    const engine::UniformList uniformsGround2;
    const engine::UniformList uniformsWater;
    const engine::UniformList uniformsWaterHighlights;
    const engine::UniformList uniformsSkyObjects;
    const std::shared_ptr<engine::Texture> texStatic;
    const engine::UniformList uniformsDiffuseTest;
    const std::shared_ptr<engine::Texture> texFp16;
    const engine::UniformList uniformsAnimated;
    const engine::TextureAnimationChunked animationAnimal{362, 362, 18};

private:
    void buildTree();

    const float periodClouds1 = 250000.0f;
    const float periodClouds2 = 300000.0f;
    const float periodWater = 2500.0f;
    const float periodBirdWings1 = 1000.0f;
    const float periodBirdWings2 = 900.0f;
    const float periodAnimalAnimation = 6000.0f;
    const float periodShootingStar = 1000.0f;
    const float periodBirdsFly = 25000.0f;
    const float periodCamera = 34000.0f;
};

}  // namespace example
