/*
 * Tests the vertex layout types: the VertexFormat and AttributeType enumerations, the
 * per-attribute records VertexAttribute and MeshAttribute, and the descriptors that hold a list of
 * those records plus a stride. Equality compares every field, and list order counts. hashCode
 * folds the fields with multiplier 31 in wrapping 32-bit arithmetic, using the text hash of each
 * entry's name, so the result is the same in every run. The helpers below rebuild those hashes and
 * the joined entry names so the tests can pin exact order, spelling and arithmetic.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/AttributeType.h"
#include "engine/MeshAttributes.h"
#include "engine/VertexAttributesDescriptor.h"
#include "engine/VertexFormat.h"

namespace engine {
namespace {

// The hash an entry contributes: the 31 x h hash of its name text.
std::uint32_t textHash(std::string_view text) {
    // Folds each byte as h = 31 h + byte, wrapping at 32 bits. For "UV0" that is (85 x 31 + 86) x
    // 31 + 48 = 84399.
    std::uint32_t h = 0;
    for (char c : text) h = 31u * h + static_cast<unsigned char>(c);
    return h;
}

template <typename E>
std::string joinedNames() {
    std::string text;
    // Joins the names with single spaces in declaration order; the empty check keeps a space off
    // the front.
    for (E e : entries<E>()) text += (text.empty() ? "" : " ") + std::string(name(e));
    return text;
}

TEST(VertexFormat, HasTheFiftyEntriesInTheirFixedOrderAndSpelling) {
    EXPECT_EQ(joinedNames<VertexFormat>(),
              "UBYTE UBYTE2 UBYTE3 UBYTE4 BYTE BYTE2 BYTE3 BYTE4 "
              "UBYTE_NORMALIZED UBYTE2_NORMALIZED UBYTE3_NORMALIZED UBYTE4_NORMALIZED "
              "BYTE_NORMALIZED BYTE2_NORMALIZED BYTE3_NORMALIZED BYTE4_NORMALIZED "
              "USHORT USHORT2 USHORT3 USHORT4 SHORT SHORT2 SHORT3 SHORT4 "
              "USHORT_NORMALIZED USHORT2_NORMALIZED USHORT3_NORMALIZED USHORT4_NORMALIZED "
              "SHORT_NORMALIZED SHORT2_NORMALIZED SHORT3_NORMALIZED SHORT4_NORMALIZED "
              "HALF HALF2 HALF3 HALF4 FLOAT FLOAT2 FLOAT3 FLOAT4 UINT UINT2 UINT3 UINT4 INT INT2 INT3 INT4 "
              "INT_1010102_NORMALIZED UINT_1010102_NORMALIZED");
    // Ordinals count from 0 along the listed order, so HALF2 is entry 33.
    EXPECT_EQ(ordinal(VertexFormat::HALF2), 33);
    EXPECT_EQ(ordinal(VertexFormat::UINT_1010102_NORMALIZED), 49);
    EXPECT_EQ(entryNamed<VertexFormat>("FLOAT3"), VertexFormat::FLOAT3);
}

TEST(AttributeType, HasTheSeventeenEntriesInOrder) {
    EXPECT_EQ(joinedNames<AttributeType>(),
              "VERTEX NORMAL COLOR UV0 UV1 UV2 AO CUSTOM0 CUSTOM1 CUSTOM2 CUSTOM3 U0 V0 U1 V1 U2 V2");
    EXPECT_EQ(ordinal(AttributeType::AO), 6);
}

TEST(VertexAttribute, EqualWhenAllFourFieldsAreEqual) {
    const VertexAttribute base(AttributeType::UV0, 1, VertexFormat::FLOAT2, 8);
    const VertexAttribute same(AttributeType::UV0, 1, VertexFormat::FLOAT2, 8);
    EXPECT_EQ(base, same);
    EXPECT_EQ(base.hashCode(), same.hashCode());
    const VertexAttribute changed[] = {
        {AttributeType::UV1, 1, VertexFormat::FLOAT2, 8},
        {AttributeType::UV0, 2, VertexFormat::FLOAT2, 8},
        {AttributeType::UV0, 1, VertexFormat::FLOAT3, 8},
        {AttributeType::UV0, 1, VertexFormat::FLOAT2, 12},
    };
    for (const auto& other : changed) EXPECT_NE(base, other) << other.toString();
    EXPECT_EQ(base.copy(AttributeType::AO, 3, VertexFormat::UBYTE, 20),
              VertexAttribute(AttributeType::AO, 3, VertexFormat::UBYTE, 20));
}

TEST(VertexAttribute, HashFoldsTheFieldsInDeclarationOrder) {
    const VertexAttribute a(AttributeType::UV0, 1, VertexFormat::FLOAT2, 8);
    // There is no seed of 1 here: the type name's hash is the starting value, and the index, the
    // format name's hash and the offset are folded in after it.
    const std::uint32_t expected = ((textHash("UV0") * 31u + 1u) * 31u + textHash("FLOAT2")) * 31u + 8u;
    EXPECT_EQ(a.hashCode(), static_cast<std::int32_t>(expected));
    const MeshAttribute m(AttributeType::VERTEX, VertexFormat::FLOAT3, 0);
    // MeshAttribute has no index, so only type, format and offset are folded; with offset 0 the
    // last step only multiplies.
    EXPECT_EQ(m.hashCode(), static_cast<std::int32_t>((textHash("VERTEX") * 31u + textHash("FLOAT3")) * 31u));
    // The same value in every run: an entry's hash does not depend on where the program is loaded.
    EXPECT_EQ(textHash("UV0"), 84399u);
}

TEST(VertexAttributesDescriptor, PrintsAndHashesItsList) {
    const VertexAttribute uv(AttributeType::UV0, 1, VertexFormat::FLOAT2, 8);
    EXPECT_EQ(uv.toString(), "VertexAttribute(type=UV0, index=1, format=FLOAT2, offset=8)");

    const VertexAttributesDescriptor empty({}, 0);
    EXPECT_EQ(empty.toString(), "VertexAttributesDescriptor(attributes=[], stride=0)");
    EXPECT_EQ(empty.hashCode(), 31);  // list hash 1, then 31 x 1 + stride 0

    const VertexAttribute pos(AttributeType::VERTEX, 0, VertexFormat::FLOAT3, 0);
    const VertexAttributesDescriptor two({pos, uv}, 20);
    EXPECT_EQ(two.toString(),
              "VertexAttributesDescriptor(attributes=[VertexAttribute(type=VERTEX, index=0, format=FLOAT3, offset=0), "
              "VertexAttribute(type=UV0, index=1, format=FLOAT2, offset=8)], stride=20)");
    // The list hash starts at 1 and folds each element as 31 h + element, so pos enters as 31 +
    // hash(pos).
    const std::uint32_t list = (31u + static_cast<std::uint32_t>(pos.hashCode())) * 31u +
                               static_cast<std::uint32_t>(uv.hashCode());
    // The stride is folded in last.
    EXPECT_EQ(two.hashCode(), static_cast<std::int32_t>(list * 31u + 20u));

    EXPECT_EQ(two, VertexAttributesDescriptor({pos, uv}, 20));
    EXPECT_NE(two, VertexAttributesDescriptor({uv, pos}, 20));  // order matters
    EXPECT_NE(two, VertexAttributesDescriptor({pos, uv}, 24));
    EXPECT_NE(two, VertexAttributesDescriptor({pos}, 20));
    EXPECT_EQ(two.copy({pos}, 12), VertexAttributesDescriptor({pos}, 12));
}

TEST(MeshAttributes, PrintsHashesAndCompares) {
    const MeshAttribute pos(AttributeType::VERTEX, VertexFormat::FLOAT3, 0);
    const MeshAttribute ao(AttributeType::AO, VertexFormat::UBYTE_NORMALIZED, 12);
    EXPECT_EQ(ao.toString(), "MeshAttribute(type=AO, format=UBYTE_NORMALIZED, offset=12)");
    const MeshAttributes layout({pos, ao}, 16);
    EXPECT_EQ(layout.toString(),
              "MeshAttributes(attributes=[MeshAttribute(type=VERTEX, format=FLOAT3, offset=0), "
              "MeshAttribute(type=AO, format=UBYTE_NORMALIZED, offset=12)], stride=16)");
    // An empty list gives 31 x 1 + 5 = 36.
    EXPECT_EQ(MeshAttributes({}, 5).hashCode(), 36);
    EXPECT_EQ(layout, MeshAttributes({pos, ao}, 16));
    EXPECT_EQ(layout.hashCode(), MeshAttributes({pos, ao}, 16).hashCode());
    // Changing a single offset from 12 to 13 makes the layouts unequal.
    EXPECT_NE(layout, MeshAttributes({pos, ao.copy(AttributeType::AO, VertexFormat::UBYTE_NORMALIZED, 13)}, 16));
}

}  // namespace
}  // namespace engine
