// Scene: the base of every scene. It holds what the renderer needs (the resource lists, the command
// tree, viewport and frame time) and the four matrices of the frame, which are fixed arrays
// rewritten in place so that no frame creates a matrix. The renderer drives it: backendMode,
// initialize(), then per frame updateViewportSize() and updateTimers(). Not thread-safe: the matrix
// routines share scratch arrays, so use scenes from one thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/Mesh.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "engine/UniformValue.h"
#include "engine/commands/Command.h"
#include "engine/common/Enum.h"

namespace engine {

// Decides only the depth range of the projection: OPENGL -1..1, METAL 0..1.
ENGINE_ENUM(BackendMode, OPENGL, METAL)

class Scene {
public:
    virtual ~Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Rewrites matProjection from the viewport shape, the field of view and zoom.
    virtual void calculateProjection(float multiplier, std::int32_t width, std::int32_t height);
    // Called once by the renderer after it has loaded the scene's resources.
    virtual void initialize() = 0;
    // The frame entry, time in milliseconds; scenes override it and store lastFrameTime last.
    virtual void updateTimers(double time);
    virtual void updateViewportSize(std::int32_t width, std::int32_t height);

    // matModel = T · Rx · Ry · Rz · S (angles in degrees), then matMVP = P · V · M.
    void calculateMVPMatrix(float tx, float ty, float tz, float rx, float ry, float rz, float sx, float sy, float sz);
    // matMVP = P · V · modelMatrix; matModel is left as it was.
    void calculateMVPMatrixFromModelMatrix(std::span<const float> modelMatrix);
    // calculateMVPMatrix, then the 16 floats of matMVP into the uniform's array.
    void setMvpUniform(const std::shared_ptr<UniformValue>& uniform, float tx, float ty, float tz, float rx, float ry,
                       float rz, float sx, float sy, float sz);
    // Writes the current matrices into the matrix uniforms of every enabled transformed and static
    // draw of the tree, depth first; disabled commands are skipped with their subtrees.
    void updateMeshTransformations(const CommandList& commands);

    double lastFrameTime = 0.0;
    std::int32_t viewportWidth = 0;
    std::int32_t viewportHeight = 0;
    std::array<float, 16> matView{};
    // When true, the owner writes matView instead of the scene's camera.
    bool useExternalViewMatrix = false;
    std::array<float, 16> matProjection{};
    std::array<float, 16> matModel{};
    std::array<float, 16> matMVP{};
    float zoom = 0.0f;
    float ZOOM_FOV = 10.0f;
    float FOV_LANDSCAPE = 0.0f;
    float FOV_PORTRAIT = 0.0f;
    float Z_NEAR = 0.0f;
    float Z_FAR = 0.0f;
    BackendMode backendMode = BackendMode::OPENGL;
    bool loaded = false;
    CommandList commands;
    std::vector<std::shared_ptr<Mesh>> meshes;
    std::vector<std::shared_ptr<Texture>> textures;
    std::vector<std::shared_ptr<Shader>> shaders;

protected:
    Scene();
};

}  // namespace engine
