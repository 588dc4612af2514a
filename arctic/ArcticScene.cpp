/*
 * Builds and animates the arctic scene's command tree. The constructor copies the shared mesh,
 * texture and shader tables, sets up timers, cameras and projection limits, and then calls
 * buildTree. buildTree creates every draw with its uniform slots and groups the draws under a main
 * pass and a blurred pass. Each frame, updateTimers advances the timers and the camera, and
 * animate applies settings, switches the day and night parts, moves birds, ships and animals, and
 * fills the uniforms. The per-frame code finds draws and uniform slots by index, so buildTree's
 * ordering must match what animate reads.
 */
#include "arctic/ArcticScene.h"

#include <cmath>
#include <string>

#include "arctic/Animations.h"
#include "arctic/Cameras.h"
#include "arctic/Colors.h"
#include "arctic/Meshes.h"
#include "arctic/Placements.h"
#include "arctic/Shaders.h"
#include "arctic/Textures.h"
#include "arctic/Timers.h"
#include "engine/common/Errors.h"
#include "engine/common/Random.h"
#include "engine/math/Matrix.h"

namespace arctic {
namespace {

using engine::AttributeType;
using engine::UniformList;
using engine::VertexAttribute;
using engine::VertexFormat;

// Throws instead of reading past a table. For example, index 4 of a length-4 table gives "Index 4
// out of bounds for length 4".
void checkIndex(std::size_t index, std::size_t length) {
    if (index >= length)
        throw engine::IndexOutOfRangeError("Index " + std::to_string(index) + " out of bounds for length " +
                                           std::to_string(length));
}

template <typename Table>
const auto& byTimeOfDay(const Table& table, TimeOfDay timeOfDay) {
    // The time of day's ordinal is the table row, checked against the table's size before
    // indexing.
    const auto index = static_cast<std::size_t>(engine::ordinal(timeOfDay));
    checkIndex(index, table.size());
    return table[index];
}

// Each call makes a fresh zeroed vector, so two draws share a uniform value only when the same
// object is put in both lists, as uniformPaletteTexture is.
std::shared_ptr<engine::UniformValue> floats(std::size_t count) {
    return std::make_shared<engine::UniformFloatValue>(std::make_shared<std::vector<float>>(count, 0.0f));
}

std::shared_ptr<engine::UniformValue> ints(std::size_t count) {
    return std::make_shared<engine::UniformIntValue>(std::make_shared<std::vector<std::int32_t>>(count, 0));
}

std::shared_ptr<engine::UniformValue> texture(const std::shared_ptr<engine::Texture>& tex) {
    return std::make_shared<engine::UniformTextureValue>(tex);
}

std::shared_ptr<engine::DrawMeshState> state(const std::shared_ptr<engine::Shader>& shader,
                                             std::optional<engine::VertexAttributesDescriptor> layout) {
    // Every state made here is unblended, depth-tested and back-face culled. Only the shader and
    // the vertex layout differ.
    return std::make_shared<engine::DrawMeshState>(shader, engine::BLENDING_NONE(), engine::DEPTH_TEST_ENABLED(),
                                                   engine::CullFace::BACK, std::move(layout));
}

// (VERTEX, 0, position format, 0) followed by (second, 1, its format, offset).
engine::VertexAttributesDescriptor layout(VertexFormat position, AttributeType second, VertexFormat format,
                                          std::int32_t offset, std::int32_t stride) {
    // For example, layout(HALF3, U0, HALF, 6, 8) gives a 6-byte half-precision position at offset
    // 0, then one half at offset 6, in 8-byte vertices.
    return engine::VertexAttributesDescriptor(
        {VertexAttribute(AttributeType::VERTEX, 0, position, 0), VertexAttribute(second, 1, format, offset)}, stride);
}

std::shared_ptr<engine::AffineTranformation> placement(const AnimatedObjectInfo& info) {
    // The single info.scale value is applied on all three axes.
    return std::make_shared<engine::AffineTranformation>(info.position, info.rotation,
                                                         engine::Vec3(info.scale, info.scale, info.scale));
}

template <typename Draw>
std::shared_ptr<Draw> draw(const std::shared_ptr<engine::Mesh>& mesh, UniformList uniforms,
                           const std::shared_ptr<engine::DrawMeshState>& drawState,
                           std::shared_ptr<engine::AffineTranformation> transform,
                           const std::shared_ptr<engine::HintList>& hints) {
    auto command = std::make_shared<Draw>(mesh, std::move(uniforms), drawState, std::move(transform));
    // A null hint list keeps the command's own hints. The water and sky draws are built this way.
    if (hints) command->hints = hints;
    return command;
}

std::shared_ptr<engine::GroupCommand> group(engine::CommandList children) {
    return std::make_shared<engine::GroupCommand>(true, std::move(children));
}

// The groups are public and their lists writable, so an entry is checked before it is used as a draw.
template <typename Draw = engine::DrawTransformedMeshCommand>
Draw& drawAt(const engine::GroupCommand& parent, std::size_t index) {
    checkIndex(index, parent.commands.size());
    const auto& command = parent.commands[index];
    // A null entry, a non-draw entry or a short list each throws a named error at that index,
    // instead of returning a wrong draw.
    if (!command) throw engine::NullReferenceError("command at index " + std::to_string(index) + " is null");
    auto* draw = dynamic_cast<Draw*>(command.get());
    if (!draw) throw engine::TypeError("command at index " + std::to_string(index) + " cannot be cast to a draw");
    return *draw;
}

engine::AffineTranformation& transformOf(const engine::DrawTransformedMeshCommand& draw) {
    // Moving draws need their own transform, and a null one throws here rather than being
    // dereferenced.
    if (!draw.transform) throw engine::NullReferenceError("transform is null");
    return *draw.transform;
}

}  // namespace

ArcticScene::ArcticScene()
    : uniformPaletteTexture(std::make_shared<engine::UniformTextureValue>(Textures::instance().texPaletteDay)),
      uniformSkyTexture(std::make_shared<engine::UniformTextureValue>(Textures::instance().texSkyDay)),
      vrsHints(std::make_shared<engine::HintList>(engine::HintList{engine::HINT_VRS_4X4()})) {
    // Copies the contents of the process-wide tables into the scene's own fields.
    meshes = Meshes::instance().meshes;
    textures = Textures::instance().textures;
    shaders = Shaders::instance().shaders;
    initializeTimers(timers);
    // These are the projection limits. The portrait field of view is the larger of the two.
    FOV_LANDSCAPE = 50.0f;
    FOV_PORTRAIT = 75.0f;
    Z_NEAR = 20.0f;
    Z_FAR = 115000.0f;
    cameraAnimator.setCameras(Cameras::instance().CAMERAS, false);
    // Seeds the coefficient so that applySettings resets it only when the setting later differs.
    cameraAnimator.setMinDurationCoefficient(settings->cameraPeriod);
    buildTree();
}

void ArcticScene::buildTree() {
    const Meshes& m = Meshes::instance();
    const Shaders& s = Shaders::instance();
    const Textures& t = Textures::instance();

    commandClearColor = std::make_shared<engine::ClearColorCommand>();
    commandClearColor->name = "clear color";
    commandClearColor->color = engine::Vec4(1.0f, 0.0f, 1.0f, 1.0f);

    // Palette and distant-fog meshes use half-precision positions plus one half in 8-byte
    // vertices. Diffuse meshes use float positions and half-precision UVs in 16-byte vertices.
    const auto palette = state(s.shaderPalette, layout(VertexFormat::HALF3, AttributeType::U0, VertexFormat::HALF, 6, 8));
    const auto diffuse =
        state(s.shaderDiffuse, layout(VertexFormat::FLOAT3, AttributeType::UV0, VertexFormat::HALF2, 12, 16));
    const auto water =
        state(s.shaderCausticsWater, layout(VertexFormat::HALF3, AttributeType::UV0, VertexFormat::HALF2, 6, 12));
    const auto distant =
        state(s.shaderDiffuseZFog, layout(VertexFormat::HALF3, AttributeType::U0, VertexFormat::HALF, 6, 8));
    // One identity transform is shared by every static draw that is never moved.
    const auto identity = std::make_shared<engine::AffineTranformation>();

    using Static = engine::DrawStaticMeshCommand;
    using Transformed = engine::DrawTransformedMeshCommand;

    // Both suns hold the shared palette uniform, so swapping its value in animate reaches them and
    // every other draw that holds it.
    commandSun = draw<Static>(m.meshSun, {floats(16), uniformPaletteTexture}, diffuse, identity, vrsHints);
    commandSunLow = draw<Static>(m.meshSunLow, {floats(16), uniformPaletteTexture}, diffuse, identity, vrsHints);
    // Both sun variants sit in one group, and animate enables exactly one of them according to
    // colors.isLowSun.
    auto groupSun = group({commandSun, commandSunLow});
    groupSun->name = "sun";

    // These lists are kept as members so updateUniforms can write slots by index, such as slots 2
    // and 3 of the distant list.
    uniformsMountains = {floats(16), uniformPaletteTexture};
    uniformsMountainsDistant = {floats(16), uniformPaletteTexture, floats(4), floats(2)};
    auto groupMountains = group({draw<Static>(m.meshMountains1, uniformsMountains, palette, identity, vrsHints),
                                 draw<Static>(m.meshMountainsDistant, uniformsMountainsDistant, distant, identity,
                                              vrsHints)});
    groupMountains->name = "mountains";

    // Slot order matters because updateUniforms writes indexes 2 to 8 by position. For example,
    // slots 7 and 8 take the near and far water colours.
    uniformsWater = {floats(16), texture(t.texWater), floats(1), floats(1), floats(1),
                     floats(2),  floats(4),           floats(4), floats(4)};
    auto commandWater = draw<Static>(m.meshWater, uniformsWater, water, identity, nullptr);

    const auto sky = state(s.shaderSkyDither, layout(VertexFormat::FLOAT3, AttributeType::UV0, VertexFormat::HALF2, 12, 16));
    auto commandSky =
        draw<Static>(m.meshSky, {floats(16), uniformSkyTexture, texture(t.texNoise)}, sky, identity, nullptr);

    const auto stars = state(s.shaderColor, engine::VertexAttributesDescriptor(
                                                {VertexAttribute(AttributeType::VERTEX, 0, VertexFormat::FLOAT3, 0)}, 12));
    uniformsStars = {floats(16), floats(4)};
    commandStars = draw<Static>(m.meshStars, uniformsStars, stars, identity, vrsHints);

    const auto clouds = state(s.shaderCloud, layout(VertexFormat::FLOAT3, AttributeType::U0,
                                                    VertexFormat::UBYTE_NORMALIZED, 12, 16));
    uniformsClouds = {floats(16), floats(4), floats(1)};
    commandClouds = draw<Transformed>(m.meshClouds, uniformsClouds, clouds,
                                      std::make_shared<engine::AffineTranformation>(), vrsHints);

    const auto birds = state(s.shaderAnimated, std::nullopt);
    engine::CommandList birdDraws;
    // Six birds are placed 1000 apart along z, from 10000 up to 15000. animateBirds indexes
    // exactly these six.
    for (int k = 0; k < 6; ++k) {
        auto transform = std::make_shared<engine::AffineTranformation>(
            engine::Vec3(0.0f, 0.0f, 10000.0f + 1000.0f * static_cast<float>(k)), engine::Vec3(),
            engine::Vec3(6.0f, 3.0f, 3.0f));
        birdDraws.push_back(draw<Transformed>(
            m.meshBird, {floats(16), floats(4), ints(1), floats(1), texture(t.texBird), floats(4)}, birds,
            std::move(transform), vrsHints));
    }
    groupBirds = group(std::move(birdDraws));

    engine::CommandList shipDraws;
    // One transformed draw is made per configured ship, in SHIPS order, so animateShips can pair
    // ships[i] with draw i.
    for (std::size_t k = 0; k < ShipsConfig::instance().SHIPS.size(); ++k)
        shipDraws.push_back(draw<Transformed>(m.meshShip, {floats(16), uniformPaletteTexture}, palette,
                                              std::make_shared<engine::AffineTranformation>(), vrsHints));
    groupShips = group(std::move(shipDraws));

    const auto animals = state(s.shaderAnimatedTextured,
                               engine::VertexAttributesDescriptor(
                                   {VertexAttribute(AttributeType::UV0, 0, VertexFormat::HALF2, 0)}, 4));
    // Captures this only to reach uniformPaletteTexture. Each call makes fresh slots 2, 3 and 5
    // for updateTextureAnimationUniforms to fill.
    auto animalUniforms = [this](const std::shared_ptr<engine::Texture>& tex) {
        return UniformList{floats(16), uniformPaletteTexture, ints(1), floats(1), texture(tex), floats(4)};
    };
    auto placedAnimals = [&](const std::vector<std::shared_ptr<AnimatedObjectInfo>>& infos,
                             const std::shared_ptr<engine::Mesh>& mesh, const std::shared_ptr<engine::Texture>& tex) {
        engine::CommandList draws;
        // Draw i of each group belongs to infos[i], and animatePlaced relies on that pairing.
        for (const auto& info : infos)
            draws.push_back(draw<Static>(mesh, animalUniforms(tex), animals, placement(*info), vrsHints));
        return group(std::move(draws));
    };
    groupPenguinsIdle = placedAnimals(Penguins::instance().IDLE, m.meshPenguinIdle, t.texPenguinIdle);
    groupPenguinsIdle2 = placedAnimals(Penguins::instance().IDLE2, m.meshPenguinIdle2, t.texPenguinIdle2);
    groupSealIdle = placedAnimals(Seals::instance().IDLE, m.meshSeal, t.texSealIdle);
    engine::CommandList walkingDraws;
    // Each walking seal gets its own transform, which animateAnimals overwrites each frame from
    // the seal's spline. A seal without a spline keeps the transform it was made with.
    for (std::size_t k = 0; k < Seals::instance().WALKING.size(); ++k)
        walkingDraws.push_back(draw<Transformed>(m.meshSeal, animalUniforms(t.texSealWalk), animals,
                                                 std::make_shared<engine::AffineTranformation>(), vrsHints));
    groupSealWalking = group(std::move(walkingDraws));
    // Grouping them lets animate switch every animated animal on or off with one flag.
    groupAnimalsAnimated = group({groupPenguinsIdle, groupPenguinsIdle2, groupSealIdle, groupSealWalking});

    groupAnimalsSleeping = group(
        {draw<Static>(m.meshAnimalsSleeping, {floats(16), uniformPaletteTexture}, diffuse, identity, vrsHints)});

    // groupClear is shared by the main pass, the blurred pass and the pass that draws the blurred
    // result.
    groupClear = group({commandClearColor, std::make_shared<engine::ClearCommand>()});
    commandVignette = std::make_shared<engine::VignetteCommand>();
    commandVignette->color0 = engine::Vec4(0.65f, 0.65f, 0.65f, 1.0f);
    commandVignette->color1 = engine::Vec4(1.0f, 1.0f, 1.0f, 1.0f);

    // The blurred presentation draws the same world without the birds.
    const engine::CommandList world = {groupShips,       groupAnimalsAnimated, groupAnimalsSleeping, groupSun,
                                       groupMountains,   commandWater,         commandStars,         commandClouds,
                                       commandSky,       commandVignette};
    // The main pass draws the clear and the birds first, then the shared world list, so the birds
    // are the only part missing from the blurred pass.
    engine::CommandList mainChildren = {groupClear, groupBirds};
    mainChildren.insert(mainChildren.end(), world.begin(), world.end());
    groupMain = group({std::make_shared<engine::MainPassCommand>(true, std::move(mainChildren))});

    passBlurredMain = std::make_shared<engine::BlurredPassCommand>();
    passBlurredMain->name = "blurred-main";
    passBlurredMain->blurSize = engine::BlurSize::KERNEL_4;
    passBlurredMain->minSize = 220;
    passBlurredMain->brightness = 0.91f;
    passBlurredMain->id = 0;
    passBlurredMain->additionalBlur = false;
    // passBlurredMain draws the clear and the world. The main pass that follows clears again and
    // then draws the blurred result through commandDrawBlurred.
    passBlurredMain->commands = {groupClear};
    passBlurredMain->commands.insert(passBlurredMain->commands.end(), world.begin(), world.end());

    commandDrawBlurred = std::make_shared<engine::DrawBlurredCommand>();
    commandDrawBlurred->name = "draw blurred";
    groupBlurred = std::make_shared<engine::GroupCommand>(
        false, engine::CommandList{passBlurredMain, std::make_shared<engine::MainPassCommand>(
                                                        true, engine::CommandList{groupClear, commandDrawBlurred})});

    // applySettings enables exactly one of these two top groups, chosen by settings->blurred.
    commands = {groupMain, groupBlurred};
}

void ArcticScene::initialize() {}

// The timers and the camera advance before animate reads them, and lastFrameTime is stored only
// after the frame is built.
void ArcticScene::updateTimers(double time) {
    timers.iterate(time);
    cameraAnimator.animate(time);
    animate();
    lastFrameTime = time;
}

void ArcticScene::nextCamera() { cameraAnimator.nextCamera(); }

void ArcticScene::randomCamera() {
    // A camera switch is refused while a transition is running, so the transition is not cut
    // short.
    if (cameraAnimator.state() == engine::CameraState::TRANSITIONING) return;
    // A coin flip decides whether the position interpolator runs in reverse for the next camera.
    cameraAnimator.positionInterpolator()->reverse = engine::randomFloat() < 0.5f;
    cameraAnimator.randomCamera();
}

void ArcticScene::applySettings() {
    groupMain->enabled = !settings->blurred;
    groupBlurred->enabled = settings->blurred;
    commandVignette->enabled = settings->vignette;
    // The values are compared first, so the coefficient is reset only when the setting has
    // actually changed.
    if (cameraAnimator.minDurationCoefficient() != settings->cameraPeriod)
        cameraAnimator.setMinDurationCoefficient(settings->cameraPeriod);
    // Near the end of a camera's run, with the timer above 0.99 and auto-switching on, each frame
    // has a 50% chance of picking a random camera.
    if (static_cast<double>(cameraAnimator.positionInterpolator()->timer()) > 0.99 && settings->autoSwitchCameras &&
        engine::randomFloat() < 0.5f)
        randomCamera();
}

void ArcticScene::animate() {
    applySettings();
    // The projection is recomputed every frame from the current viewport size.
    calculateProjection(1.0f, viewportWidth, viewportHeight);
    // With an external view matrix, the caller's matView is kept. Otherwise the view looks from
    // the interpolator's position toward the point it returns as rotation, with +z as up.
    if (!useExternalViewMatrix) {
        const auto& interpolator = *cameraAnimator.positionInterpolator();
        const engine::Vec3& eye = interpolator.cameraPosition();
        const engine::Vec3& target = interpolator.cameraRotation();
        engine::Matrix::setLookAtM(matView, 0, eye.x(), eye.y(), eye.z(), target.x(), target.y(), target.z(), 0.0f,
                                   0.0f, 1.0f);
    }

    const TimeOfDay timeOfDay = settings->timeOfDay;
    const SceneColors& colors = byTimeOfDay(Colors::instance().COLORS, timeOfDay);
    // Night shows stars and sleeping animals. Day shows birds, animated animals and ships.
    commandStars->enabled = !colors.isDay;
    groupBirds->enabled = colors.isDay;
    groupAnimalsAnimated->enabled = colors.isDay;
    groupAnimalsSleeping->enabled = !colors.isDay;
    groupShips->enabled = colors.isDay;
    // Swaps the texture inside the shared uniform values, so every draw holding them picks up the
    // new palette and sky at once.
    uniformPaletteTexture->value = byTimeOfDay(Textures::instance().palettes, timeOfDay);
    uniformSkyTexture->value = byTimeOfDay(Textures::instance().skies, timeOfDay);
    commandSun->enabled = !colors.isLowSun;
    commandSunLow->enabled = colors.isLowSun;

    // These run after the enable flags are set and before updateUniforms.
    // updateMeshTransformations then walks the whole tree with the transforms they wrote.
    animateBirds();
    animateShips();
    animateAnimals();
    updateUniforms();
    updateMeshTransformations(commands);
}

void ArcticScene::animateBirds() {
    // The timer value times 2π gives the angle e in radians.
    const float e = timers.get(Timers::BirdsFly) * PIf * 2.0f;
    const float r = BIRD_FLIGHT_RADIUS;
    // Degrees per radian, used to convert the heading angles for rotation.setZ.
    const float degrees = 57.29578f;
    // Headings run tangent to each circle. Birds that use e take forward, and birds that use
    // against = -e - π take backward.
    const float forward = (PIf * 0.5f - e) * degrees;
    const float backward = (e + PIf * 0.5f) * degrees;
    const float against = -e - PIf;
    // Birds 0, 3 and 5 circle one way, 1, 2 and 4 the other. Only the offsets a bird has are added:
    // adding a zero would turn a -0.0 into 0.0.
    const float sinE = std::sin(e) * r, cosE = std::cos(e) * r;
    const float sinA = std::sin(against) * r, cosA = std::cos(against) * r;
    const float circles[6][3] = {
        {sinE, cosE, forward},
        {sinA, cosA - 4000.0f, backward},
        {sinA, cosA + 3000.0f, backward},
        {sinE + 7000.0f, cosE + 3000.0f, forward},
        {sinA + 5000.0f, cosA + 3000.0f, backward},
        {sinE - 5000.0f, cosE + 7000.0f, forward},
    };
    for (std::size_t k = 0; k < 6; ++k) {
        engine::AffineTranformation& transform = transformOf(drawAt(*groupBirds, k));
        // Only x, y and heading are set, so each bird keeps the z and scale it was built with.
        transform.translation.setX(circles[k][0]);
        transform.translation.setY(circles[k][1]);
        transform.rotation.setZ(circles[k][2]);
    }

    const float w1 = timers.get(Timers::BirdWings1);
    const float w2 = timers.get(Timers::BirdWings2);
    // Phase offsets spread the six birds' wing beats apart while using only two timers.
    const float wings[6] = {w1, w2, w1 + 0.3f, w2 + 0.5f, w1 + 0.5f, w2 + 0.6f};
    const auto& animation = Animations::instance().animationBird;
    for (std::size_t k = 0; k < 6; ++k) {
        const UniformList& uniforms = drawAt<engine::DrawMeshCommand>(*groupBirds, k).uniforms;
        // The bird animation ping-pongs, so the wings play forward and then back.
        updateTextureAnimationUniforms(animation, uniforms, true, wings[k]);
    }
    // Slot 1 of every bird gets the same fixed colour each frame.
    for (std::size_t k = 0; k < groupBirds->commands.size(); ++k)
        engine::setUniform(drawAt<engine::DrawMeshCommand>(*groupBirds, k).uniforms.at(1), 0.1640625f, 0.1484375f,
                           0.1171875f, 1.0f);
}

void ArcticScene::animateShips() {
    // One shared timer drives every ship along its own spline.
    const double s = static_cast<double>(timers.get(Timers::Ships));
    const auto& ships = ShipsConfig::instance().SHIPS;
    for (std::size_t i = 0; i < ships.size(); ++i) {
        const ShipConfig& config = *ships[i];
        engine::AffineTranformation& transform = transformOf(drawAt(*groupShips, i));
        transform.translation = config.spline->getCurrentPoint(s);
        // Adds a half turn to the spline's z heading.
        transform.rotation.setZ(config.spline->getRotationLegacy(s).z() + 180.0f);
        transform.scale = engine::Vec3(config.scale, config.scale, config.scale);
    }
}

void ArcticScene::animateAnimals() {
    const Animations& animations = Animations::instance();
    const float penguinIdle = timers.get(Timers::PenguinIdle);
    const float penguinIdle2 = timers.get(Timers::PenguinIdle2);
    const float sealIdle = timers.get(Timers::SealIdleAnim);
    const float sealWalk = timers.get(Timers::SealWalkAnim);
    const float sealWalkSpline = timers.get(Timers::SealWalkSpline);

    // Each placed animal adds its own animTimerOffset to the shared timer, so identical models do
    // not move in step.
    auto animatePlaced = [](const std::vector<std::shared_ptr<AnimatedObjectInfo>>& infos,
                            const engine::GroupCommand& draws, const engine::TextureAnimationChunked& animation,
                            bool pingPong, float timer) {
        for (std::size_t i = 0; i < infos.size(); ++i)
            updateTextureAnimationUniforms(animation, drawAt<engine::DrawMeshCommand>(draws, i).uniforms, pingPong,
                                           timer + infos[i]->animTimerOffset);
    };
    animatePlaced(Penguins::instance().IDLE, *groupPenguinsIdle, animations.animationPenguinIdle, true, penguinIdle);
    animatePlaced(Penguins::instance().IDLE2, *groupPenguinsIdle2, animations.animationPenguinIdle2, true,
                  penguinIdle2);
    // Idle seals play forward only, while both penguin groups ping-pong.
    animatePlaced(Seals::instance().IDLE, *groupSealIdle, animations.animationSealIdle, false, sealIdle);

    const double w = static_cast<double>(sealWalkSpline);
    const auto& walking = Seals::instance().WALKING;
    for (std::size_t i = 0; i < walking.size(); ++i) {
        const SplineAnimatedObjectInfo& info = *walking[i];
        // A walking seal without a spline is skipped and keeps its previous transform and
        // animation uniforms.
        if (!info.spline) continue;
        engine::DrawTransformedMeshCommand& seal = drawAt(*groupSealWalking, i);
        const engine::Vec3 point = info.spline->getCurrentPoint(w);
        const float heading = info.spline->getRotationLegacy(w).z();
        updateTextureAnimationUniforms(animations.animationSealWalk, seal.uniforms, false,
                                       sealWalk + info.animTimerOffset);
        engine::AffineTranformation& transform = transformOf(seal);
        transform.translation = point;
        // The seal's heading is the spline's z rotation less a quarter turn.
        transform.rotation.setZ(heading - 90.0f);
        transform.scale = engine::Vec3(info.scale, info.scale, info.scale);
    }
}

void ArcticScene::updateUniforms() {
    const SceneColors& colors = byTimeOfDay(Colors::instance().COLORS, settings->timeOfDay);

    // This is fmod(t * 16, 1) / 0.2. For example, t = 0.07 gives 1.12, then 0.12, then 0.6, so the
    // value runs from 0 up to 5.
    engine::setUniform(uniformsWater.at(2), std::fmod(timers.get(Timers::Water) * 80.0f * 0.2f, 1.0f) / 0.2f);
    engine::setUniform(uniformsWater.at(3), timers.get(Timers::WaterLarge));
    engine::setUniform(uniformsWater.at(4), 15.0f);
    engine::setUniform(uniformsWater.at(7), colors.waterColorNear);
    engine::setUniform(uniformsWater.at(8), colors.waterColorFar);
    engine::setUniform(uniformsWater.at(5), 10000.0f, 15000.0f);
    // The last component drops from 20000 to 100 in the blurred presentation.
    engine::setUniform(uniformsWater.at(6), 5000.0f, 2000.0f, 1.0f, settings->blurred ? 100.0f : 20000.0f);

    engine::setUniform(uniformsMountainsDistant.at(2), colors.distantZFogColor);
    engine::setUniform(uniformsMountainsDistant.at(3), 0.0f, 1500.0f);

    engine::setUniform(uniformsStars.at(1), colors.stars);

    engine::setUniform(uniformsClouds.at(1), colors.clouds);
    // The sine keeps this uniform between -1 and 1 as the CloudsAnimation timer runs.
    engine::setUniform(uniformsClouds.at(2), std::sin(timers.get(Timers::CloudsAnimation) * PIf * 2.0f));
    // The CloudsRotation timer times 360 gives the clouds' z rotation in degrees.
    transformOf(*commandClouds).rotation.setZ(timers.get(Timers::CloudsRotation) * 360.0f);
}

void ArcticScene::updateTextureAnimationUniforms(const engine::TextureAnimationChunked& animation,
                                                 const UniformList& uniforms, bool pingPong, float timer) {
    // Only the fractional part is used. For example, 2.25 gives 0.25, and a negative timer keeps
    // its sign under fmod.
    const float x = std::fmod(timer, 1.0f);
    // Slots 2, 3 and 5 must be the ints(1), floats(1) and floats(4) values made in buildTree.
    engine::setUniform(uniforms.at(2), animation.textureWidth());
    // Slot 3 takes the reciprocal of the texture height. For example, a height of 4 gives 0.25.
    engine::setUniform(uniforms.at(3), 1.0f / static_cast<float>(animation.textureHeight()));
    // The frame row as the engine's own addressing gives it: forward and back, or forward only.
    const float row = pingPong ? animation.animateStartEndStart(x) : animation.animateStartToEnd(x);
    // Slot 5 packs the width, the half texel width, the frame row and the chunk size into one
    // four-float uniform.
    engine::setUniform(uniforms.at(5), static_cast<float>(animation.textureWidth()), animation.texelHalfWidth(), row,
                       animation.chunkSize());
}

}  // namespace arctic
