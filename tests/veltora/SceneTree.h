// Finds the commands of a VeltoraScene by their place in the tree, as the renderer meets them, so
// that tests reach private draws without any accessor of the scene.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/commands/BlurredPassCommand.h"
#include "engine/commands/ClearColorCommand.h"
#include "engine/commands/ClearCommand.h"
#include "engine/commands/DrawBlurredCommand.h"
#include "engine/commands/DrawStaticMeshCommand.h"
#include "engine/commands/GroupCommand.h"
#include "engine/commands/MainPassCommand.h"
#include "engine/commands/VignetteCommand.h"
#include "engine/common/Random.h"
#include "veltora/VeltoraScene.h"

namespace veltora::test {

// Downcasts or throws with the place named, so a change in the tree's layout fails with the
// position at fault instead of a null dereference later.
template <typename T>
std::shared_ptr<T> as(const std::shared_ptr<engine::Command>& command, const std::string& what) {
    auto typed = std::dynamic_pointer_cast<T>(command);
    if (!typed) throw std::runtime_error("unexpected command class at " + what);
    return typed;
}

// The float array of a float uniform.
inline const std::vector<float>& floatsOf(const std::shared_ptr<engine::UniformValue>& uniform) {
    auto typed = std::dynamic_pointer_cast<engine::UniformFloatValue>(uniform);
    if (!typed) throw std::runtime_error("not a float uniform");
    // A reference to the vector the uniform points at, so it shows values the scene writes after
    // this call.
    return *typed->value;
}

inline std::shared_ptr<engine::Texture> textureOf(const std::shared_ptr<engine::UniformValue>& uniform) {
    auto typed = std::dynamic_pointer_cast<engine::UniformTextureValue>(uniform);
    if (!typed) throw std::runtime_error("not a texture uniform");
    // The texture the uniform holds; may be null if the uniform holds none.
    return typed->value;
}

// Resolves every command of interest once, by fixed index, when built. The shared pointers point
// at the scene's own commands, so later frames show through them. Construction throws, from as or
// from at, if the layout differs.
struct SceneTree {
    using Draw = std::shared_ptr<engine::DrawTransformedMeshCommand>;

    explicit SceneTree(const VeltoraScene& scene) {
        const auto& root = scene.commands;
        // The root holds the normal presentation at 0 and the blurred one at 1.
        groupMain = as<engine::GroupCommand>(root.at(0), "groupMain");
        groupBlurred = as<engine::GroupCommand>(root.at(1), "groupBlurred");
        passBloomObjects = as<engine::BlurredPassCommand>(groupMain->commands.at(0), "bloom pass");
        mainPass = as<engine::MainPassCommand>(groupMain->commands.at(1), "first main pass");
        passBlurredMain = as<engine::BlurredPassCommand>(groupBlurred->commands.at(0), "blurred-main");
        blurredMainPass = as<engine::MainPassCommand>(groupBlurred->commands.at(1), "second main pass");

        // Inside the bloom pass: a clear group at 0, then the group of bloom draws.
        groupClearBloom = as<engine::GroupCommand>(passBloomObjects->commands.at(0), "bloom clear group");
        groupBloom = as<engine::GroupCommand>(passBloomObjects->commands.at(1), "bloom group");
        buildingsBloom = draw(groupBloom, 0);
        redLights = draw(groupBloom, 1);
        neon2 = draw(groupBloom, 2);

        // Main pass order: clear group at 0, draws at 1 to 15, draw bloom at 16, vignette at 17.
        const auto& m = mainPass->commands;
        groupClear = as<engine::GroupCommand>(m.at(0), "groupClear");
        buildings = draw(mainPass, 1);
        redLamps = draw(mainPass, 2);
        distant1 = draw(mainPass, 3);
        distant2 = draw(mainPass, 4);
        islands = draw(mainPass, 5);
        water = draw(mainPass, 6);
        stars = draw(mainPass, 7);
        sky = draw(mainPass, 8);
        // Planes 1 to 6 sit at indices 9 to 14 in order.
        for (int i = 0; i < 6; ++i) planes.push_back(draw(mainPass, 9 + i));
        neon1 = draw(mainPass, 15);
        drawBloom = as<engine::DrawBlurredCommand>(m.at(16), "draw bloom");
        vignette = as<engine::VignetteCommand>(m.at(17), "vignette");
        // Only index 1 of the second main pass is fetched.
        drawBlurred = as<engine::DrawBlurredCommand>(blurredMainPass->commands.at(1), "draw blurred");
    }

    // Main passes are passed here too, which compiles only because a MainPassCommand pointer
    // converts to a GroupCommand pointer.
    static Draw draw(const std::shared_ptr<engine::GroupCommand>& group, std::size_t index) {
        return as<engine::DrawTransformedMeshCommand>(group->commands.at(index), "draw " + std::to_string(index));
    }

    std::shared_ptr<engine::GroupCommand> groupMain, groupBlurred, groupClear, groupClearBloom, groupBloom;
    std::shared_ptr<engine::BlurredPassCommand> passBloomObjects, passBlurredMain;
    std::shared_ptr<engine::MainPassCommand> mainPass, blurredMainPass;
    Draw sky, stars, buildings, buildingsBloom, redLamps, distant1, distant2, islands, water, neon1, neon2, redLights;
    std::vector<Draw> planes;
    std::shared_ptr<engine::DrawBlurredCommand> drawBloom, drawBlurred;
    std::shared_ptr<engine::VignetteCommand> vignette;
};

// Replaces the process-wide generator with a fixed list of draws for one test, counting the draws;
// draws past the end of the list repeat `rest`.
class ScriptedRandom {
public:
    // The state is shared between this object and the installed callable, so the callable reads
    // live counts and can outlive this object without dangling.
    explicit ScriptedRandom(std::vector<float> draws = {}, float rest = 0.75f)
        : draws_(std::make_shared<State>(State{std::move(draws), rest, 0})) {
        auto state = draws_;
        engine::scriptRandom([state] {
            // Post-increment: call i returns draws[i] until the list runs out, then rest. used
            // counts every call, including those answered by rest.
            const std::size_t i = state->used++;
            return i < state->draws.size() ? state->draws[i] : state->rest;
        });
    }
    // Passes nullptr to scriptRandom on destruction, ending the script with the object's scope.
    // Constructing another instance installs its own script in place of this one's.
    ~ScriptedRandom() { engine::scriptRandom(nullptr); }
    // Not copyable, so each installed script has exactly one owner that clears it.
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    std::size_t used() const { return draws_->used; }

private:
    struct State {
        // The scripted values, returned in order.
        std::vector<float> draws;
        // Returned once the scripted values are used up.
        float rest;
        // Number of calls so far.
        std::size_t used;
    };
    std::shared_ptr<State> draws_;
};

}  // namespace veltora::test
