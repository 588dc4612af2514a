/*
 * Declares the scene's vertex layouts and nine meshes. Each mesh is made once from a name and one
 * of the layouts and is then gathered in `meshes` in load order. Several meshes share one layout
 * object: red-lamps, islands and water all use attribsColorFp16, and buildings-distant and
 * neon-signs both use attribsDiffuseFp16.
 */
#include "veltora/Meshes.h"

namespace veltora {

using engine::AttributeType;
using engine::Mesh;
using engine::MeshAttribute;
using engine::MeshAttributes;
using engine::VertexFormat;

// Members are initialised in declaration order, and the header declares the layouts before the
// meshes, so each layout exists by the time a mesh is made from it; moving a mesh field above the
// layouts would hand it an unconstructed layout. Each layout lists its attributes with byte
// offsets, followed by the stride: the building layout puts a half3 position at 0, a half2 UV at 6
// and a half3 normal at 10, which ends at 16, its stride.
Meshes::Meshes()
    : attribsSky({MeshAttribute(AttributeType::VERTEX, VertexFormat::HALF3, 0),
                  MeshAttribute(AttributeType::UV0, VertexFormat::HALF2, 6)},
                 12),
      attribsColorFp16({MeshAttribute(AttributeType::VERTEX, VertexFormat::HALF3, 0)}, 8),
      attribsColorFp32({MeshAttribute(AttributeType::VERTEX, VertexFormat::FLOAT3, 0)}, 12),
      attribsBuilding({MeshAttribute(AttributeType::VERTEX, VertexFormat::HALF3, 0),
                       MeshAttribute(AttributeType::UV0, VertexFormat::HALF2, 6),
                       MeshAttribute(AttributeType::NORMAL, VertexFormat::HALF3, 10)},
                      16),
      attribsDiffuseFp16({MeshAttribute(AttributeType::VERTEX, VertexFormat::HALF3, 0),
                          MeshAttribute(AttributeType::UV0, VertexFormat::UBYTE2_NORMALIZED, 6)},
                         8),
      attribsSprites({MeshAttribute(AttributeType::VERTEX, VertexFormat::FLOAT3, 0)}, 12),
      meshSky(std::make_shared<Mesh>("sky", attribsSky)),
      meshStars(std::make_shared<Mesh>("stars", attribsColorFp32)),
      meshBuilding(std::make_shared<Mesh>("building-1", attribsBuilding)),
      meshBuildingsDistant(std::make_shared<Mesh>("buildings-distant", attribsDiffuseFp16)),
      meshRed(std::make_shared<Mesh>("red-lamps", attribsColorFp16)),
      meshIslands1(std::make_shared<Mesh>("islands", attribsColorFp16)),
      meshWater(std::make_shared<Mesh>("water", attribsColorFp16)),
      meshNeon(std::make_shared<Mesh>("neon-signs", attribsDiffuseFp16)),
      meshRedSprites(std::make_shared<Mesh>("red-lights", attribsSprites)),
      meshes({
          meshSky, meshStars, meshBuilding, meshBuildingsDistant, meshRed, meshIslands1, meshWater, meshNeon,
          meshRedSprites}) {}

// Built on the first call and shared by every caller for the rest of the process.
const Meshes& Meshes::get() {
    static const Meshes instance;
    return instance;
}

}  // namespace veltora
