/*
 * Checks that the arctic scene's fixed tables hold the expected values in the expected order:
 * per-time-of-day colors, animation texture sizes, the texture, mesh and shader lists, timer
 * periods, camera pairs, and animal and ship placements. Most tables come from a singleton's
 * instance() and are compared with a literal case array, using SCOPED_TRACE so a failure names its
 * row. Timers are different: each check builds its own TimersMap through initializeTimers and
 * advances it with iterate. Many checks index by position, so reordering any table breaks them.
 */
#include <gtest/gtest.h>

#include <set>

#include "arctic/Animations.h"
#include "arctic/Cameras.h"
#include "arctic/Colors.h"
#include "arctic/Meshes.h"
#include "arctic/Placements.h"
#include "arctic/Shaders.h"
#include "arctic/Textures.h"
#include "arctic/TimeOfDay.h"
#include "arctic/Timers.h"
#include "engine/common/Errors.h"

namespace arctic {
namespace {

using engine::Vec4;

constexpr float c(int n) { return static_cast<float>(n) / 255.0f; }

// The birds color is not in Case; only entries 0 and 1 are checked for it after the loop.
TEST(ArcticColors, TableHoldsOneEntryPerTimeOfDay) {
    struct Case {
        TimeOfDay timeOfDay;
        bool isDay, isLowSun, drawBirds;
        Vec4 clouds, stars, waterNear, waterFar, fog;
    };
    const Case cases[] = {
        {TimeOfDay::Day, true, false, true, {c(221), c(248), c(255), 0.3f}, {c(221), c(248), c(255), 0.3f},
         {c(55), c(161), c(211), 0.0f}, {c(131), c(213), c(227), 0.0f}, {1.0f, 1.0f, 1.0f, 0.75f}},
        {TimeOfDay::Night, false, false, false, {c(15), c(67), c(98), 0.3f}, {1.0f, 1.0f, 1.0f, 1.0f},
         {c(9), c(44), c(82), 0.0f}, {c(11), c(31), c(56), 0.0f}, {c(67), c(123), c(156), 0.75f}},
        {TimeOfDay::Sunrise, true, true, true, {c(237), c(191), c(99), 0.3f}, {c(221), c(248), c(255), 0.3f},
         {c(151), c(161), c(130), 0.0f}, {c(217), c(187), c(137), 0.0f}, {c(229), c(223), c(182), 0.75f}},
        {TimeOfDay::Sunset, true, true, false, {c(116), c(71), c(128), 0.3f}, {1.0f, 1.0f, 1.0f, 1.0f},
         {c(20), c(53), c(116), 0.0f}, {c(66), c(62), c(130), 0.0f}, {c(225), c(172), c(214), 0.75f}},
    };
    const auto& colors = Colors::instance().COLORS;
    // ASSERT rather than EXPECT so a shorter table stops the test before the indexing below reads
    // out of range.
    ASSERT_EQ(colors.size(), 4u);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(engine::name(k.timeOfDay)));
        // Rows are found by the enum's ordinal, not by their position in cases, so the case order
        // need not match the table order.
        const SceneColors& e = colors[static_cast<std::size_t>(engine::ordinal(k.timeOfDay))];
        EXPECT_EQ(e.isDay, k.isDay);
        EXPECT_EQ(e.isLowSun, k.isLowSun);
        EXPECT_EQ(e.drawBirds, k.drawBirds);
        EXPECT_EQ(e.clouds, k.clouds);
        EXPECT_EQ(e.stars, k.stars);
        EXPECT_EQ(e.waterColorNear, k.waterNear);
        EXPECT_EQ(e.waterColorFar, k.waterFar);
        EXPECT_EQ(e.distantZFogColor, k.fog);
    }
    EXPECT_EQ(colors[0].birds, Vec4(0.3137255f, 0.3137255f, 0.3137255f, 1.0f));
    EXPECT_EQ(colors[1].birds, Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(colors[0].clouds.x(), 0.8666667f);
}

// A copy given every field must compare and hash equal, and changing one field must make it
// unequal.
TEST(ArcticColors, SceneColorsIsAValueRecord) {
    const SceneColors& day = Colors::instance().COLORS[0];
    SceneColors same = day.copy(day.isDay, day.isLowSun, day.drawBirds, day.birds, day.clouds, day.stars,
                                day.waterColorNear, day.waterColorFar, day.distantZFogColor);
    EXPECT_EQ(same, day);
    EXPECT_EQ(same.hashCode(), day.hashCode());
    same.isLowSun = true;
    EXPECT_NE(same, day);

    // The expected hash is a 31-multiplier fold. 1231 and 1237 are the boolean hash codes for true
    // and false, so the seed is isDay (true), then isLowSun (false) and drawBirds (true) are
    // folded in, followed by each Vec4 hash in declaration order.
    std::uint32_t h = 1231u;
    h = 31u * h + 1237u;
    h = 31u * h + 1231u;
    for (const Vec4* v : {&day.birds, &day.clouds, &day.stars, &day.waterColorNear, &day.waterColorFar,
                          &day.distantZFogColor})
        h = 31u * h + static_cast<std::uint32_t>(v->hashCode());
    EXPECT_EQ(day.hashCode(), static_cast<std::int32_t>(h));

    // Only distantZFogColor is spelled out: its components 1.0, 1.0, 1.0 and 0.75 are exact in
    // float, so their printed form is fixed.
    EXPECT_EQ(day.toString(),
              "SceneColors(isDay=true, isLowSun=false, drawBirds=true, birds=" + day.birds.toString() +
                  ", clouds=" + day.clouds.toString() + ", stars=" + day.stars.toString() +
                  ", waterColorNear=" + day.waterColorNear.toString() + ", waterColorFar=" +
                  day.waterColorFar.toString() + ", distantZFogColor=Vec4(_x=1.0, _y=1.0, _z=1.0, _w=0.75))");
}

// Each animation texture has one row per frame plus one, so height = frames + 1, and half-texel
// sizes are 0.5 / dimension. Bird: 3 frames gives height 4 and half height 0.125; penguin idle: 16
// gives 0.03125; seal idle: 10 gives 0.05.
TEST(ArcticAnimations, OneTexelRowPerFramePlusOne) {
    const Animations& a = Animations::instance();
    struct Case {
        const char* name;
        // The reference binds to the animation object inside the singleton, so the checks read the
        // live table, not a copy.
        const engine::TextureAnimationChunked& animation;
        std::int32_t width, frames, height;
        float halfHeight;
    };
    // Half heights that are not exact in float are written as the same expression the animation
    // computes, because EXPECT_EQ compares floats bit for bit.
    const Case cases[] = {
        {"bird", a.animationBird, 133, 3, 4, 0.125f},
        {"penguin idle", a.animationPenguinIdle, 341, 15, 16, 0.03125f},
        {"penguin idle2", a.animationPenguinIdle2, 238, 10, 11, (1.0f / 11.0f) * 0.5f},
        {"seal idle", a.animationSealIdle, 263, 9, 10, 0.05f},
        {"seal walk", a.animationSealWalk, 263, 12, 13, (1.0f / 13.0f) * 0.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.animation.textureWidth(), k.width);
        EXPECT_EQ(k.animation.frames(), k.frames);
        EXPECT_EQ(k.animation.textureHeight(), k.height);
        EXPECT_EQ(k.animation.texelHalfWidth(), (1.0f / static_cast<float>(k.width)) * 0.5f);
        EXPECT_EQ(k.animation.texelHalfHeight(), k.halfHeight);
        EXPECT_EQ(k.animation.chunkSize(), 1.0f);
    }
}

// Texture names are not unique: entries 11 and 12 are both "penguin-idle" with different files, so
// entries are matched by position. Width and height are 0 for image files and explicit only for
// the fp16 animation data, matching the sizes in the animation test.
TEST(ArcticTextures, TableInLoadOrder) {
    using F = engine::TextureFiltering;
    using W = engine::TextureWrapping;
    using T = engine::TextureFormat;
    struct Case {
        const char* name;
        const char* fileName;
        T format;
        F minFilter, magFilter;
        W wrapping;
        std::int32_t mipmaps, width, height;
    };
    const Case cases[] = {
        {"palette-day", "palette-day", T::RGBA8, F::NEAREST, F::NEAREST, W::CLAMP_TO_EDGE, 0, 0, 0},
        {"palette-night", "palette-night", T::RGBA8, F::NEAREST, F::NEAREST, W::CLAMP_TO_EDGE, 0, 0, 0},
        {"palette-sunrise", "palette-sunrise", T::RGBA8, F::NEAREST, F::NEAREST, W::CLAMP_TO_EDGE, 0, 0, 0},
        {"palette-sunset", "palette-sunset", T::RGBA8, F::NEAREST, F::NEAREST, W::CLAMP_TO_EDGE, 0, 0, 0},
        {"sky-day", "sky-day", T::RGBA8, F::LINEAR, F::LINEAR, W::CLAMP_TO_EDGE, 0, 0, 0},
        {"sky-night", "sky-night", T::RGBA8, F::LINEAR, F::LINEAR, W::CLAMP_TO_EDGE, 0, 0, 0},
        {"sky-sunrise", "sky-sunrise", T::RGBA8, F::LINEAR, F::LINEAR, W::CLAMP_TO_EDGE, 0, 0, 0},
        {"sky-sunset", "sky-sunset", T::RGBA8, F::LINEAR, F::LINEAR, W::CLAMP_TO_EDGE, 0, 0, 0},
        {"blue-noise-16", "blue-noise-16", T::ASTC, F::NEAREST, F::NEAREST, W::REPEAT, 0, 0, 0},
        {"caustics1", "caustics1", T::ASTC, F::LINEAR, F::LINEAR_MIPMAP_LINEAR, W::REPEAT, 6, 0, 0},
        {"bird", "bird.rgba.fp16", T::RGBA16F, F::NEAREST, F::NEAREST, W::REPEAT, 0, 133, 4},
        {"penguin-idle", "penguin/idle/animal.rgba.fp16", T::RGBA16F, F::NEAREST, F::NEAREST, W::REPEAT, 0, 341, 16},
        {"penguin-idle", "penguin/idle2/animal.rgba.fp16", T::RGBA16F, F::NEAREST, F::NEAREST, W::REPEAT, 0, 238, 11},
        {"seal-idle", "seal/idle/animal.rgba.fp16", T::RGBA16F, F::NEAREST, F::NEAREST, W::REPEAT, 0, 263, 10},
        {"seal-walk", "seal/walk/animal.rgba.fp16", T::RGBA16F, F::NEAREST, F::NEAREST, W::REPEAT, 0, 263, 13},
    };
    const auto& textures = Textures::instance().textures;
    // Guards cases[i] below against a length mismatch.
    ASSERT_EQ(textures.size(), std::size(cases));
    for (std::size_t i = 0; i < textures.size(); ++i) {
        SCOPED_TRACE(i);
        const engine::Texture& t = *textures[i];
        const Case& k = cases[i];
        EXPECT_EQ(t.type, engine::TextureType::TEX_2D);
        EXPECT_EQ(t.name, k.name);
        EXPECT_EQ(t.fileName, k.fileName);
        EXPECT_EQ(t.format, k.format);
        EXPECT_EQ(t.minFilter, k.minFilter);
        EXPECT_EQ(t.magFilter, k.magFilter);
        EXPECT_EQ(t.wrapping, k.wrapping);
        EXPECT_EQ(t.mipmaps, k.mipmaps);
        EXPECT_EQ(t.width, k.width);
        EXPECT_EQ(t.height, k.height);
        // Every texture starts with anisotropy 0 and id 0.
        EXPECT_EQ(t.anisotropy, 0);
        EXPECT_EQ(t.id, 0);
    }
    const Textures& tx = Textures::instance();
    // The grouped arrays share the same Texture pointers as the named members. Index 2 is sunrise
    // and index 1 is night, following the day, night, sunrise, sunset load order.
    EXPECT_EQ(tx.palettes[2], tx.texPaletteSunrise);
    EXPECT_EQ(tx.skies[1], tx.texSkyNight);
    // The two "penguin-idle" entries are separate objects despite sharing a name.
    EXPECT_NE(tx.texPenguinIdle, tx.texPenguinIdle2);
}

// Each mesh's name and file name are equal, and the list order is fixed.
TEST(ArcticMeshes, ListOrderNamesAndLayouts) {
    const Meshes& m = Meshes::instance();
    const char* names[] = {"sun",  "sun2",  "mountains1", "mountains_distant1", "water_test",    "sky",       "stars",
                           "clouds", "bird1", "ship",     "penguin-idle",       "penguin-idle2", "seal-idle", "animals_sleeping"};
    ASSERT_EQ(m.meshes.size(), std::size(names));
    for (std::size_t i = 0; i < m.meshes.size(); ++i) {
        EXPECT_EQ(m.meshes[i]->name, names[i]);
        EXPECT_EQ(m.meshes[i]->fileName, names[i]);
    }
    // The attribute layout is optional, and the bird mesh has none.
    EXPECT_FALSE(m.meshBird->attributes.has_value());
    EXPECT_EQ(m.meshShip->attributes, m.attribsPaletteFp16);
    // The clouds layout puts a 12-byte FLOAT3 vertex at offset 0 and U0 at offset 12, giving a
    // stride of 16 and leaving 4 bytes for the normalized bytes.
    EXPECT_EQ(m.meshClouds->attributes->toString(),
              "MeshAttributes(attributes=[MeshAttribute(type=VERTEX, format=FLOAT3, offset=0), "
              "MeshAttribute(type=U0, format=UBYTE_NORMALIZED, offset=12)], stride=16)");
    // Layouts compare by value against the shared layout members on Meshes.
    EXPECT_EQ(m.meshSeal->attributes, m.attribsAnimatedTextured);
    EXPECT_EQ(m.attribsAnimatedTextured.stride(), 4);
    EXPECT_EQ(m.attribsVertexOnlyFp16.stride(), 8);
}

// "ColorAnimatedTextureChunked" appears twice, at positions 6 and 8, as distinct objects;
// shaderAnimated is the later one. Every shader starts with id -1, unlike textures, which start at
// 0.
TEST(ArcticShaders, ListOrderWithTwoObjectsOfOneName) {
    const Shaders& s = Shaders::instance();
    const char* names[] = {"Diffuse", "Palette", "DiffuseZFog", "CausticsWater", "SkyDither", "Color",
                           "ColorAnimatedTextureChunked", "Cloud", "ColorAnimatedTextureChunked",
                           "DiffuseAnimatedTextureChunked"};
    ASSERT_EQ(s.shaders.size(), std::size(names));
    for (std::size_t i = 0; i < s.shaders.size(); ++i) {
        EXPECT_EQ(s.shaders[i]->name, names[i]);
        EXPECT_EQ(s.shaders[i]->id, -1);
    }
    EXPECT_NE(s.shaderColorAnimatedTextureChunked, s.shaderAnimated);
    EXPECT_EQ(s.shaders[6], s.shaderColorAnimatedTextureChunked);
    EXPECT_EQ(s.shaders[8], s.shaderAnimated);
}

// Camera is not registered by initializeTimers, so get throws EngineError. The inner catch checks
// the message and rethrows so that EXPECT_THROW still sees the exception type.
TEST(ArcticTimers, ThirteenRotatingTimersWithTheirPeriods) {
    engine::TimersMap timers;
    initializeTimers(timers);
    EXPECT_THROW(
        {
            try {
                timers.get(Timers::Camera);
            } catch (const engine::EngineError& e) {
                EXPECT_STREQ(e.what(), "Timer not found");
                throw;
            }
        },
        engine::EngineError);

    // Thirteen keys, each with a period in the same time unit that iterate takes.
    const std::pair<Timers, float> periods[] = {
        {Timers::Water, 720000.0f},        {Timers::WaterLarge, 60000.0f},  {Timers::CloudsRotation, 300000.0f},
        {Timers::CloudsAnimation, 15000.0f}, {Timers::BirdWings1, 1000.0f},  {Timers::BirdWings2, 900.0f},
        {Timers::BirdsFly, 75000.0f},      {Timers::Ships, 200000.0f},      {Timers::PenguinIdle, 5000.0f},
        {Timers::PenguinIdle2, 5000.0f},   {Timers::SealIdleAnim, 4000.0f}, {Timers::SealWalkAnim, 1900.0f},
        {Timers::SealWalkSpline, 114000.0f},
    };
    for (const auto& [key, period] : periods) {
        SCOPED_TRACE(std::string(engine::name(key)));
        // A fresh map per key keeps each timer's phase independent of the earlier loop iterations.
        engine::TimersMap one;
        initializeTimers(one);
        EXPECT_EQ(one.get(key), 0.0f);
        // A quarter period, then a full period more: a rotating timer wraps back to 0.25.
        one.iterate(static_cast<double>(period) / 4.0);
        EXPECT_FLOAT_EQ(one.get(key), 0.25f);
        // The test expects iterate to take an absolute time rather than a delta. For Water,
        // 720000: iterate(180000) gives 0.25, then iterate(900000) gives 900000 mod 720000 =
        // 180000, which is 0.25 again. The larger time loses float precision, hence EXPECT_NEAR.
        one.iterate(static_cast<double>(period) * 1.25);
        EXPECT_NEAR(one.get(key), 0.25f, 1e-6f);
    }
}

// Nine start/end pairs, each with a position and a rotation, all at speed multiplier 1; only the
// first start and the last end are spot-checked.
TEST(ArcticCameras, NinePairsOfEyeAndTarget) {
    const auto& cameras = Cameras::instance().CAMERAS;
    ASSERT_EQ(cameras.size(), 9u);
    for (const auto& pair : cameras) EXPECT_EQ(pair->speedMultiplier, 1.0f);
    EXPECT_EQ(cameras[0]->start.position, engine::Vec3(-20834.791f, 47426.33f, 2531.646f));
    EXPECT_EQ(cameras[0]->start.rotation, engine::Vec3(-25922.844f, 23601.791f, 886.872f));
    EXPECT_EQ(cameras[8]->end.position, engine::Vec3(1437.67f, 4945.704f, 571.601f));
    EXPECT_EQ(cameras[8]->end.rotation, engine::Vec3(6268.789f, -4323.603f, 886.872f));
}

// Counts use ASSERT because the indexed checks below, such as IDLE2[5] and SHIPS[2], would read
// out of range on shorter lists.
TEST(ArcticPlacements, AnimalsAndRoutes) {
    const Penguins& penguins = Penguins::instance();
    const Seals& seals = Seals::instance();
    ASSERT_EQ(penguins.IDLE.size(), 9u);
    ASSERT_EQ(penguins.IDLE2.size(), 6u);
    ASSERT_EQ(seals.IDLE.size(), 8u);
    ASSERT_EQ(seals.WALKING.size(), 3u);
    ASSERT_EQ(ShipsConfig::instance().SHIPS.size(), 3u);

    EXPECT_EQ(penguins.IDLE[0]->position, engine::Vec3(-10793.156f, 7192.894f, 37.26f));
    EXPECT_EQ(penguins.IDLE[0]->rotation, engine::Vec3(0.0f, 0.0f, -160.0f));
    EXPECT_EQ(penguins.IDLE[0]->scale, 0.88f);
    EXPECT_EQ(penguins.IDLE2[5]->position, engine::Vec3(-10070.444f, 7941.108f, 65.833f));
    EXPECT_EQ(seals.IDLE[3]->rotation.z(), 270.0f);
    EXPECT_EQ(seals.IDLE[3]->animTimerOffset, 0.66f);

    // Each path starts at its first control point and closes on itself.
    struct Route {
        const char* name;
        engine::Spline3D& spline;
        engine::Vec3 first;
    };
    // The routes cover seal walk paths 0 and 2 and all three ship paths; seal path 1 is checked
    // only for its scale.
    const Route routes[] = {
        {"seal 0", *seals.WALKING[0]->spline, {-8594.068f, -11242.372f, 204.81567f}},
        {"seal 2", *seals.WALKING[2]->spline, {-10500.13f, -9078.617f, 204.81567f}},
        {"ship 0", *ShipsConfig::instance().SHIPS[0]->spline, {24566.402f, -2645.747f, 0.0f}},
        {"ship 1", *ShipsConfig::instance().SHIPS[1]->spline, {5714.381f, 17442.656f, 0.0f}},
        {"ship 2", *ShipsConfig::instance().SHIPS[2]->spline, {-16359.059f, -28069.041f, 0.0f}},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        // Parameter 0 and parameter 1 must both land exactly on the first control point.
        EXPECT_EQ(r.spline.getCurrentPoint(0.0), r.first);
        EXPECT_EQ(r.spline.getCurrentPoint(1.0), r.first);
    }
    EXPECT_EQ(seals.WALKING[1]->scale, 22.0f);
    EXPECT_EQ(ShipsConfig::instance().SHIPS[1]->scale, 1.7f);
    // Ship 0 has 28 control points: a quarter of the loop lands on point 7.
    const engine::Vec3 quarter = ShipsConfig::instance().SHIPS[0]->spline->getCurrentPoint(0.25);
    // The tolerance of 0.01 allows for float error in interpolation at the quarter mark.
    EXPECT_NEAR(quarter.x(), -1738.169f, 0.01f);
    EXPECT_NEAR(quarter.y(), 141.75342f, 0.01f);
}

}  // namespace
}  // namespace arctic
