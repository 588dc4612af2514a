/*
 * Implements the base scene's matrix work: the projection from the viewport and field of view, and
 * the model and MVP updates of the command tree's draws. calculateProjection has to run before the
 * per-draw updates read matProjection, and matView has to hold the frame's view by then.
 * updateMeshTransformations leaves matModel and matMVP holding the last draw's values.
 */
#include "engine/Scene.h"

#include <cmath>

#include "engine/ModelMatrix.h"
#include "engine/commands/DrawStaticMeshCommand.h"
#include "engine/commands/GroupCommand.h"
#include "engine/common/Errors.h"
#include "engine/math/Matrix.h"

namespace engine {

Scene::Scene() {
    // Capacity hints only; the lists start empty.
    commands.reserve(10);
    meshes.reserve(10);
    textures.reserve(10);
    shaders.reserve(10);
}

void Scene::calculateProjection(float multiplier, std::int32_t width, std::int32_t height) {
    // A height below 1 falls back to aspect 1, avoiding a division by zero for a collapsed
    // viewport.
    const float aspect = height < 1 ? 1.0f : static_cast<float>(width) / static_cast<float>(height);
    const float fov = width < height ? FOV_PORTRAIT : FOV_LANDSCAPE;
    // One unit in the last place below the float pi, as the projection has always used.
    const float angle = (fov * multiplier + zoom * ZOOM_FOV) / 360.0f * 3.1415925f;
    // The sum is a full vertical angle in degrees, and dividing by 360 halves it into radians;
    // e.g. fov 60, multiplier 1, zoom 0 gives 0.5236 rad and tan 0.577, so top = 0.577 · Z_NEAR.
    const float t = std::tan(angle);
    const float top = Z_NEAR * t;
    const float right = aspect * top;
    Matrix::frustumM(matProjection, 0, -right, right, -top, top, Z_NEAR, Z_FAR);
    // frustumM maps depth to -1..1; these two entries remap it to 0..1, putting the near plane at
    // 0 and the far plane at 1.
    if (backendMode == BackendMode::METAL) {
        matProjection[10] = Z_FAR / (Z_NEAR - Z_FAR);
        matProjection[14] = matProjection[10] * Z_NEAR;
    }
}

void Scene::updateTimers(double time) { lastFrameTime = time; }

void Scene::updateViewportSize(std::int32_t width, std::int32_t height) {
    viewportWidth = width;
    viewportHeight = height;
}

void Scene::calculateMVPMatrix(float tx, float ty, float tz, float rx, float ry, float rz, float sx, float sy,
                               float sz) {
    composeModelMatrix(matModel, tx, ty, tz, rx, ry, rz, sx, sy, sz);
    Matrix::multiplyMM(matMVP, 0, matView, 0, matModel, 0);
    Matrix::multiplyMM(matMVP, 0, matProjection, 0, matMVP, 0);
}

void Scene::calculateMVPMatrixFromModelMatrix(std::span<const float> modelMatrix) {
    Matrix::multiplyMM(matMVP, 0, matView, 0, modelMatrix, 0);
    Matrix::multiplyMM(matMVP, 0, matProjection, 0, matMVP, 0);
}

void Scene::setMvpUniform(const std::shared_ptr<UniformValue>& uniform, float tx, float ty, float tz, float rx,
                          float ry, float rz, float sx, float sy, float sz) {
    calculateMVPMatrix(tx, ty, tz, rx, ry, rz, sx, sy, sz);
    setUniform(uniform, matMVP);
}

namespace {
void setMatrixUniform(const UniformList& uniforms, std::int32_t index, std::span<const float> matrix) {
    // A negative index means the draw has no such uniform and is left alone; an index past the
    // list throws.
    if (index < 0) return;
    if (static_cast<std::size_t>(index) >= uniforms.size())
        throw IndexOutOfRangeError("uniform index " + std::to_string(index) + " out of bounds for length " +
                                   std::to_string(uniforms.size()));
    setUniform(uniforms[static_cast<std::size_t>(index)], matrix);
}
}  // namespace

void Scene::updateMeshTransformations(const CommandList& commands) {
    for (const auto& entry : commands) {
        Command* command = entry.get();
        // Null and disabled entries skip their whole subtree, so a disabled room group gets no
        // matrix updates.
        if (!command || !command->enabled) continue;
        if (auto* group = dynamic_cast<GroupCommand*>(command)) {
            updateMeshTransformations(group->commands);
            continue;
        }
        auto* draw = dynamic_cast<DrawTransformedMeshCommand*>(command);
        if (!draw) continue;
        // Static draws keep a prebuilt model matrix; copying it into matModel makes the model
        // uniform carry it instead of the previous draw's matrix.
        if (auto* fixed = dynamic_cast<DrawStaticMeshCommand*>(draw)) {
            calculateMVPMatrixFromModelMatrix(fixed->modelMatrix());
            matModel = fixed->modelMatrix();
        } else {
            const AffineTranformation* t = draw->transform.get();
            if (!t) throw NullReferenceError("transform is null");
            calculateMVPMatrix(t->translation._x, t->translation._y, t->translation._z, t->rotation._x,
                               t->rotation._y, t->rotation._z, t->scale._x, t->scale._y, t->scale._z);
        }
        setMatrixUniform(draw->uniforms, draw->indexUniformMvp, matMVP);
        setMatrixUniform(draw->uniforms, draw->indexUniformModel, matModel);
        setMatrixUniform(draw->uniforms, draw->indexUniformView, matView);
        setMatrixUniform(draw->uniforms, draw->indexUniformProjection, matProjection);
    }
}

}  // namespace engine
