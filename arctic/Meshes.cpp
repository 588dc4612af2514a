/*
 * Defines the vertex layouts and the named meshes of the arctic scene once, inside a singleton.
 * Each layout lists attributes with their byte offsets and ends with the vertex stride. Each mesh
 * is created from an asset name and an optional layout. The meshes list then holds the same
 * pointers as the named members, in one fixed order.
 */
#include "arctic/Meshes.h"

namespace arctic {
namespace {

using engine::AttributeType;
using engine::MeshAttribute;
using engine::MeshAttributes;
using engine::VertexFormat;

// The layout is taken by value, so each mesh gets its own copy; bird1 is the one mesh created with
// no layout.
std::shared_ptr<engine::Mesh> mesh(const char* name, std::optional<MeshAttributes> layout) {
    return std::make_shared<engine::Mesh>(name, std::move(layout));
}

}  // namespace

const Meshes& Meshes::instance() {
    static const Meshes tables;
    return tables;
}

// Worked strides: palette is HALF3 (6 bytes) plus HALF at 6, giving 8; diffuse is FLOAT3 (12
// bytes) plus HALF2 at 12, giving 16; water is HALF3 plus HALF2 at 6, giving 12; vertex-only fp16
// uses 6 of 8 bytes. The animated layout has only UV0, with no position. Because members
// initialize in declaration order, each layout must be declared before the meshes that copy it.
Meshes::Meshes()
    : attribsPaletteFp16({MeshAttribute(AttributeType::VERTEX, VertexFormat::HALF3, 0),
                          MeshAttribute(AttributeType::U0, VertexFormat::HALF, 6)},
                         8),
      attribsDiffuseFp16({MeshAttribute(AttributeType::VERTEX, VertexFormat::FLOAT3, 0),
                          MeshAttribute(AttributeType::UV0, VertexFormat::HALF2, 12)},
                         16),
      attribsWaterFp16({MeshAttribute(AttributeType::VERTEX, VertexFormat::HALF3, 0),
                        MeshAttribute(AttributeType::UV0, VertexFormat::HALF2, 6)},
                       12),
      attribsVertexOnlyFp16({MeshAttribute(AttributeType::VERTEX, VertexFormat::HALF3, 0)}, 8),
      attribsVertexOnlyFp32({MeshAttribute(AttributeType::VERTEX, VertexFormat::FLOAT3, 0)}, 12),
      attribsClouds({MeshAttribute(AttributeType::VERTEX, VertexFormat::FLOAT3, 0),
                     MeshAttribute(AttributeType::U0, VertexFormat::UBYTE_NORMALIZED, 12)},
                    16),
      attribsAnimatedTextured({MeshAttribute(AttributeType::UV0, VertexFormat::HALF2, 0)}, 4),
      meshMountains1(mesh("mountains1", attribsPaletteFp16)),
      meshMountainsDistant(mesh("mountains_distant1", attribsPaletteFp16)),
      meshSun(mesh("sun", attribsDiffuseFp16)),
      meshSunLow(mesh("sun2", attribsDiffuseFp16)),
      meshWater(mesh("water_test", attribsWaterFp16)),
      meshSky(mesh("sky", attribsDiffuseFp16)),
      meshStars(mesh("stars", attribsVertexOnlyFp32)),
      meshClouds(mesh("clouds", attribsClouds)),
      meshBird(mesh("bird1", std::nullopt)),
      meshShip(mesh("ship", attribsPaletteFp16)),
      meshPenguinIdle(mesh("penguin-idle", attribsAnimatedTextured)),
      meshPenguinIdle2(mesh("penguin-idle2", attribsAnimatedTextured)),
      meshSeal(mesh("seal-idle", attribsAnimatedTextured)),
      meshAnimalsSleeping(mesh("animals_sleeping", attribsDiffuseFp16)),
      meshes{meshSun,  meshSunLow, meshMountains1,  meshMountainsDistant, meshWater, meshSky,  meshStars,
             meshClouds, meshBird, meshShip, meshPenguinIdle, meshPenguinIdle2, meshSeal, meshAnimalsSleeping} {}

}  // namespace arctic
