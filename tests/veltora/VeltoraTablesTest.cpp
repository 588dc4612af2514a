// The shown scene's resource tables and timer keys.
#include <gtest/gtest.h>

#include <iterator>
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

// Each mesh's name doubles as its file name, and before any loading its id is 0 and loaded is
// false. The index order of meshes is checked against the named fields at the end, so reordering
// either the table or the fields breaks this test.
TEST(VeltoraTables, MeshesInLoadOrderWithTheirDeclaredLayouts) {
    const Meshes& m = Meshes::get();
    struct Case {
        std::string name;
        const MeshAttributes* layout;
    };
    // The layout column names the shared MeshAttributes field that each mesh must equal by value;
    // red-lamps, islands and water all share attribsColorFp16.
    const std::vector<Case> cases{
        {"sky", &m.attribsSky},          {"stars", &m.attribsColorFp32},
        {"building-1", &m.attribsBuilding}, {"buildings-distant", &m.attribsDiffuseFp16},
        {"red-lamps", &m.attribsColorFp16}, {"islands", &m.attribsColorFp16},
        {"water", &m.attribsColorFp16},   {"neon-signs", &m.attribsDiffuseFp16},
        {"red-lights", &m.attribsSprites},
    };
    // ASSERT rather than EXPECT: the loop indexes m.meshes by the case count, so a shorter table
    // must end the test here.
    ASSERT_EQ(m.meshes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& mesh = m.meshes[i];
        EXPECT_EQ(mesh->name, cases[i].name);
        EXPECT_EQ(mesh->fileName, cases[i].name);
        EXPECT_EQ(mesh->id, 0);
        EXPECT_FALSE(mesh->loaded);
        // Dereferencing an empty optional is undefined, so an ASSERT failure here ends the test
        // before the dereference below.
        ASSERT_TRUE(mesh->attributes.has_value());
        EXPECT_EQ(*mesh->attributes, *cases[i].layout);
    }
    const std::vector<std::shared_ptr<Mesh>> fields{m.meshSky,    m.meshStars,    m.meshBuilding,
                                                    m.meshBuildingsDistant, m.meshRed, m.meshIslands1,
                                                    m.meshWater,  m.meshNeon,     m.meshRedSprites};
    // shared_ptr equality compares the pointers, so this checks that each named field is the very
    // object at that index, not a copy with equal contents.
    EXPECT_EQ(m.meshes, fields);
}

TEST(VeltoraTables, MeshLayoutsHoldTheTableValues) {
    const Meshes& m = Meshes::get();
    // The lambdas rebuild the text that toString() is expected to print, so one comparison checks
    // every type, format, offset and stride. The offsets follow from the sizes: HALF3 takes 6
    // bytes, so UV0 starts at 6, and in attribsBuilding a 4-byte HALF2 puts NORMAL at 10, whose 6
    // bytes end at the stride of 16.
    const auto attribute = [](const char* type, const char* format, int offset) {
        return "MeshAttribute(type=" + std::string(type) + ", format=" + format + ", offset=" + std::to_string(offset) +
               ")";
    };
    const auto layout = [](const std::string& attributes, int stride) {
        return "MeshAttributes(attributes=[" + attributes + "], stride=" + std::to_string(stride) + ")";
    };
    const std::string half3 = attribute("VERTEX", "HALF3", 0);
    const std::string float3 = attribute("VERTEX", "FLOAT3", 0);
    struct Case {
        const char* field;
        const MeshAttributes& layout;
        std::string printed;
    };
    const Case cases[]{
        {"attribsSky", m.attribsSky, layout(half3 + ", " + attribute("UV0", "HALF2", 6), 12)},
        {"attribsColorFp16", m.attribsColorFp16, layout(half3, 8)},
        {"attribsColorFp32", m.attribsColorFp32, layout(float3, 12)},
        {"attribsBuilding", m.attribsBuilding,
         layout(half3 + ", " + attribute("UV0", "HALF2", 6) + ", " + attribute("NORMAL", "HALF3", 10), 16)},
        // Unsigned here; the distant buildings' draw state reads these bytes as signed.
        {"attribsDiffuseFp16", m.attribsDiffuseFp16, layout(half3 + ", " + attribute("UV0", "UBYTE2_NORMALIZED", 6), 8)},
        {"attribsSprites", m.attribsSprites, layout(float3, 12)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.layout.toString(), c.printed) << c.field;
    // Two layouts equal in value; each is its own field.
    EXPECT_EQ(m.attribsColorFp32, m.attribsSprites);
    EXPECT_NE(&m.attribsColorFp32, &m.attribsSprites);
}

TEST(VeltoraTables, ShadersInLoadOrderBeforeLoading) {
    const Shaders& s = Shaders::get();
    const std::vector<std::string> names{"Diffuse",    "SkyDither", "Color",               "Building",
                                         "DiffuseFog", "ColorFog",  "PointSpritesColored", "PointSpriteColored"};
    // A shader that is not yet loaded has id -1, where meshes and textures start at 0.
    ASSERT_EQ(s.shaders.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(s.shaders[i]->name, names[i]);
        EXPECT_EQ(s.shaders[i]->id, -1);
    }
    // These two names differ by one letter; checking each index against its field catches the two
    // fields being swapped.
    EXPECT_EQ(s.shaders[6], s.shaderPointSpritesColored);
    EXPECT_EQ(s.shaders[7], s.shaderPointSpriteColored);
}

// Every texture is named after its file, uses one filter for both minification and magnification,
// and starts with size, anisotropy and id at 0 and loaded false. Only the LINEAR_MIPMAP_LINEAR
// entries have a nonzero mip count.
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
        // Pointer equality again: the field and the table slot must be the same Texture object.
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

// The start and end eyes here are the same numbers as the segments in bundlegen's cameraEyePaths,
// which keeps lots clear of these flights; a change to one table has to be made in the other as
// well.
TEST(VeltoraTables, CamerasHoldFivePairsOfOwnPoses) {
    struct Case {
        Vec3 startEye, startTarget, endEye, endTarget;
    };
    // Every float of the table, compared by its bits: one wrong digit moves a flight.
    const Case cases[]{
        {Vec3(182.522f, 451.945f, 100.426994f), Vec3(95.628395f, -240.9175f, 179.154f),
         Vec3(-343.592f, 309.3397f, 121.102f), Vec3(-48.3742f, -284.307f, 183.019f)},
        {Vec3(466.2929f, -304.8695f, 30.390701f), Vec3(-343.613f, 27.9626f, 220.6635f),
         Vec3(563.2295f, 19.3432f, 24.534698f), Vec3(-218.45789f, 183.19339f, 193.65689f)},
        {Vec3(-17.8381f, -512.5913f, 60.937397f), Vec3(-276.7568f, 195.7981f, 179.154f),
         Vec3(502.0434f, -225.924f, 73.5525f), Vec3(-59.8787f, 269.7749f, 205.40071f)},
        {Vec3(-620.36957f, -208.8635f, 52.049202f), Vec3(216.4319f, -70.2999f, 243.01979f),
         Vec3(-536.29553f, -347.5239f, 66.9248f), Vec3(245.4221f, 141.5389f, 220.25499f)},
        {Vec3(-405.834f, 809.1909f, 140.3126f), Vec3(195.42691f, -167.5669f, 264.4845f),
         Vec3(-586.92596f, -130.8418f, 24.389801f), Vec3(195.42691f, -167.5669f, 220.6635f)},
    };
    const auto& cameras = Cameras::get().CAMERAS;
    ASSERT_EQ(cameras.size(), std::size(cases));
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        SCOPED_TRACE("pair " + std::to_string(i));
        const auto& pair = *cameras[i];
        // Every pair runs at the unscaled speed.
        EXPECT_EQ(pair.speedMultiplier, 1.0f);
        // CameraPosition takes the eye, then the target; the checks below read the target back
        // through rotation.
        EXPECT_EQ(pair.start, CameraPosition(cases[i].startEye, cases[i].startTarget));
        EXPECT_EQ(pair.end, CameraPosition(cases[i].endEye, cases[i].endTarget));
    }
    // Pair 4 looks at the same x and y from both ends, at other heights.
    EXPECT_EQ(cameras[4]->start.rotation.x(), cameras[4]->end.rotation.x());
    EXPECT_EQ(cameras[4]->start.rotation.y(), cameras[4]->end.rotation.y());
    EXPECT_NE(cameras[4]->start.rotation.z(), cameras[4]->end.rotation.z());
    // Equal values in two tables are still two vectors: the target heights 179.154 of pairs 0 and 2.
    EXPECT_EQ(cameras[0]->start.rotation.z(), cameras[2]->start.rotation.z());
    EXPECT_NE(&cameras[0]->start.rotation, &cameras[2]->start.rotation);
}

// get() returns the same object on every call, so the tables above are built once and shared by
// every test in the process; a test that changed them would affect the others.
TEST(VeltoraTables, TablesAreMadeOncePerProcess) {
    EXPECT_EQ(&Meshes::get(), &Meshes::get());
    EXPECT_EQ(&Shaders::get(), &Shaders::get());
    EXPECT_EQ(&Textures::get(), &Textures::get());
    EXPECT_EQ(&Cameras::get(), &Cameras::get());
}

TEST(VeltoraTimers, KeysAndRegistration) {
    // name() gives the enumerator's spelling and ordinal() its zero-based position; entries lists
    // both keys.
    EXPECT_EQ(name(Timers::Planes1), "Planes1");
    EXPECT_EQ(name(Timers::Planes2), "Planes2");
    EXPECT_EQ(ordinal(Timers::Planes2), 1);
    EXPECT_EQ(entries<Timers>().size(), 2u);

    // A map that has not been through initializeTimers has no keys, so get throws EngineError for
    // either one.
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

    // initializeTimers registers both keys, each of which starts at 0.
    TimersMap timers;
    initializeTimers(timers);
    EXPECT_EQ(timers.get(Timers::Planes1), 0.0f);
    EXPECT_EQ(timers.get(Timers::Planes2), 0.0f);
    // 80 s and 70 s periods, both wrapping at 1.
    timers.iterate(40000.0);
    EXPECT_EQ(timers.get(Timers::Planes1), 0.5f);
    // The argument reads as a running clock in milliseconds rather than a step. At 40000, Planes1
    // is 40/80 = 0.5. At 105000 it is 105/80 = 1.3125, which wraps to 0.3125, and Planes2 is
    // 105/70 = 1.5, which wraps to 0.5. Taken as steps, the two calls would sum to 145 s and give
    // 0.8125. The values after wrapping are compared within a few ulps.
    timers.iterate(105000.0);
    EXPECT_FLOAT_EQ(timers.get(Timers::Planes1), 0.3125f);
    EXPECT_FLOAT_EQ(timers.get(Timers::Planes2), 0.5f);
}

}  // namespace
}  // namespace veltora
