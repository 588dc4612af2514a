// The shown scene's command tree: every draw with its state and uniform values. What the draws
// share is deliberate: states by identity (the renderer caches one pipeline per state object), the
// base transform, the fog and plane uniform objects, and whole commands that sit in both
// presentations.
#include <initializer_list>

#include "engine/Blending.h"
#include "engine/DepthMode.h"
#include "engine/commands/ClearCommand.h"
#include "engine/commands/Hints.h"
#include "engine/commands/MainPassCommand.h"
#include "veltora/Meshes.h"
#include "veltora/Shaders.h"
#include "veltora/Textures.h"
#include "veltora/VeltoraScene.h"

namespace veltora {

using namespace engine;

namespace {

// Wraps a copy of the listed floats in a new uniform object, so every call site gets its own value
// that no other draw sees.
std::shared_ptr<UniformValue> floats(std::initializer_list<float> values) {
    return std::make_shared<UniformFloatValue>(std::make_shared<std::vector<float>>(values));
}

// Makes a block of 16 zero floats, the size of a 4x4 matrix. Nothing in this file fills it in.
// Each call gives a separate block, so no two draws share a matrix uniform.
std::shared_ptr<UniformValue> matrixUniform() {
    return std::make_shared<UniformFloatValue>(std::make_shared<std::vector<float>>(16, 0.0f));
}

std::shared_ptr<UniformValue> texture(const std::shared_ptr<Texture>& value) {
    return std::make_shared<UniformTextureValue>(value);
}

// Sets colour factors ONE and ONE, so output = source + destination (e.g. 0.3 drawn over 0.5 gives
// 0.8). The equation is left at its default. Each call returns a new object, so stateG, stateH and
// stateI each get their own.
std::shared_ptr<Blending> additive() {
    auto blending = std::make_shared<Blending>();
    blending->enabled = true;
    blending->sourceFactorColor = BlendingFactor::ONE;
    blending->destinationFactorColor = BlendingFactor::ONE;
    blending->isSeparateAlpha = false;
    return blending;
}

// Each call creates a new state object. Two draws therefore share a state only when they hold the
// same returned pointer, as with stateC, stateE, stateF and stateG below.
std::shared_ptr<DrawMeshState> state(const std::shared_ptr<Shader>& shader, std::shared_ptr<Blending> blending,
                                     const std::shared_ptr<DepthMode>& depthMode, CullFace culling,
                                     std::optional<VertexAttributesDescriptor> layout) {
    return std::make_shared<DrawMeshState>(shader, std::move(blending), depthMode, culling, std::move(layout));
}

std::shared_ptr<AffineTranformation> transform(Vec3 translation, Vec3 rotation, Vec3 scale) {
    return std::make_shared<AffineTranformation>(translation, rotation, scale);
}

std::shared_ptr<ClearColorCommand> clearColor(const char* name, const Vec4& color) {
    auto command = std::make_shared<ClearColorCommand>();
    command->name = name;
    command->color = color;
    return command;
}

// Every blurred pass gets the same minSize of 180, kernel size and id 0; only the name, brightness
// and children vary between the two built here.
std::shared_ptr<BlurredPassCommand> blurredPass(const char* name, float brightness, CommandList children) {
    auto pass = std::make_shared<BlurredPassCommand>();
    pass->name = name;
    pass->enabled = true;
    pass->minSize = 180;
    pass->brightness = brightness;
    pass->blurSize = BlurSize::KERNEL_4;
    pass->commands = std::move(children);
    pass->id = 0;
    return pass;
}

std::shared_ptr<DrawBlurredCommand> drawBlurred(const char* name, std::shared_ptr<Blending> blending) {
    auto command = std::make_shared<DrawBlurredCommand>();
    command->name = name;
    command->blending = std::move(blending);
    return command;
}

// Short names for the attribute kinds, used in the vertex layouts below.
constexpr auto VERTEX = AttributeType::VERTEX;
constexpr auto UV0 = AttributeType::UV0;
constexpr auto NORMAL = AttributeType::NORMAL;

}  // namespace

// Builds every command once and stores the shared ones in members. It reads uniformsFog_[0..2],
// uniformsPlanes_[0..2] and vrsHints_, so those must be set before this runs and both arrays need
// at least three entries. The function ends by replacing commands with both presentations.
void VeltoraScene::buildCommands() {
    const Meshes& meshes = Meshes::get();
    const Shaders& shaders = Shaders::get();
    const Textures& textures = Textures::get();
    const auto& testDepth = DEPTH_TEST_ENABLED();
    const auto& noDepthWrite = DEPTH_NO_WRITE();

    // The channels work out to about 0.039 green and 0.078 blue. Kept as a member, unlike the
    // black bloom clear on the next line.
    commandClearColor_ = clearColor("clear color", Vec4(0.0f, 10.0f / 255.0f, 20.0f / 255.0f, 1.0f));
    auto clearColorBloom = clearColor("clear color bloom", Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    // One transform with zero translation and rotation and a uniform SCALE. The same object is
    // passed to most draws, so a change to it moves all of them together.
    auto base = transform(Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f), Vec3(SCALE, SCALE, SCALE));

    // 1: sky.
    auto stateA = state(shaders.shaderSkyDither, BLENDING_NONE(), testDepth, CullFace::BACK,
                        VertexAttributesDescriptor({VertexAttribute(VERTEX, 0, VertexFormat::HALF3, 0),
                                                    VertexAttribute(UV0, 1, VertexFormat::HALF2, 6)},
                                                   12));
    // The sky layout has half3 position at byte 0 and half2 texture coordinates at byte 6, which
    // ends at 10 within a 12-byte stride.
    auto sky = std::make_shared<DrawStaticMeshCommand>(
        meshes.meshSky, UniformList{matrixUniform(), texture(textures.texSky), texture(textures.texNoise)}, stateA,
        base);

    // 2: stars.
    auto stateB = state(shaders.shaderColor, BLENDING_NONE(), testDepth, CullFace::BACK,
                        VertexAttributesDescriptor({VertexAttribute(VERTEX, 0, VertexFormat::FLOAT3, 0)}, 12));
    // Stars get their own transform at scale 0.055 rather than base, with a float3 layout of
    // stride 12.
    commandStars_ = std::make_shared<DrawTransformedMeshCommand>(
        meshes.meshStars, UniformList{matrixUniform(), floats({0.35f, 0.35f, 0.35f, 1.0f})}, stateB,
        transform(Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f), Vec3(0.055f, 0.055f, 0.055f)));
    // Only this command and redLamps take the scene's vrsHints_; every other draw keeps its
    // default hints.
    commandStars_->hints = vrsHints_;

    // 3 and 4: buildings, and their second draw with the bloom's colours.
    auto stateC = state(shaders.shaderBuilding, BLENDING_NONE(), testDepth, CullFace::BACK,
                        VertexAttributesDescriptor({VertexAttribute(VERTEX, 0, VertexFormat::HALF3, 0),
                                                    VertexAttribute(UV0, 1, VertexFormat::HALF2, 6),
                                                    VertexAttribute(NORMAL, 2, VertexFormat::HALF3, 10)},
                                                   16));
    // Each call returns a new list of twelve uniforms. The textures and the other constants are
    // identical in both building draws; only color8, color9 and value10 are taken from the
    // arguments.
    auto buildingUniforms = [&](std::initializer_list<float> color8, std::initializer_list<float> color9,
                                float value10) {
        return UniformList{matrixUniform(),
                           matrixUniform(),
                           floats({0.707106f, 0.707106f, 0.0f}),
                           floats({0.05f, 0.6f}),
                           floats({0.0f, 0.0f, 0.0f}),
                           texture(textures.texBuildingsDiffuse),
                           texture(textures.texBuildingsEmission),
                           texture(textures.texBuildingsCubemap),
                           floats(color8),
                           floats(color9),
                           floats({value10}),
                           floats({0.0f})};
    };
    commandBuildings_ = std::make_shared<DrawStaticMeshCommand>(
        meshes.meshBuilding, buildingUniforms({0.33f, 0.33f, 0.33f, 1.0f}, {0.3f, 0.3f, 0.3f, 1.0f}, 1.8f), stateC,
        base, 0, 1, -1, -1, PrimitiveType::TRIANGLES);
    // Same mesh, same stateC and same base as commandBuildings_. It differs only in zeroed colours
    // (alpha 1) and 2.0 instead of 1.8. It is drawn only inside groupBloom.
    commandBuildingsBloom_ = std::make_shared<DrawStaticMeshCommand>(
        meshes.meshBuilding, buildingUniforms({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 2.0f), stateC,
        base, 0, 1, -1, -1, PrimitiveType::TRIANGLES);

    // 5: red lamps.
    auto stateD = state(shaders.shaderColor, BLENDING_NONE(), testDepth, CullFace::BACK,
                        VertexAttributesDescriptor({VertexAttribute(VERTEX, 0, VertexFormat::HALF3, 0)}, 8));
    // The stride of 8 holds a 6-byte half3 position plus 2 unused bytes.
    auto redLamps = std::make_shared<DrawTransformedMeshCommand>(
        meshes.meshRed, UniformList{matrixUniform(), floats({1.0f, 0.3f, 0.3f, 1.0f})}, stateD, base);
    redLamps->hints = vrsHints_;

    // 6 and 7: distant buildings, the second turned half round. The state reads the texture
    // coordinates as signed bytes although the mesh declares them unsigned: kept as it always was.
    auto stateE = state(shaders.shaderDiffuseFog, BLENDING_NONE(), testDepth, CullFace::BACK,
                        VertexAttributesDescriptor({VertexAttribute(VERTEX, 0, VertexFormat::HALF3, 0),
                                                    VertexAttribute(UV0, 1, VertexFormat::BYTE2_NORMALIZED, 6)},
                                                   8));
    // The three fog entries are shared objects, so one update to uniformsFog_ reaches distant1,
    // distant2, islands and water at once. The matrix is still fresh on every call.
    auto distantUniforms = [&] {
        return UniformList{matrixUniform(), texture(textures.texBuildingsDistant), uniformsFog_[0], uniformsFog_[1],
                           uniformsFog_[2]};
    };
    auto distant1 = std::make_shared<DrawStaticMeshCommand>(meshes.meshBuildingsDistant, distantUniforms(), stateE, base);
    // Same mesh and state as distant1. Its transform adds a 180 rotation about z at the same
    // SCALE, so it cannot share base.
    auto distant2 = std::make_shared<DrawStaticMeshCommand>(
        meshes.meshBuildingsDistant, distantUniforms(), stateE,
        transform(Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 180.0f), Vec3(SCALE, SCALE, SCALE)));

    // 8 and 9: islands and water, in fog.
    auto stateF = state(shaders.shaderColorFog, BLENDING_NONE(), testDepth, CullFace::BACK,
                        VertexAttributesDescriptor({VertexAttribute(VERTEX, 0, VertexFormat::HALF3, 0)}, 8));
    // Islands and water share stateF and the fog objects. Each has its own flat colour.
    auto islands = std::make_shared<DrawStaticMeshCommand>(
        meshes.meshIslands1,
        UniformList{matrixUniform(), floats({0.1171875f, 0.1171875f, 0.1171875f, 1.0f}), uniformsFog_[0],
                    uniformsFog_[1], uniformsFog_[2]},
        stateF, base);
    auto water = std::make_shared<DrawStaticMeshCommand>(
        meshes.meshWater,
        UniformList{matrixUniform(), floats({0.0f, 0.01953125f, 0.01953125f, 1.0f}), uniformsFog_[0],
                    uniformsFog_[1], uniformsFog_[2]},
        stateF, base);

    // 10 and 11: the two neon layers; the second reaches the screen only through the bloom.
    auto stateG = state(shaders.shaderDiffuse, additive(), noDepthWrite, CullFace::BACK,
                        VertexAttributesDescriptor({VertexAttribute(VERTEX, 0, VertexFormat::HALF3, 0),
                                                    VertexAttribute(UV0, 1, VertexFormat::UBYTE2_NORMALIZED, 6)},
                                                   8));
    // neon1 and neon2 share stateG, which uses additive blending and the no-write depth mode, and
    // differ only in texture. neon1 is drawn in both presentations; neon2 only in groupBloom.
    auto neon1 = std::make_shared<DrawStaticMeshCommand>(
        meshes.meshNeon, UniformList{matrixUniform(), texture(textures.texNeon)}, stateG, base);
    auto neon2 = std::make_shared<DrawStaticMeshCommand>(
        meshes.meshNeon, UniformList{matrixUniform(), texture(textures.texNeon2)}, stateG, base);

    // 12: red point lights, bloom only.
    auto stateH = state(shaders.shaderPointSpritesColored, additive(), noDepthWrite, CullFace::DISABLED,
                        VertexAttributesDescriptor({VertexAttribute(VERTEX, 0, VertexFormat::FLOAT3, 0)}, 12));
    // Drawn as points with culling disabled, and only inside groupBloom.
    auto redLights = std::make_shared<DrawStaticMeshCommand>(
        meshes.meshRedSprites,
        UniformList{matrixUniform(), floats({4.0f}), texture(textures.texFlare), floats({1.0f, 0.2f, 0.2f, 1.0f})},
        stateH, base, 0, -1, -1, -1, PrimitiveType::POINTS);

    // 13 to 18: plane lights, one point each without vertex data, placed by the matrix alone.
    auto stateI = state(shaders.shaderPointSpriteColored, additive(), noDepthWrite, CullFace::DISABLED, std::nullopt);
    // Creates a draw with no mesh and no vertex layout. Only the z of its own transform varies,
    // and the three plane uniform objects are shared by all six.
    auto plane = [&](float z) {
        auto command = std::make_shared<DrawTransformedMeshCommand>(
            nullptr, UniformList{matrixUniform(), uniformsPlanes_[0], uniformsPlanes_[1], uniformsPlanes_[2]}, stateI,
            transform(Vec3(0.0f, 0.0f, z), Vec3(0.0f, 0.0f, 0.0f), Vec3(SCALE, SCALE, SCALE)), 0, -1, -1, -1,
            PrimitiveType::POINTS);
        // Set after construction so that exactly one point is drawn for each plane.
        command->primitiveCount = 1;
        return command;
    };
    // The z values are not in sorted order; the planes are drawn in member order 1 to 6 in
    // mainPass.
    commandPlane1_ = plane(380.0f);
    commandPlane2_ = plane(400.0f);
    commandPlane3_ = plane(350.0f);
    commandPlane4_ = plane(450.0f);
    commandPlane5_ = plane(430.0f);
    commandPlane6_ = plane(500.0f);

    // The tree. groupClear, the bloom clear group and the vignette sit in both presentations.
    groupClear_ = std::make_shared<GroupCommand>(true, commandClearColor_, std::make_shared<ClearCommand>());
    auto groupClearBloom = std::make_shared<GroupCommand>(true, clearColorBloom, std::make_shared<ClearCommand>());
    commandVignette_ = std::make_shared<VignetteCommand>();
    commandVignette_->color0 = Vec4(0.45f, 0.45f, 0.45f, 1.0f);
    commandVignette_->color1 = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    // Holds the three bloom-only draws. groupClearBloom clears to opaque black before them in
    // passBloomObjects_.
    auto groupBloom = std::make_shared<GroupCommand>(true, commandBuildingsBloom_, redLights, neon2);
    // Brightness 1.0 here; the blurred-main pass below uses 0.95.
    passBloomObjects_ = blurredPass("bloom-objects", 1.0f, CommandList{groupClearBloom, groupBloom});

    // Unlike additive(), this sets the ADD equation explicitly.
    auto bloomBlending = std::make_shared<Blending>();
    bloomBlending->enabled = true;
    bloomBlending->equationColor = BlendingEquation::ADD;
    bloomBlending->sourceFactorColor = BlendingFactor::ONE;
    bloomBlending->destinationFactorColor = BlendingFactor::ONE;
    commandDrawBloom_ = drawBlurred("draw bloom", bloomBlending);

    // Order matters here. The clear comes first, then the opaque and fogged draws, the stars and
    // sky, then the additive planes and neon1, the bloom composite, and the vignette last.
    auto mainPass = std::make_shared<MainPassCommand>(
        true, CommandList{groupClear_, commandBuildings_, redLamps, distant1, distant2, islands, water, commandStars_,
                          sky, commandPlane1_, commandPlane2_, commandPlane3_, commandPlane4_, commandPlane5_,
                          commandPlane6_, neon1, commandDrawBloom_, commandVignette_});
    // passBloomObjects_ is placed ahead of mainPass in the same group.
    groupMain_ = std::make_shared<GroupCommand>(true, passBloomObjects_, mainPass);

    // Reuses the main-presentation command objects by identity but leaves out the stars, redLamps,
    // planes and bloom composite. It clears to black with groupClearBloom rather than groupClear_.
    passBlurredMain_ = blurredPass("blurred-main", 0.95f,
                                   CommandList{groupClearBloom, commandBuildings_, distant1, distant2, islands, water,
                                               sky, neon1, commandVignette_});
    commandDrawBlurred_ = drawBlurred("draw blurred", BLENDING_NONE());
    // The screen is cleared with the shared groupClear_, then the blurred result is drawn with no
    // blending.
    auto blurredMainPass = std::make_shared<MainPassCommand>(true, groupClear_, commandDrawBlurred_);
    // This is the only group built with false; every other group here passes true.
    groupBlurred_ = std::make_shared<GroupCommand>(false, passBlurredMain_, blurredMainPass);

    // Both presentations sit in one list, with groupMain_ first.
    commands = CommandList{groupMain_, groupBlurred_};
}

}  // namespace veltora
