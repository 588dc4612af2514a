/*
 * Tests the initial fields of mesh, texture and shader descriptions, and that these are handled as
 * shared objects. A named Mesh copies its name into fileName once, after which the two can
 * diverge. The Texture defaults are pinned, and a Shader starts with id -1 while Mesh and Texture
 * start at 0. Resources are held through shared pointers, so an id set through one holder is seen
 * by all, and two equal descriptions stay separate.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/Mesh.h"
#include "engine/Shader.h"
#include "engine/Texture.h"

namespace engine {
namespace {

TEST(Mesh, NamedMeshUsesItsNameAsFileName) {
    const MeshAttributes layout({MeshAttribute(AttributeType::VERTEX, VertexFormat::FLOAT3, 0)}, 12);
    Mesh mesh("terrain", layout);
    EXPECT_EQ(mesh.name, "terrain");
    EXPECT_EQ(mesh.fileName, "terrain");
    EXPECT_EQ(mesh.attributes, layout);
    EXPECT_EQ(mesh.id, 0);
    EXPECT_FALSE(mesh.loaded);
    // fileName is its own string, so redirecting the file leaves the name unchanged.
    mesh.fileName = "models/terrain-lod0";
    EXPECT_EQ(mesh.name, "terrain");

    const Mesh blank;
    EXPECT_TRUE(blank.name.empty());
    EXPECT_TRUE(blank.fileName.empty());
    // A default mesh has no layout.
    EXPECT_FALSE(blank.attributes.has_value());
}

TEST(Texture, StartsWithTheDocumentedDefaults) {
    const Texture t;
    EXPECT_EQ(t.type, TextureType::TEX_2D);
    EXPECT_EQ(t.id, 0);
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.height, 0);
    EXPECT_EQ(t.minFilter, TextureFiltering::LINEAR);
    EXPECT_EQ(t.magFilter, TextureFiltering::LINEAR);
    EXPECT_EQ(t.wrapping, TextureWrapping::REPEAT);
    EXPECT_EQ(t.mipmaps, 0);
    EXPECT_EQ(t.format, TextureFormat::RGBA8);
    EXPECT_EQ(t.anisotropy, 0);
    EXPECT_FALSE(t.loaded);
}

TEST(Shader, StartsUnloadedWithIdMinusOne) {
    const Shader s("Diffuse");
    EXPECT_EQ(s.name, "Diffuse");
    EXPECT_EQ(s.id, -1);
}

TEST(Resources, DescriptionsWithEqualFieldsAreDistinctResources) {
    auto a = std::make_shared<Texture>();
    auto b = std::make_shared<Texture>();
    // Pointers are compared, so equal fields do not merge two textures.
    EXPECT_NE(a, b);
    auto alias = a;
    alias->id = 7;  // the renderer's id reaches every holder of the description
    EXPECT_EQ(a->id, 7);
    EXPECT_EQ(b->id, 0);
}

TEST(TextureEnumerations, EntryNamesAreTheRenderersLookupTexts) {
    EXPECT_EQ(name(TextureFormat::RGBA16F), "RGBA16F");
    EXPECT_EQ(name(TextureType::CUBEMAP), "CUBEMAP");
    EXPECT_EQ(entries<TextureType>().size(), 4u);
    EXPECT_EQ(entries<TextureFormat>().size(), 7u);
    EXPECT_EQ(ordinal(TextureFormat::ASTC), 6);
    EXPECT_EQ(entries<TextureFiltering>().size(), 6u);
    EXPECT_EQ(name(TextureFiltering::LINEAR_MIPMAP_LINEAR), "LINEAR_MIPMAP_LINEAR");
    // entryNamed looks up an entry by its exact name text.
    EXPECT_EQ(entryNamed<TextureWrapping>("MIRRORED_REPEAT"), TextureWrapping::MIRRORED_REPEAT);
    EXPECT_EQ(ordinal(TextureWrapping::REPEAT), 2);
}

}  // namespace
}  // namespace engine
