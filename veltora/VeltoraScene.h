// VeltoraScene: the night city the application shows. The command tree is built once, in the
// constructor, and never restructured: a frame only flips enabled flags, writes uniform values and
// moves the plane transforms, so a steady frame allocates nothing. Two presentations live in the
// tree (normal, and fully blurred), sharing most of their draws; the settings pick one each frame.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/DrawMeshState.h"
#include "engine/Scene.h"
#include "engine/camera/CameraPathAnimator.h"
#include "engine/commands/BlurredPassCommand.h"
#include "engine/commands/ClearColorCommand.h"
#include "engine/commands/DrawBlurredCommand.h"
#include "engine/commands/DrawStaticMeshCommand.h"
#include "engine/commands/GroupCommand.h"
#include "engine/commands/VignetteCommand.h"
#include "engine/math/Vec3.h"
#include "engine/timers/TimersMap.h"
#include "veltora/VeltoraSettings.h"

namespace veltora {

class VeltoraScene : public engine::Scene {
public:
    VeltoraScene();

    void initialize() override;
    // The frame step: timers, camera flight, then animate(); time in milliseconds.
    void updateTimers(double time) override;
    // Only stores the size; the projection follows in the next frame.

    // Settings into the tree, then projection, view, planes and every draw's matrices.
    void animate();
    void applySettings();
    void updatePlanes();
    // x = sin(angle) x radius + centerX, y = cos(angle) x radius + centerY; z is left alone.
    void updatePlanePosition(float angle, float centerX, float centerY, engine::Vec3& result) const;
    // Cuts to another pair chosen at random, in a random direction; nothing while transitioning.
    void randomCamera();
    void nextCamera();
    void changeSpeed(float impulse);

    static constexpr float PIf = 3.1415927f;

    const std::shared_ptr<engine::CameraPathAnimator>& cameraAnimator() const { return cameraAnimator_; }
    const std::shared_ptr<VeltoraSettings>& settings() const { return settings_; }
    const std::shared_ptr<engine::DrawTransformedMeshCommand>& commandStars() const { return commandStars_; }
    const std::shared_ptr<engine::DrawStaticMeshCommand>& commandBuildings() const { return commandBuildings_; }
    const std::shared_ptr<engine::DrawStaticMeshCommand>& commandBuildingsBloom() const {
        return commandBuildingsBloom_;
    }

private:
    static constexpr float cameraSpeed = 1000000.0f;
    static constexpr float cameraMinDuration = 29000.0f;
    static constexpr float cameraTransitionDuration = 2600.0f;
    static constexpr float SCALE = 100.0f;
    static constexpr float FOG_START = 2300.0f;
    static constexpr float FOG_END = 2500.0f;
    static constexpr float PLANE_FLIGHT_RADIUS = 990.0f;

    // Builds the draws and the tree; the constructor's steps 12 to 15.
    void buildCommands();

    engine::TimersMap timers_;
    std::shared_ptr<engine::CameraPathAnimator> cameraAnimator_;
    std::shared_ptr<engine::GroupCommand> groupMain_;
    std::shared_ptr<engine::GroupCommand> groupBlurred_;
    std::shared_ptr<engine::BlurredPassCommand> passBlurredMain_;
    std::shared_ptr<engine::BlurredPassCommand> passBloomObjects_;
    std::shared_ptr<engine::GroupCommand> groupClear_;
    std::shared_ptr<engine::ClearColorCommand> commandClearColor_;
    std::shared_ptr<engine::VignetteCommand> commandVignette_;
    std::shared_ptr<engine::DrawBlurredCommand> commandDrawBlurred_;
    std::shared_ptr<engine::DrawBlurredCommand> commandDrawBloom_;
    std::shared_ptr<engine::HintList> vrsHints_;
    std::shared_ptr<VeltoraSettings> settings_;
    std::shared_ptr<engine::DrawTransformedMeshCommand> commandStars_;
    std::shared_ptr<engine::DrawStaticMeshCommand> commandBuildings_;
    std::shared_ptr<engine::DrawStaticMeshCommand> commandBuildingsBloom_;
    // The fog colour uniform holds this very array.
    std::shared_ptr<std::vector<float>> fogColor_;
    engine::UniformList uniformsFog_;
    std::shared_ptr<engine::DrawTransformedMeshCommand> commandPlane1_;
    std::shared_ptr<engine::DrawTransformedMeshCommand> commandPlane2_;
    std::shared_ptr<engine::DrawTransformedMeshCommand> commandPlane3_;
    std::shared_ptr<engine::DrawTransformedMeshCommand> commandPlane4_;
    std::shared_ptr<engine::DrawTransformedMeshCommand> commandPlane5_;
    std::shared_ptr<engine::DrawTransformedMeshCommand> commandPlane6_;
    // Point size, dust texture, colour: one set of objects for all six planes.
    engine::UniformList uniformsPlanes_;
};

}  // namespace veltora
