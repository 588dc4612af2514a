// Two brutalist rooms, one shown at a time, each with its own camera flights and bloom pass. The
// tree is built once; the room groups' enabled flags decide which room every pass shows, and the
// scene can switch room near the end of a flight or when its host asks.
#pragma once

#include <memory>

#include "brutalism/BrutalismSettings.h"
#include "brutalism/DrawClockCommand.h"
#include "engine/Scene.h"
#include "engine/camera/CameraPathAnimator.h"
#include "engine/commands/Commands.h"
#include "engine/timers/TimersMap.h"

namespace brutalism {

class BrutalismScene : public engine::Scene {
public:
    BrutalismScene();

    void initialize() override;
    void updateTimers(double time) override;

    void animate();
    void applySettings();
    // A transition to the next pair of the current room.
    void nextCamera();
    // Shows the other room and cuts to a random pair of it.
    void nextRoom();
    // The automatic switch: the other room, or a random pair of this room in a random direction.
    void randomCameraOrNextRoom();
    // The other room, or a transition to the next pair of this room.
    void nextCameraOrRoom();

private:
    const float cameraSpeed = 1000000.0f;
    const float cameraMinDuration = 22000.0f;
    const float cameraTransitionDuration = 3500.0f;

public:
    engine::TimersMap timers;  // stays empty
    engine::CameraPathAnimator cameraAnimator{cameraSpeed, cameraMinDuration, cameraTransitionDuration, true};
    const float FOV_TRANSITION = 20.0f;  // read by nobody
    const std::shared_ptr<BrutalismSettings> settings = std::make_shared<BrutalismSettings>();

private:
    // The room the scene now shows decides how likely a change of room is.
    bool changesRoom();

    const std::shared_ptr<engine::HintList> vrsHints;
    const engine::Vec4 colorClear{1.0f, 1.0f, 1.0f, 1.0f};
    const engine::Vec4 colorSepia{0.74f, 0.55f, 0.3f, 1.0f};
    std::shared_ptr<engine::ClearColorCommand> commandClearColor;
    std::shared_ptr<engine::GroupCommand> groupClear;
    std::shared_ptr<engine::GroupCommand> groupRoom1;
    std::shared_ptr<engine::GroupCommand> groupRoom1Blurred;
    std::shared_ptr<engine::GroupCommand> groupRoom2;
    std::shared_ptr<engine::GroupCommand> groupRoom2Blurred;
    std::shared_ptr<engine::BlurredPassCommand> passBloom1;
    std::shared_ptr<engine::BlurredPassCommand> passBloom2;
    std::shared_ptr<engine::BlurredPassCommand> passBlurredMain;
    std::shared_ptr<engine::DrawBlurredCommand> commandDrawBloom;
    std::shared_ptr<engine::DrawBlurredCommand> commandDrawBlurred;
    std::shared_ptr<engine::VignetteCommand> commandVignette;
    std::shared_ptr<DrawClockCommand> commandClock;
    std::shared_ptr<engine::GroupCommand> groupMain;
    std::shared_ptr<engine::GroupCommand> groupBlurred;
};

}  // namespace brutalism
