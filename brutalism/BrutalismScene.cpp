/*
 * Builds a fixed two-room tree of render commands in the constructor. On each frame it switches
 * parts of that tree on or off and adjusts them from the settings, then moves the camera and
 * refreshes the matrices. updateTimers drives a frame: timers, camera animator, then animate,
 * which applies the settings, recomputes the projection, builds the view from the interpolator's
 * pose and walks the commands for mesh transformations. The groups, passes, hint list and commands
 * kept as members are the handles that applySettings and nextRoom change; several appear in more
 * than one branch, so one change reaches each place. A room switch enables the other room's group
 * and bloom pass and loads its camera list.
 */
#include "brutalism/BrutalismScene.h"

#include "brutalism/Cameras.h"
#include "engine/DrawMeshState.h"
#include "engine/MeshAttributes.h"
#include "engine/UniformValue.h"
#include "engine/common/Random.h"
#include "engine/math/Matrix.h"

namespace brutalism {
namespace {

using engine::AttributeType;
using engine::VertexFormat;

// Describes a texture only, always as ASTC, with the same name and file name; no texel data is
// read here.
std::shared_ptr<engine::Texture> roomTexture(const char* name, std::int32_t mipmaps, engine::TextureFiltering filter,
                                             engine::TextureWrapping wrapping, std::int32_t anisotropy) {
    auto t = std::make_shared<engine::Texture>();
    t->type = engine::TextureType::TEX_2D;
    t->format = engine::TextureFormat::ASTC;
    t->name = name;
    t->fileName = name;
    t->mipmaps = mipmaps;
    t->minFilter = filter;
    t->magFilter = filter;
    t->wrapping = wrapping;
    t->anisotropy = anisotropy;
    return t;
}

// additionalBlur is always false; the children are moved into the pass.
std::shared_ptr<engine::BlurredPassCommand> blurredPass(const char* name, bool enabled, std::int32_t minSize,
                                                        float brightness, engine::BlurSize blurSize, std::int32_t id,
                                                        engine::CommandList children) {
    auto pass = std::make_shared<engine::BlurredPassCommand>();
    pass->name = name;
    pass->enabled = enabled;
    pass->minSize = minSize;
    pass->brightness = brightness;
    pass->blurSize = blurSize;
    pass->additionalBlur = false;
    pass->id = id;
    pass->commands = std::move(children);
    return pass;
}

std::shared_ptr<engine::GroupCommand> namedGroup(const char* name, bool enabled, engine::CommandList children) {
    auto group = std::make_shared<engine::GroupCommand>(enabled, std::move(children));
    group->name = name;
    return group;
}

}  // namespace

// vrsHints starts as a one-element list. applySettings writes element 0 on every frame, so the
// list must keep at least one element.
BrutalismScene::BrutalismScene()
    : vrsHints(std::make_shared<engine::HintList>(engine::HintList{engine::HINT_VRS_NONE()})) {
    FOV_LANDSCAPE = 85.0f;
    FOV_PORTRAIT = 100.0f;
    Z_NEAR = 20.0f;
    Z_FAR = 10000.0f;
    // Starts on camera list 1, the list that nextRoom loads for room 2. This matches groupRoom2
    // being enabled and groupRoom1 disabled below.
    cameraAnimator.setCameras(Cameras::instance().CAMERAS[1], false);
    cameraAnimator.setMinDurationCoefficient(settings->cameraPeriod);

    commandClearColor = std::make_shared<engine::ClearColorCommand>();
    commandClearColor->name = "clear color";
    commandClearColor->color = colorClear;

    // The mesh layout is a HALF3 position at byte 0 (6 bytes) and a HALF2 UV at byte 6 (4 bytes).
    // The stride of 12 leaves two bytes unused after the 10 that are read.
    const engine::MeshAttributes meshLayout(
        {engine::MeshAttribute(AttributeType::VERTEX, VertexFormat::HALF3, 0),
         engine::MeshAttribute(AttributeType::UV0, VertexFormat::HALF2, 6)},
        12);
    auto mesh = [&](const char* fileName) {
        auto m = std::make_shared<engine::Mesh>("", meshLayout);
        m->fileName = fileName;
        return m;
    };
    const auto room1 = mesh("room1");
    const auto room2a = mesh("room2-optimized0");
    const auto room2b = mesh("room2-optimized1");
    const auto room2c = mesh("room2-optimized2");
    meshes = {room1, room2a, room2b, room2c};

    using engine::TextureFiltering;
    using engine::TextureWrapping;
    // room1 and room20 are mipmapped with LINEAR_MIPMAP_LINEAR filtering and anisotropy 3. room21
    // and room22 have no mipmaps, plain LINEAR filtering and no anisotropy.
    const auto texRoom1 = roomTexture("room1", 11, TextureFiltering::LINEAR_MIPMAP_LINEAR, TextureWrapping::REPEAT, 3);
    const auto texRoom20 =
        roomTexture("room20", 12, TextureFiltering::LINEAR_MIPMAP_LINEAR, TextureWrapping::CLAMP_TO_EDGE, 3);
    const auto texRoom21 = roomTexture("room21", 0, TextureFiltering::LINEAR, TextureWrapping::REPEAT, 0);
    const auto texRoom22 = roomTexture("room22", 0, TextureFiltering::LINEAR, TextureWrapping::REPEAT, 0);
    textures = {texRoom1, texRoom20, texRoom21, texRoom22};
    const auto shaderDiffuse = std::make_shared<engine::Shader>("Diffuse");
    shaders = {shaderDiffuse};

    // One state shared by every draw. Its vertex descriptor repeats the mesh layout's offsets 0
    // and 6 and its stride of 12.
    const auto state = std::make_shared<engine::DrawMeshState>(
        shaderDiffuse, engine::BLENDING_NONE(), engine::DEPTH_TEST_ENABLED(), engine::CullFace::BACK,
        engine::VertexAttributesDescriptor({engine::VertexAttribute(AttributeType::VERTEX, 0, VertexFormat::HALF3, 0),
                                            engine::VertexAttribute(AttributeType::UV0, 1, VertexFormat::HALF2, 6)},
                                           12));
    // One transform per room, shared by that room's normal and blurred draws, so one update moves
    // both.
    const auto transformRoom1 = std::make_shared<engine::AffineTranformation>();
    const auto transformRoom2 = std::make_shared<engine::AffineTranformation>();
    // The first draw of each room shares the scene's hint list; the others carry a fixed coarse rate.
    auto draw = [&](const std::shared_ptr<engine::Mesh>& m, const std::shared_ptr<engine::Texture>& tex,
                    const std::shared_ptr<engine::AffineTranformation>& transform, bool sharedHints) {
        auto command = std::make_shared<engine::DrawTransformedMeshCommand>(
            m,
            engine::UniformList{std::make_shared<engine::UniformFloatValue>(std::make_shared<std::vector<float>>(16, 0.0f)),
                                std::make_shared<engine::UniformTextureValue>(tex)},
            state, transform);
        // Because the pointer is shared, applySettings' write to vrsHints[0] reaches the first
        // draw of room 1 and of room 2 at once. Every other draw gets its own list fixed at 4X4.
        command->hints = sharedHints ? vrsHints : std::make_shared<engine::HintList>(engine::HintList{engine::HINT_VRS_4X4()});
        return command;
    };
    // Room 1 starts hidden and room 2 shown. The blurred groups are always enabled and are
    // switched on or off only through the passes that contain them.
    groupRoom1 = namedGroup("room1", false, {draw(room1, texRoom1, transformRoom1, true)});
    groupRoom1Blurred = namedGroup("room1-blurred", true, {draw(room1, texRoom21, transformRoom1, false)});
    groupRoom2 = namedGroup("room2", true,
                            {draw(room2a, texRoom20, transformRoom2, true), draw(room2b, texRoom21, transformRoom2, false),
                             draw(room2c, texRoom22, transformRoom2, false)});
    groupRoom2Blurred =
        namedGroup("room2-blurred", true,
                   {draw(room2a, texRoom21, transformRoom2, false), draw(room2b, texRoom21, transformRoom2, false),
                    draw(room2c, texRoom22, transformRoom2, false)});

    // groupClear sits at the start of five passes: both bloom passes, the blurred-main pass and
    // both main passes. Because commandClearColor is shared, the sepia switch changes the clear
    // colour in all of them.
    groupClear = std::make_shared<engine::GroupCommand>(
        true, engine::CommandList{commandClearColor, std::make_shared<engine::ClearCommand>()});
    // As with the room groups, bloom1 starts disabled and bloom2 enabled. The ids are 0 and 1, and
    // blurred-main below is 2.
    passBloom1 = blurredPass("bloom1", false, 170, 1.0f, engine::BlurSize::KERNEL_5, 0, {groupClear, groupRoom1Blurred});
    passBloom2 = blurredPass("bloom2", true, 170, 1.0f, engine::BlurSize::KERNEL_5, 1, {groupClear, groupRoom2Blurred});

    commandDrawBloom = std::make_shared<engine::DrawBlurredCommand>();
    commandDrawBloom->name = "draw bloom";
    commandDrawBloom->id = 0;
    // Additive blending, ONE times source plus ONE times destination, so the bloom adds light over
    // the frame.
    auto additive = std::make_shared<engine::Blending>();
    additive->enabled = true;
    additive->equationColor = engine::BlendingEquation::ADD;
    additive->sourceFactorColor = engine::BlendingFactor::ONE;
    additive->destinationFactorColor = engine::BlendingFactor::ONE;
    commandDrawBloom->blending = additive;
    commandDrawBlurred = std::make_shared<engine::DrawBlurredCommand>();
    commandDrawBlurred->name = "draw blurred";
    commandDrawBlurred->id = 0;
    commandVignette = std::make_shared<engine::VignetteCommand>();
    commandVignette->color0 = engine::Vec4(0.4f, 0.4f, 0.4f, 1.0f);
    commandVignette->color1 = engine::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    commandClock = std::make_shared<DrawClockCommand>();

    // Normal mode: the two bloom passes, then the main pass with the rooms, bloom, vignette and
    // clock. commandVignette is also used in the blurred branch.
    groupMain = std::make_shared<engine::GroupCommand>(
        true, engine::CommandList{passBloom1, passBloom2,
                                  std::make_shared<engine::MainPassCommand>(
                                      true, engine::CommandList{groupClear, groupRoom1, groupRoom2, commandDrawBloom,
                                                                commandVignette, commandClock})});
    passBlurredMain = blurredPass("blurred-main", true, 200, 0.93f, engine::BlurSize::KERNEL_3, 2,
                                  {groupClear, groupRoom1, groupRoom2, commandVignette});
    // Blurred mode: the rooms are rendered into the blurred-main pass, then a main pass clears and
    // draws the blurred result. applySettings enables exactly one of groupMain and groupBlurred on
    // each frame.
    groupBlurred = std::make_shared<engine::GroupCommand>(
        true, engine::CommandList{passBlurredMain, std::make_shared<engine::MainPassCommand>(
                                                       true, engine::CommandList{groupClear, commandDrawBlurred})});
    commands = {groupMain, groupBlurred};
}

void BrutalismScene::initialize() {}

// The camera is animated before animate(), so the view matrix uses this frame's pose.
// lastFrameTime is written last.
void BrutalismScene::updateTimers(double time) {
    timers.iterate(time);
    cameraAnimator.animate(time);
    animate();
    lastFrameTime = time;
}

void BrutalismScene::animate() {
    applySettings();
    // Recomputed on every frame, so a change of viewport size takes effect on the next frame.
    calculateProjection(1.0f, viewportWidth, viewportHeight);
    // With an external view matrix, matView is left as it was set, but the mesh transformations
    // are still refreshed below.
    if (!useExternalViewMatrix) {
        const auto& interpolator = *cameraAnimator.positionInterpolator();
        const engine::Vec3& eye = interpolator.cameraPosition();
        const engine::Vec3& target = interpolator.cameraRotation();
        engine::Matrix::setLookAtM(matView, 0, eye.x(), eye.y(), eye.z(), target.x(), target.y(), target.z(), 0.0f,
                                   0.0f, 1.0f);
    }
    updateMeshTransformations(commands);
}

void BrutalismScene::applySettings() {
    const BrutalismSettings& s = *settings;
    groupMain->enabled = !s.blurred;
    groupBlurred->enabled = s.blurred;
    // lowQuality lowers both bloom kernels to 3 and puts the rooms' first draws on 2X2 VRS.
    const engine::BlurSize bloomSize = s.lowQuality ? engine::BlurSize::KERNEL_3 : engine::BlurSize::KERNEL_5;
    passBloom1->blurSize = bloomSize;
    passBloom2->blurSize = bloomSize;
    (*vrsHints)[0] = s.lowQuality ? engine::HINT_VRS_2X2() : engine::HINT_VRS_NONE();
    commandVignette->enabled = s.vignette;
    // setMinDurationCoefficient is called only when the value differs.
    if (cameraAnimator.minDurationCoefficient() != s.cameraPeriod) cameraAnimator.setMinDurationCoefficient(s.cameraPeriod);
    commandClock->enabled = s.clock;
    // Because of short-circuit evaluation, randomFloat runs only once the timer is past 0.98 and
    // auto switching is on, so the seeded sequence is untouched otherwise. Each such frame then
    // switches with chance 0.5, so three frames in a row pass without a switch with chance 0.125.
    if (static_cast<double>(cameraAnimator.positionInterpolator()->timer()) > 0.98 && s.autoSwitchCameras &&
        engine::randomFloat() < 0.5f)
        randomCameraOrNextRoom();
    commandClearColor->color = s.colorMode == engine::ColorMode::Sepia ? colorSepia : colorClear;
}

void BrutalismScene::nextCamera() { cameraAnimator.nextCamera(); }

// Swaps which room is shown and loads its camera list: room 1 goes to room 2 with list 1, and room
// 2 goes to room 1 with list 0. If room 1 is enabled its branch wins; if neither room is enabled,
// nothing changes.
void BrutalismScene::nextRoom() {
    const auto& cameras = Cameras::instance().CAMERAS;
    const std::vector<std::shared_ptr<engine::CameraPositionPair>>* list = nullptr;
    if (groupRoom1->enabled) {
        groupRoom1->enabled = false;
        passBloom1->enabled = false;
        groupRoom2->enabled = true;
        passBloom2->enabled = true;
        list = &cameras[1];
    } else if (groupRoom2->enabled) {
        groupRoom1->enabled = true;
        passBloom1->enabled = true;
        groupRoom2->enabled = false;
        passBloom2->enabled = false;
        list = &cameras[0];
    } else {
        return;
    }
    cameraAnimator.setCameras(*list, true);
}

bool BrutalismScene::changesRoom() {
    // A room change is likely when room 1 is shown (0.75) and unlikely when room 2 is shown
    // (0.25).
    const float p = groupRoom1->enabled ? 0.75f : 0.25f;
    return engine::randomFloat() < p;
}

// Does nothing while the camera is transitioning. Otherwise it draws once for a room change, and
// if none, draws again for the direction (reverse with chance 0.5) and picks a random camera.
void BrutalismScene::randomCameraOrNextRoom() {
    if (cameraAnimator.state() == engine::CameraState::TRANSITIONING) return;
    if (changesRoom()) {
        nextRoom();
        return;
    }
    cameraAnimator.positionInterpolator()->reverse = engine::randomFloat() < 0.5f;
    cameraAnimator.randomCamera();
}

// Same gate and room chance as randomCameraOrNextRoom, but it steps to the next camera in order
// and leaves the direction as it was.
void BrutalismScene::nextCameraOrRoom() {
    if (cameraAnimator.state() == engine::CameraState::TRANSITIONING) return;
    if (changesRoom()) {
        nextRoom();
        return;
    }
    cameraAnimator.nextCamera();
}

}  // namespace brutalism
