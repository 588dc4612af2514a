/*
 * Builds and animates the example landscape. The constructor fills the uniform lists with their
 * colours and textures, registers a period for each timer, hands the camera flights to the
 * animator, and then calls buildTree. buildTree creates the meshes, shaders and draw states and
 * lays out the command list. On each frame, updateTimers advances the timers and the camera
 * animator before animate runs. animate recomputes the projection and the view, lets
 * updateMeshTransformations set the matrices of the transformed draws, and writes by hand the
 * uniforms of the two plain draws and the water phase.
 */
#include "example/ExampleScene.h"

#include "engine/DrawMeshState.h"
#include "engine/common/Arithmetic.h"
#include "engine/math/Matrix.h"
#include "example/Cameras.h"
#include "example/Timers.h"

namespace example {
namespace {

using engine::AttributeType;
using engine::VertexAttribute;
using engine::VertexFormat;

// Each call moves the values into a fresh shared vector, so no two uniforms share storage.
std::shared_ptr<engine::UniformValue> floats(std::vector<float> values) {
    return std::make_shared<engine::UniformFloatValue>(std::make_shared<std::vector<float>>(std::move(values)));
}

// Reserves sixteen floats as a 4x4 matrix slot. The slot starts at zero and is written later,
// during animation.
std::shared_ptr<engine::UniformValue> matrix() { return floats(std::vector<float>(16, 0.0f)); }

// The layout of a colour list is slot 0 for the matrix and slot 1 for RGBA with alpha fixed at 1.
// For example, colored(0.5f, 0.5f, 0.5f) gives {matrix, {0.5, 0.5, 0.5, 1}}.
engine::UniformList colored(float r, float g, float b) { return {matrix(), floats({r, g, b, 1.0f})}; }

// Each element is a separate heap float, so boxed(3, 1.0f) yields three independent pointers
// rather than one shared value.
std::vector<std::shared_ptr<float>> boxed(std::size_t count, float value) {
    std::vector<std::shared_ptr<float>> boxes;
    for (std::size_t i = 0; i < count; ++i) boxes.push_back(std::make_shared<float>(value));
    return boxes;
}

// No size is set here: an ASTC file's header carries its own size. The raw half-float texture
// below carries none, so its size has to be given.
std::shared_ptr<engine::Texture> makeTexStatic() {
    auto t = std::make_shared<engine::Texture>();
    t->name = "static";
    t->fileName = "static";
    t->type = engine::TextureType::TEX_2D;
    t->format = engine::TextureFormat::ASTC;
    t->mipmaps = 9;
    t->minFilter = engine::TextureFiltering::LINEAR;
    t->magFilter = engine::TextureFiltering::LINEAR;
    t->wrapping = engine::TextureWrapping::REPEAT;
    return t;
}

// Nearest filtering returns each texel exactly as stored, never blended with its neighbours.
std::shared_ptr<engine::Texture> makeTexFp16() {
    auto t = std::make_shared<engine::Texture>();
    t->name = "testfp16";
    t->fileName = "Alpaca/Eating/animal.rgba.fp16";
    t->type = engine::TextureType::TEX_2D;
    t->format = engine::TextureFormat::RGBA16F;
    t->width = 362;
    t->height = 19;
    t->minFilter = engine::TextureFiltering::NEAREST;
    t->magFilter = engine::TextureFiltering::NEAREST;
    t->wrapping = engine::TextureWrapping::REPEAT;
    return t;
}

std::shared_ptr<engine::Mesh> mesh(const char* fileName) {
    auto m = std::make_shared<engine::Mesh>();
    m->fileName = fileName;
    return m;
}

// Describes one half-float position per vertex: three 2-byte halves make 6 bytes, padded to an
// 8-byte stride.
engine::VertexAttributesDescriptor positionsOnly() {
    return engine::VertexAttributesDescriptor({VertexAttribute(AttributeType::VERTEX, 0, VertexFormat::HALF3, 0)}, 8);
}

std::shared_ptr<engine::GroupCommand> group(const char* name, engine::CommandList children) {
    auto g = std::make_shared<engine::GroupCommand>(true, std::move(children));
    g->name = name;
    return g;
}

}  // namespace

// The clear command is created once and takes the companion's clear colour. Every scene's tree
// holds this same command object.
ExampleScene::Companion::Companion() : commandClearColor(std::make_shared<engine::ClearColorCommand>()) {
    commandClearColor->name = "clear color";
    commandClearColor->color = colorClear;
}

const ExampleScene::Companion& ExampleScene::companion() {
    static const Companion shared;
    return shared;
}

// Members are initialised in declaration order. texStatic is declared before uniformsDiffuseTest,
// and texFp16 before uniformsAnimated, so each texture exists when the list that holds it is
// built. Reordering those members would put an empty pointer into the list.
ExampleScene::ExampleScene()
    : arr2(boxed(16, 0.0f)),
      arr4(boxed(3, 1.0f)),
      uniformsMountainsBright(colored(0.55078125f, 0.703125f, 0.77734375f)),
      uniformsMountainsDark(colored(0.42578125f, 0.62890625f, 0.73828125f)),
      uniformsCenterRockBright(colored(0.37890625f, 0.375f, 0.33984375f)),
      uniformsCenterRockDark(colored(0.26953125f, 0.265625f, 0.23828125f)),
      uniformsHills(colored(0.08984375f, 0.26953125f, 0.23828125f)),
      uniformsGround1(colored(0.15625f, 0.359375f, 0.25390625f)),
      uniformsGround2(colored(0.33203125f, 0.578125f, 0.62890625f)),
      uniformsWater(colored(0.55859375f, 0.7578125f, 0.81640625f)),
      uniformsWaterHighlights{matrix(), floats({0.74609375f, 0.85546875f, 0.921875f, 1.0f}), floats({0.0f})},
      uniformsSkyObjects(colored(0.99609375f, 0.99609375f, 0.86328125f)),
      texStatic(makeTexStatic()),
      uniformsDiffuseTest{matrix(), std::make_shared<engine::UniformTextureValue>(texStatic)},
      texFp16(makeTexFp16()),
      uniformsAnimated{matrix(),
                       floats(std::vector<float>(4, 0.0f)),
                       std::make_shared<engine::UniformIntValue>(std::make_shared<std::vector<std::int32_t>>(1, 0)),
                       floats({0.0f}),
                       std::make_shared<engine::UniformTextureValue>(texFp16),
                       floats(std::vector<float>(4, 0.0f))} {
    // The return value is ignored; the call only makes sure the shared companion exists before
    // this scene uses it.
    companion();
    FOV_LANDSCAPE = 35.0f;
    FOV_PORTRAIT = 60.0f;
    Z_NEAR = 50.0f;
    Z_FAR = 10000.0f;

    // Every key gets a period. animate reads only AnimalAnimation and Water, and treats each
    // reading as a fraction of the period.
    timers.addKey(Timers::Clouds1, periodClouds1);
    timers.addKey(Timers::Clouds2, periodClouds2);
    timers.addKey(Timers::Water, periodWater);
    timers.addKey(Timers::BirdWings1, periodBirdWings1);
    timers.addKey(Timers::BirdWings2, periodBirdWings2);
    timers.addKey(Timers::AnimalAnimation, periodAnimalAnimation);
    timers.addKey(Timers::ShootingStar, periodShootingStar);
    timers.addKey(Timers::BirdsFly, periodBirdsFly);
    timers.addKey(Timers::Camera, periodCamera);

    cameraAnimator.setCameras(Cameras::instance().CAMERAS, false);
    cameraAnimator.setMinDurationCoefficient(2.0f);
    // This runs last because the tree refers to the textures and uniform lists initialised above.
    buildTree();
}

void ExampleScene::buildTree() {
    const auto meshStatic = mesh("static");
    const auto meshAnimal = mesh("Alpaca-Idle");
    const auto meshSun = mesh("sun");
    const auto meshSunSmall = mesh("sun_small");
    const auto meshStars = mesh("stars");
    // The order of this list matters, because placed() picks meshes by index. Indices 0 and 1 are
    // the mountains, 2 and 3 the centre rock, 4 ground_1, 5 ground_2, 6 hills, 7 water, 8 the
    // highlights, and 11 to 13 the sky objects. Inserting a mesh would shift all of them.
    meshes = {mesh("mountains_bright"), mesh("mountains_dark"), mesh("center_rock_bright"), mesh("center_rock_dark"),
              mesh("ground_1"),         mesh("ground_2"),       mesh("hills"),              mesh("water"),
              mesh("water_highlights"), meshStatic,             meshAnimal,                 meshSun,
              meshSunSmall,             meshStars};
    textures = {texStatic, texFp16};
    const auto shaderColor = std::make_shared<engine::Shader>("Color");
    const auto shaderDiffuse = std::make_shared<engine::Shader>("Diffuse");
    const auto shaderAnimated = std::make_shared<engine::Shader>("ColorAnimatedTextureChunked");
    const auto shaderWater = std::make_shared<engine::Shader>("Water");
    shaders = {shaderColor, shaderDiffuse, shaderAnimated, shaderWater};

    // Every state uses no blending and back-face culling; only the shader, the depth mode and the
    // vertex layout differ.
    auto state = [](const std::shared_ptr<engine::Shader>& shader, const std::shared_ptr<engine::DepthMode>& depth,
                    std::optional<engine::VertexAttributesDescriptor> layout) {
        return std::make_shared<engine::DrawMeshState>(shader, engine::BLENDING_NONE(), depth, engine::CullFace::BACK,
                                                       std::move(layout));
    };
    const auto colour = state(shaderColor, engine::DEPTH_TEST_ENABLED(), positionsOnly());
    // The water surface is tested against depth but does not write it, so the depth buffer is left
    // unchanged for the highlights drawn after it.
    const auto colourNoDepthWrite = state(shaderColor, engine::DEPTH_NO_WRITE(), positionsOnly());
    // Each vertex holds a float3 position at offset 0 (12 bytes) followed by a float2 UV at offset
    // 12, giving a 20-byte stride.
    const auto diffuse = state(shaderDiffuse, engine::DEPTH_TEST_ENABLED(),
                               engine::VertexAttributesDescriptor(
                                   {VertexAttribute(AttributeType::VERTEX, 0, VertexFormat::FLOAT3, 0),
                                    VertexAttribute(AttributeType::UV0, 1, VertexFormat::FLOAT2, 12)},
                                   20));
    const auto animated = state(shaderAnimated, engine::DEPTH_TEST_ENABLED(), std::nullopt);
    const auto water = state(shaderWater, engine::DEPTH_TEST_ENABLED(), positionsOnly());
    // Every placed draw shares this one transform object.
    const auto transform = std::make_shared<engine::AffineTranformation>();

    auto placed = [&](std::size_t meshIndex, const engine::UniformList& uniforms,
                      const std::shared_ptr<engine::DrawMeshState>& drawState) {
        // at() throws std::out_of_range for a bad index instead of reading past the end of the
        // list.
        return std::make_shared<engine::DrawTransformedMeshCommand>(meshes.at(meshIndex), uniforms, drawState, transform);
    };
    // The sun and the stars start disabled, while sun_small stays enabled; nothing in this file
    // turns them back on.
    auto sun = placed(11, uniformsSkyObjects, colour);
    sun->enabled = false;
    auto stars = placed(13, uniformsSkyObjects, colour);
    stars->enabled = false;

    auto vignette = std::make_shared<engine::VignetteCommand>();
    vignette->color0 = engine::Vec4(0.5f, 0.5f, 0.5f, 1.0f);
    vignette->color1 = engine::Vec4(1.0f, 1.0f, 1.0f, 1.0f);

    // The list opens with a no-op and the clear, and ends with the test mesh and then the
    // vignette. The birds, clouds and shooting-star groups have no children.
    commands = {
        std::make_shared<engine::NoopCommand>(),
        group("", {companion().commandClearColor, std::make_shared<engine::ClearCommand>()}),
        std::make_shared<engine::DrawMeshCommand>(meshAnimal, uniformsAnimated, animated),
        group("hill", {placed(2, uniformsCenterRockBright, colour), placed(3, uniformsCenterRockDark, colour)}),
        group("grounds", {placed(4, uniformsGround1, colour), placed(6, uniformsHills, colour),
                          placed(5, uniformsGround2, colour)}),
        group("mountains", {placed(0, uniformsMountainsBright, colour), placed(1, uniformsMountainsDark, colour)}),
        group("water", {placed(7, uniformsWater, colourNoDepthWrite), placed(8, uniformsWaterHighlights, water)}),
        group("birds", {}),
        group("clouds", {}),
        group("sky objects", {sun, placed(12, uniformsSkyObjects, colour), stars}),
        group("shooting stars", {}),
        std::make_shared<engine::DrawMeshCommand>(meshStatic, uniformsDiffuseTest, diffuse),
        vignette,
    };
}

// This method does nothing; all setup happens in the constructor.
void ExampleScene::initialize() {}

// The timers and the camera advance before animate reads them, so each frame uses that frame's
// values.
void ExampleScene::updateTimers(double time) {
    timers.iterate(time);
    cameraAnimator.animate(time);
    animate();
    lastFrameTime = time;
}

void ExampleScene::animate() {
    // The projection is rebuilt on every frame from the current viewport size.
    calculateProjection(1.0f, viewportWidth, viewportHeight);
    // When an external view matrix is in use, matView is left exactly as it was set from outside.
    if (!useExternalViewMatrix) {
        const auto& interpolator = *cameraAnimator.positionInterpolator();
        const engine::Vec3& eye = interpolator.cameraPosition();
        // The value named rotation is used as the look-at target. The up vector passed below is
        // (0, 0, 1), so Z points up.
        const engine::Vec3& target = interpolator.cameraRotation();
        engine::Matrix::setLookAtM(matView, 0, eye.x(), eye.y(), eye.z(), target.x(), target.y(), target.z(), 0.0f,
                                   0.0f, 1.0f);
    }
    // This call has to follow the view update so that the transformed draws get this frame's view.
    updateMeshTransformations(commands);

    // The test mesh is a plain draw, which the matrix walk leaves alone.
    calculateMVPMatrix(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f, 8.0f, 8.0f);
    // Each plain draw's matrix is written right after it is computed, because the next
    // calculateMVPMatrix call reuses matMVP.
    engine::setUniform(uniformsDiffuseTest.at(0), matMVP);

    // The forward-and-back play fills the first 1/1.1 of the cycle, then rests on the first row.
    const float a = timers.get(Timers::AnimalAnimation) * 1.1f;
    // A timer reading of 0.5 gives a = 0.55 and e = 0.55. A reading of 0.95 gives a = 1.045, which
    // is clamped to e = 1. From about 0.909 onward, e stays at 1.
    const float e = engine::fmin(a, 1.0f);
    calculateMVPMatrix(1.554f, -0.796f, -2.327f, 0.0f, 0.0f, 0.0f, 0.4f, 0.4f, 0.4f);
    // The slots are: 0 for the matrix, 1 for the colour, 2 for the texture width as an integer, 3
    // for the reciprocal of the height, 4 for the texture (set in the constructor), and 5 for four
    // animation parameters.
    engine::setUniform(uniformsAnimated.at(0), matMVP);
    engine::setUniform(uniformsAnimated.at(1), 0.1640625f, 0.1484375f, 0.1171875f, 1.0f);
    engine::setUniform(uniformsAnimated.at(2), animationAnimal.textureWidth());
    engine::setUniform(uniformsAnimated.at(3), 1.0f / static_cast<float>(animationAnimal.textureHeight()));
    engine::setUniform(uniformsAnimated.at(5), static_cast<float>(animationAnimal.textureWidth()),
                       animationAnimal.texelHalfWidth(), animationAnimal.animateStartEndStart(e),
                       animationAnimal.chunkSize());

    // Turns the water timer's fraction into radians; for example, 0.25 gives π/2 ≈ 1.5708. The
    // product is computed in double and then narrowed to float.
    const double phase = static_cast<double>(timers.get(Timers::Water)) * 3.141592653589793 * 2.0;
    engine::setUniform(uniformsWaterHighlights.at(2), static_cast<float>(phase));
}

}  // namespace example
