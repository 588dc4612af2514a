/*
 * Checks the tables that turn engine enum names into Metal values. Every engine entry must map,
 * and a name with no entry stops the process with exit code 70 and a message naming the table and
 * the name. Some tables fall back instead of stopping. Expected arrays are indexed by
 * engine::ordinal, so they follow the engine's declaration order, not Metal's.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Veltora_3D/renderer/NameTables.h"
#include "engine/Blending.h"
#include "engine/CullFace.h"
#include "engine/Texture.h"
#include "engine/VertexFormat.h"

namespace {

// Casts an enum to its underlying number so results can be compared with the raw Metal values in
// the expected arrays.
template <typename T>
std::uint32_t value(T v) {
    return static_cast<std::uint32_t>(v);
}

TEST(NameTablesTest, BlendFactorsAndOperationsCoverEveryEngineEntry) {
    // Positions 4 to 7 and 10 to 14 are where the engine's order departs from Metal's, so mapping
    // by position alone would not pass.
    const std::uint32_t expected[] = {0, 1, 2, 3, 6, 7, 4, 5, 8, 9, 11, 12, 13, 14, 10};  // engine order
    ASSERT_EQ(app::blendFactors().size(), 15u);
    for (auto f : engine::entries<engine::BlendingFactor>())
        EXPECT_EQ(value(app::blendFactorNamed(engine::name(f))), expected[engine::ordinal(f)]) << engine::name(f);
    for (auto e : engine::entries<engine::BlendingEquation>())
        EXPECT_EQ(value(app::blendOperationNamed(engine::name(e))), static_cast<std::uint32_t>(engine::ordinal(e)));
}

TEST(NameTablesTest, NamesWithoutAnEntryStop) {
    struct Case {
        std::function<void()> lookup;
        const char* message;
    } cases[] = {
        {[] { app::blendFactorNamed("SRC1_COLOR"); }, "Fatal error: Blend factor has no entry: SRC1_COLOR"},
        {[] { app::blendOperationNamed("MIN"); }, "Fatal error: Blend operation has no entry: MIN"},
        {[] { app::vertexFormatNamed("HALF_NORMALIZED"); }, "Fatal error: Vertex format has no entry: HALF_NORMALIZED"},
    };
    // EXPECT_EXIT runs each lookup in a child process and matches the message as a regular
    // expression against its stderr.
    for (const auto& c : cases) EXPECT_EXIT(c.lookup(), ::testing::ExitedWithCode(70), c.message);
    EXPECT_EQ(app::blendOperations().size(), 3u);
    EXPECT_EQ(app::cullModes().size(), 3u);
    EXPECT_EQ(app::samplerFilters().size(), 6u);
    EXPECT_EQ(app::samplerAddressModes().size(), 3u);
}

TEST(NameTablesTest, CullModesLackFrontAndBack) {
    EXPECT_EQ(app::cullModeNamed("DISABLED"), mtl::CullMode::None);
    EXPECT_EQ(app::cullModeNamed("BACK"), mtl::CullMode::Back);
    EXPECT_EQ(app::cullModeNamed("FRONT"), mtl::CullMode::Front);
    // FRONT_AND_BACK has no Metal cull mode, so the table leaves it out, and asking for it by the
    // engine's own name exits like any unknown name.
    EXPECT_FALSE(app::cullModes().contains("FRONT_AND_BACK"));
    EXPECT_EXIT(app::cullModeNamed(engine::name(engine::CullFace::FRONT_AND_BACK)), ::testing::ExitedWithCode(70),
                "Fatal error: Cull mode has no entry: FRONT_AND_BACK");
}

TEST(NameTablesTest, FiltersTakeTheFirstWordAndWrapFallsBackToClamp) {
    using S = mtl::SamplerMinMagFilter;
    // Each filtering name maps by its first word, so the MIPMAP variants take the NEAREST or
    // LINEAR min/mag filter.
    const S expected[] = {S::Nearest, S::Linear, S::Nearest, S::Linear, S::Nearest, S::Linear};
    for (auto f : engine::entries<engine::TextureFiltering>())
        EXPECT_EQ(app::samplerFilterNamed(engine::name(f)), expected[engine::ordinal(f)]) << engine::name(f);
    EXPECT_EQ(app::addressModeNamed("REPEAT"), mtl::SamplerAddressMode::Repeat);
    EXPECT_EQ(app::addressModeNamed("MIRRORED_REPEAT"), mtl::SamplerAddressMode::MirrorRepeat);
    EXPECT_EQ(app::addressModeNamed("CLAMP_TO_EDGE"), mtl::SamplerAddressMode::ClampToEdge);
    // An unknown wrapping name falls back to ClampToEdge instead of exiting, unlike the filter
    // table.
    EXPECT_EQ(app::addressModeNamed("WRAP_SOMEHOW"), mtl::SamplerAddressMode::ClampToEdge);
    // The pattern leaves out the Fatal error prefix and still matches, because the regular
    // expression may match any part of stderr.
    EXPECT_EXIT(app::samplerFilterNamed("CUBIC"), ::testing::ExitedWithCode(70), "Sampler filter has no entry: CUBIC");
}

TEST(NameTablesTest, PrimitiveTypesByPositionFallBackToTriangles) {
    EXPECT_EQ(app::primitiveTypeAt(0), mtl::PrimitiveType::Triangle);
    EXPECT_EQ(app::primitiveTypeAt(1), mtl::PrimitiveType::TriangleStrip);
    EXPECT_EQ(app::primitiveTypeAt(2), mtl::PrimitiveType::Point);
    EXPECT_EQ(app::primitiveTypeAt(3), mtl::PrimitiveType::Triangle);
    // Positions past the table and negative ones both fall back to Triangle.
    EXPECT_EQ(app::primitiveTypeAt(-1), mtl::PrimitiveType::Triangle);
}

TEST(NameTablesTest, VertexFormatsMapEveryEngineNameToTheSameMeaning) {
    // Metal values in the engine's declaration order.
    const std::uint32_t expected[50] = {45, 1,  2,  3,  46, 4,  5,  6,  47, 7,  8,  9,  48, 10, 11, 12, 49,
                                        13, 14, 15, 50, 16, 17, 18, 51, 19, 20, 21, 52, 22, 23, 24, 53, 25,
                                        26, 27, 28, 29, 30, 31, 36, 37, 38, 39, 32, 33, 34, 35, 40, 41};
    ASSERT_EQ(app::vertexFormats().size(), 50u);
    for (auto f : engine::entries<engine::VertexFormat>())
        EXPECT_EQ(value(app::vertexFormatNamed(engine::name(f))), expected[engine::ordinal(f)]) << engine::name(f);
}

}  // namespace
