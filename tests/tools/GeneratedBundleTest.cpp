// The generated bundle against the shown scene and its loaders: every drawn mesh in the layout its
// draw state reads, every texture through the renderer's own loaders, the same bytes on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "Veltora_3D/renderer/AstcTexture.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/renderer/ResourceFormats.h"
#include "Veltora_3D/Utilities.h"
#include "engine/commands/DrawMeshCommand.h"
#include "platform/mtl/Device.h"
#include "tests/tools/NightCitySupport.h"
#include "tools/frames/HeadlessSceneRun.h"
#include "veltora/Textures.h"

namespace {

namespace fs = std::filesystem;
using nightcity::forEachCommand;
using nightcity::kBundle;
using nightcity::readAll;

// The scene is stepped without rendering; each drawn mesh is checked against the vertex stride of
// its own draw state.
TEST(GeneratedBundle, EveryDrawnMeshFitsTheLayoutItsDrawStateReads) {
    frames::SteppedVeltoraScene scene;
    std::set<std::string> meshes;
    // An ASSERT inside this lambda returns only from the current call, so a failing mesh does not
    // stop the checks on the others.
    forEachCommand(scene.commands, [&](const std::shared_ptr<engine::Command>& c) {
        auto draw = std::dynamic_pointer_cast<engine::DrawMeshCommand>(c);
        if (!draw || !draw->mesh) return;
        const std::string name = draw->mesh->fileName;
        // The set collapses a mesh drawn by several commands, so the count at the end is of
        // distinct meshes.
        meshes.insert(name);
        ASSERT_TRUE(draw->state->vertexAttributes.has_value()) << name;
        const auto stride = static_cast<std::size_t>(draw->state->vertexAttributes->stride());
        const auto vertices = readAll(kBundle / "veltora/models" / (name + "-strides.bin"));
        const auto indexBytes = readAll(kBundle / "veltora/models" / (name + "-indices.bin"));
        ASSERT_FALSE(vertices.empty()) << name;
        ASSERT_FALSE(indexBytes.empty()) << name;
        EXPECT_EQ(vertices.size() % stride, 0u) << name;
        EXPECT_EQ(indexBytes.size() % 2, 0u) << name;
        // Indices are 16-bit, so a mesh may have at most 65536 vertices for every vertex to be
        // reachable.
        const std::size_t count = vertices.size() / stride;
        EXPECT_LT(count, 65536u) << name;
        std::size_t highest = 0;
        // Each index is two bytes with the low byte first: bytes 0x34 0x12 give 0x1234, which is
        // 4660.
        for (std::size_t i = 0; i + 1 < indexBytes.size(); i += 2)
            highest = std::max<std::size_t>(highest, indexBytes[i] | (indexBytes[i + 1] << 8));
        // The largest index must name an existing vertex, or a draw would read past the vertex
        // data.
        EXPECT_LT(highest, count) << name;
        if (draw->primitiveType == engine::PrimitiveType::TRIANGLES) {
            // A triangle list needs three indices per triangle; other primitive types have no such
            // rule here.
            EXPECT_EQ(indexBytes.size() / 2 % 3, 0u) << name;
        }
    });
    EXPECT_EQ(meshes.size(), 9u);
    // The vignette mesh lies under models/ rather than veltora/models, so it is checked here, with
    // an 8-byte vertex.
    EXPECT_FALSE(readAll(kBundle / "models/vignette-round-vntao-strides.bin").empty());
    EXPECT_EQ(readAll(kBundle / "models/vignette-round-vntao-strides.bin").size() % 8, 0u);
}

// The vignette multiplies the picture by its colour: a triangle whose corners all weigh 1 (white)
// would change nothing and is left out; every other triangle of the grid is there, once.
TEST(GeneratedBundle, TheVignetteGridLeavesOutOnlyItsWhiteMiddle) {
    const auto vertices = readAll(kBundle / "models/vignette-round-vntao-strides.bin");
    const auto indexBytes = readAll(kBundle / "models/vignette-round-vntao-indices.bin");
    ASSERT_EQ(vertices.size() % 8, 0u);
    const std::size_t count = vertices.size() / 8;
    // A square grid is expected: 289 vertices round to a side of 17, and the ASSERT rejects any
    // count that is not an exact square.
    const auto side = static_cast<std::size_t>(std::lround(std::sqrt(static_cast<double>(count))));
    ASSERT_EQ(side * side, count) << "a square grid of vertices";
    // Byte 6 of each 8-byte vertex is taken as the weight; 255 counts as white.
    const auto white = [&](std::size_t v) { return vertices[v * 8 + 6] == 255; };
    // The grid's triangles that darken something, as sorted corner triples.
    std::set<std::array<std::size_t, 3>> wanted;
    for (std::size_t j = 0; j + 1 < side; ++j) {
        for (std::size_t i = 0; i + 1 < side; ++i) {
            // For cell (i, j), a and b are neighbours on one row, d is below a, and c is below b.
            // With side 4, i 1 and j 2, these are 9, 10, 14 and 13.
            const std::size_t a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            // Each cell is split along its a–c diagonal into two triangles.
            for (std::array<std::size_t, 3> t : {std::array{a, b, c}, std::array{a, c, d}}) {
                if (white(t[0]) && white(t[1]) && white(t[2])) continue;
                // Sorting the corners makes the comparison ignore winding and the order of the
                // corners.
                std::sort(t.begin(), t.end());
                wanted.insert(t);
            }
        }
    }
    // The full grid has 2·(side−1)² triangles, which is 512 for a side of 17. Fewer triangles
    // means at least one white triangle was left out.
    ASSERT_LT(wanted.size(), 2 * (side - 1) * (side - 1)) << "the middle of the grid is white";
    std::set<std::array<std::size_t, 3>> drawn;
    // Each triangle takes six bytes, three 16-bit indices; the loop bound drops a trailing partial
    // triangle.
    for (std::size_t t = 0; t + 5 < indexBytes.size(); t += 6) {
        std::array<std::size_t, 3> corners{};
        for (std::size_t k = 0; k < 3; ++k) corners[k] = indexBytes[t + 2 * k] | (indexBytes[t + 2 * k + 1] << 8);
        std::sort(corners.begin(), corners.end());
        EXPECT_TRUE(wanted.count(corners)) << "a triangle that leaves every pixel as it is, or no grid triangle: "
                                           << corners[0] << " " << corners[1] << " " << corners[2];
        // insert reports false for a triangle already seen, that is, one drawn twice.
        EXPECT_TRUE(drawn.insert(corners).second) << "drawn twice: " << corners[0];
    }
    // With no stray and no duplicate triangles, equal sizes mean that every wanted triangle was
    // drawn.
    EXPECT_EQ(drawn.size(), wanted.size()) << "a triangle that darkens the picture is missing";
}

TEST(GeneratedBundle, EveryTexturePassesTheLoadersChecks) {
    auto device = mtl::createNullDevice();
    // The loaders are given only the folder "veltora/textures"; the root set here points them at
    // the bundle under test.
    app::BundleResources::setRoot(kBundle);
    for (const auto& texture : veltora::Textures::get().textures) {
        SCOPED_TRACE(texture->fileName);
        std::shared_ptr<mtl::Texture> loaded;
        try {
            // The loader is chosen by texture type. Otherwise, mipmaps 0 means a single 2D level,
            // and any other value means a chain with that many further levels.
            if (engine::name(texture->type) == "CUBEMAP") {
                loaded = app::AstcTexture::loadCubemap(texture->fileName, "veltora/textures", *device);
            } else if (texture->mipmaps == 0) {
                loaded = app::AstcTexture::load2D(texture->fileName, "veltora/textures", *device);
            } else {
                loaded = app::AstcTexture::loadMipmapped(texture->fileName, "veltora/textures", texture->mipmaps, *device);
                // The chain is complete: its last level is 1 x 1.
                const auto last = readAll(kBundle / "veltora/textures" /
                                          (texture->fileName + "_" + std::to_string(texture->mipmaps) + ".astc"));
                const auto info = app::AstcInfo::read(last, texture->fileName);
                EXPECT_EQ(info.width, 1);
                EXPECT_EQ(info.height, 1);
                // The full chain for the loaded base size counts the base level too, so it must
                // equal mipmaps plus one.
                EXPECT_EQ(app::fullMipChainLength(static_cast<int>(loaded->width()), static_cast<int>(loaded->height())),
                          texture->mipmaps + 1);
            }
        } catch (const app::RuntimeError& e) {
            // A loader error is recorded and the loop moves on; loaded stays empty, so the next
            // check fails too.
            ADD_FAILURE() << e.description;
        }
        EXPECT_TRUE(loaded);
    }
}

TEST(GeneratedBundle, TheGeneratorWritesTheSameBytesEveryRun) {
    // The process id keeps concurrent runs of this test from writing into the same directory.
    const fs::path again = fs::temp_directory_path() / ("night-city-bundle-" + std::to_string(::getpid()));
    // The paths are quoted in case they contain spaces, and the generator's standard output is
    // discarded.
    const std::string command = std::string("\"") + BUNDLEGEN_PATH + "\" \"" + again.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::size_t files = 0;
    // Only files from this fresh run are compared; a file that exists only in kBundle goes
    // unnoticed.
    for (const auto& entry : fs::recursive_directory_iterator(again)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const fs::path relative = fs::relative(entry.path(), again);
        EXPECT_TRUE(readAll(entry.path()) == readAll(kBundle / relative)) << relative;
    }
    fs::remove_all(again);
    // The count stops an almost empty output from passing with nothing compared.
    EXPECT_GT(files, 60u);
}

}  // namespace
