// The shown scene's resource tables and timer keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/Errors.h"
#include "engine/timers/TimersMap.h"
#include "veltora/Cameras.h"
#include "veltora/Meshes.h"
#include "veltora/Shaders.h"
#include "veltora/Textures.h"
#include "veltora/Timers.h"

namespace veltora {
namespace {

using namespace engine;

TEST(VeltoraTables, MeshesInLoadOrderWithTheirDeclaredLayouts) {
    const Meshes& m = Meshes::get();
    struct Case {
        std::string name;
        const MeshAttributes* layout;
    };
    const std::vector<Case> cases{
        {"sky", &m.attribsSky},          {"stars", &m.attribsColorFp32},
        {"building-1", &m.attribsBuilding}, {"buildings-distant", &m.attribsDiffuseFp16},
        {"red-lamps", &m.attribsColorFp16}, {"islands", &m.attribsColorFp16},
        {"water", &m.attribsColorFp16},   {"neon-signs", &m.attribsDiffuseFp16},
        {"red-lights", &m.attribsSprites},
    };
    ASSERT_EQ(m.meshes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& mesh = m.meshes[i];
        EXPECT_EQ(mesh->name, cases[i].name);
        EXPECT_EQ(mesh->fileName, cases[i].name);
        EXPECT_EQ(mesh->id, 0);
        EXPECT_FALSE(mesh->loaded);
        ASSERT_TRUE(mesh->attributes.has_value());
        EXPECT_EQ(*mesh->attributes, *cases[i].layout);
    }
    const std::vector<std::shared_ptr<Mesh>> fields{m.meshSky,    m.meshStars,    m.meshBuilding,
                                                    m.meshBuildingsDistant, m.meshRed, m.meshIslands1,
                                                    m.meshWater,  m.meshNeon,     m.meshRedSprites};
    EXPECT_EQ(m.meshes, fields);
}

TEST(VeltoraTables, MeshLayoutsHoldTheTableValues) {
    const Meshes& m = Meshes::get();
    EXPECT_EQ(m.attribsSky.toString(),
              "MeshAttributes(attributes=[MeshAttribute(type=VERTEX, format=HALF3, offset=0), "
              "MeshAttribute(type=UV0, format=HALF2, offset=6)], stride=12)");
    EXPECT_EQ(m.attribsBuilding.toString(),
              "MeshAttributes(attributes=[MeshAttribute(type=VERTEX, format=HALF3, offset=0), "
              "MeshAttribute(type=UV0, format=HALF2, offset=6), MeshAttribute(type=NORMAL, format=HALF3, "
              "offset=10)], stride=16)");
    EXPECT_EQ(m.attribsDiffuseFp16.toString(),
              "MeshAttributes(attributes=[MeshAttribute(type=VERTEX, format=HALF3, offset=0), "
              "MeshAttribute(type=UV0, format=UBYTE2_NORMALIZED, offset=6)], stride=8)");
    EXPECT_EQ(m.attribsColorFp16.toString(),
              "MeshAttributes(attributes=[MeshAttribute(type=VERTEX, format=HALF3, offset=0)], stride=8)");
    // Two layouts equal in value; each is its own field.
    EXPECT_EQ(m.attribsColorFp32, m.attribsSprites);
    EXPECT_NE(&m.attribsColorFp32, &m.attribsSprites);
    EXPECT_EQ(m.attribsSprites.stride(), 12);
}

TEST(VeltoraTables, ShadersInLoadOrderBeforeLoading) {
    const Shaders& s = Shaders::get();
    const std::vector<std::string> names{"Diffuse",    "SkyDither", "Color",               "Building",
                                         "DiffuseFog", "ColorFog",  "PointSpritesColored", "PointSpriteColored"};
    ASSERT_EQ(s.shaders.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(s.shaders[i]->name, names[i]);
        EXPECT_EQ(s.shaders[i]->id, -1);
    }
    EXPECT_EQ(s.shaders[6], s.shaderPointSpritesColored);
    EXPECT_EQ(s.shaders[7], s.shaderPointSpriteColored);
}

TEST(VeltoraTables, TexturesAreAstcWithTheirSamplingSettings) {
    const Textures& t = Textures::get();
    struct Case {
        std::shared_ptr<Texture> field;
        std::string fileName;
        TextureType type;
        TextureFiltering filter;
        TextureWrapping wrapping;
        std::int32_t mipmaps;
    };
    using F = TextureFiltering;
    using W = TextureWrapping;
    const auto TEX_2D = TextureType::TEX_2D;
    const std::vector<Case> cases{
        {t.texSky, "sky-night", TEX_2D, F::LINEAR, W::CLAMP_TO_EDGE, 0},
        {t.texNoise, "blue-noise-16", TEX_2D, F::NEAREST, W::REPEAT, 0},
        {t.texBuildingsDiffuse, "diffuse2", TEX_2D, F::LINEAR_MIPMAP_LINEAR, W::REPEAT, 11},
        {t.texBuildingsEmission, "emission2", TEX_2D, F::LINEAR_MIPMAP_LINEAR, W::REPEAT, 11},
        {t.texBuildingsCubemap, "cubemaps/1/sky", TextureType::CUBEMAP, F::LINEAR, W::REPEAT, 0},
        {t.texBuildingsDistant, "distant", TEX_2D, F::LINEAR_MIPMAP_LINEAR, W::REPEAT, 8},
        {t.texNeon, "neon", TEX_2D, F::LINEAR_MIPMAP_LINEAR, W::REPEAT, 9},
        {t.texFlare, "flare", TEX_2D, F::LINEAR_MIPMAP_LINEAR, W::REPEAT, 3},
        {t.texDust, "dust", TEX_2D, F::NEAREST, W::REPEAT, 0},
        {t.texNeon2, "neon2", TEX_2D, F::LINEAR_MIPMAP_LINEAR, W::REPEAT, 5},
    };
    ASSERT_EQ(t.textures.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.fileName);
        const auto& tex = t.textures[i];
        EXPECT_EQ(tex, c.field);
        EXPECT_EQ(tex->fileName, c.fileName);
        EXPECT_EQ(tex->name, c.fileName);
        EXPECT_EQ(tex->type, c.type);
        EXPECT_EQ(tex->minFilter, c.filter);
        EXPECT_EQ(tex->magFilter, c.filter);
        EXPECT_EQ(tex->wrapping, c.wrapping);
        EXPECT_EQ(tex->mipmaps, c.mipmaps);
        EXPECT_EQ(tex->format, TextureFormat::ASTC);
        EXPECT_EQ(tex->width, 0);
        EXPECT_EQ(tex->height, 0);
        EXPECT_EQ(tex->anisotropy, 0);
        EXPECT_EQ(tex->id, 0);
        EXPECT_FALSE(tex->loaded);
    }
}

TEST(VeltoraTables, CamerasHoldFivePairsOfOwnPoses) {
    const auto& cameras = Cameras::get().CAMERAS;
    ASSERT_EQ(cameras.size(), 5u);
    for (const auto& pair : cameras) EXPECT_EQ(pair->speedMultiplier, 1.0f);
    EXPECT_EQ(cameras[0]->start, CameraPosition(Vec3(182.522f, 451.945f, 100.426994f),
                                                Vec3(95.628395f, -240.9175f, 179.154f)));
    EXPECT_EQ(cameras[0]->end, CameraPosition(Vec3(-343.592f, 309.3397f, 121.102f),
                                              Vec3(-48.3742f, -284.307f, 183.019f)));
    EXPECT_EQ(cameras[1]->end.rotation, Vec3(-218.45789f, 183.19339f, 193.65689f));
    EXPECT_EQ(cameras[2]->start.position, Vec3(-17.8381f, -512.5913f, 60.937397f));
    EXPECT_EQ(cameras[3]->end.position, Vec3(-536.29553f, -347.5239f, 66.9248f));
    // Pair 4 looks at the same x and y from both ends, at other heights.
    const auto& last = *cameras[4];
    EXPECT_EQ(last.start.rotation, Vec3(195.42691f, -167.5669f, 264.4845f));
    EXPECT_EQ(last.end.rotation, Vec3(195.42691f, -167.5669f, 220.6635f));
    // Equal values in two tables are still two vectors: the target heights 179.154 of pairs 0 and 2.
    EXPECT_EQ(cameras[0]->start.rotation.z(), cameras[2]->start.rotation.z());
    EXPECT_NE(&cameras[0]->start.rotation, &cameras[2]->start.rotation);
}

TEST(VeltoraTables, TablesAreMadeOncePerProcess) {
    EXPECT_EQ(&Meshes::get(), &Meshes::get());
    EXPECT_EQ(&Shaders::get(), &Shaders::get());
    EXPECT_EQ(&Textures::get(), &Textures::get());
    EXPECT_EQ(&Cameras::get(), &Cameras::get());
}

TEST(VeltoraTimers, KeysAndRegistration) {
    EXPECT_EQ(name(Timers::Planes1), "Planes1");
    EXPECT_EQ(name(Timers::Planes2), "Planes2");
    EXPECT_EQ(ordinal(Timers::Planes2), 1);
    EXPECT_EQ(entries<Timers>().size(), 2u);

    TimersMap bare;
    EXPECT_THROW(
        {
            try {
                bare.get(Timers::Planes1);
            } catch (const EngineError& e) {
                EXPECT_STREQ(e.what(), "Timer not found");
                throw;
            }
        },
        EngineError);
    EXPECT_THROW(bare.get(Timers::Planes2), EngineError);

    TimersMap timers;
    initializeTimers(timers);
    EXPECT_EQ(timers.get(Timers::Planes1), 0.0f);
    EXPECT_EQ(timers.get(Timers::Planes2), 0.0f);
    // 80 s and 70 s periods, both wrapping at 1.
    timers.iterate(40000.0);
    EXPECT_EQ(timers.get(Timers::Planes1), 0.5f);
    timers.iterate(105000.0);
    EXPECT_FLOAT_EQ(timers.get(Timers::Planes1), 0.3125f);
    EXPECT_FLOAT_EQ(timers.get(Timers::Planes2), 0.5f);
}

}  // namespace
}  // namespace veltora
