// The generated bundle against the shown scene and its loaders: every drawn mesh in the layout its
// draw state reads, every texture through the renderer's own loaders, the same bytes on every run.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(GeneratedBundle, EveryDrawnMeshFitsTheLayoutItsDrawStateReads) {
    frames::SteppedVeltoraScene scene;
    std::set<std::string> meshes;
    forEachCommand(scene.commands, [&](const std::shared_ptr<engine::Command>& c) {
        auto draw = std::dynamic_pointer_cast<engine::DrawMeshCommand>(c);
        if (!draw || !draw->mesh) return;
        const std::string name = draw->mesh->fileName;
        meshes.insert(name);
        ASSERT_TRUE(draw->state->vertexAttributes.has_value()) << name;
        const auto stride = static_cast<std::size_t>(draw->state->vertexAttributes->stride());
        const auto vertices = readAll(kBundle / "veltora/models" / (name + "-strides.bin"));
        const auto indexBytes = readAll(kBundle / "veltora/models" / (name + "-indices.bin"));
        ASSERT_FALSE(vertices.empty()) << name;
        ASSERT_FALSE(indexBytes.empty()) << name;
        EXPECT_EQ(vertices.size() % stride, 0u) << name;
        EXPECT_EQ(indexBytes.size() % 2, 0u) << name;
        const std::size_t count = vertices.size() / stride;
        EXPECT_LT(count, 65536u) << name;
        std::size_t highest = 0;
        for (std::size_t i = 0; i + 1 < indexBytes.size(); i += 2)
            highest = std::max<std::size_t>(highest, indexBytes[i] | (indexBytes[i + 1] << 8));
        EXPECT_LT(highest, count) << name;
        if (draw->primitiveType == engine::PrimitiveType::TRIANGLES) {
            EXPECT_EQ(indexBytes.size() / 2 % 3, 0u) << name;
        }
    });
    EXPECT_EQ(meshes.size(), 9u);
    EXPECT_FALSE(readAll(kBundle / "models/vignette-round-vntao-strides.bin").empty());
    EXPECT_EQ(readAll(kBundle / "models/vignette-round-vntao-strides.bin").size() % 8, 0u);
}

TEST(GeneratedBundle, EveryTexturePassesTheLoadersChecks) {
    auto device = mtl::createNullDevice();
    app::BundleResources::setRoot(kBundle);
    for (const auto& texture : veltora::Textures::get().textures) {
        SCOPED_TRACE(texture->fileName);
        std::shared_ptr<mtl::Texture> loaded;
        try {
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
                EXPECT_EQ(app::fullMipChainLength(static_cast<int>(loaded->width()), static_cast<int>(loaded->height())),
                          texture->mipmaps + 1);
            }
        } catch (const app::RuntimeError& e) {
            ADD_FAILURE() << e.description;
        }
        EXPECT_TRUE(loaded);
    }
}

TEST(GeneratedBundle, TheGeneratorWritesTheSameBytesEveryRun) {
    const fs::path again = fs::temp_directory_path() / ("night-city-bundle-" + std::to_string(::getpid()));
    const std::string command = std::string("\"") + BUNDLEGEN_PATH + "\" \"" + again.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(again)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const fs::path relative = fs::relative(entry.path(), again);
        EXPECT_TRUE(readAll(entry.path()) == readAll(kBundle / relative)) << relative;
    }
    fs::remove_all(again);
    EXPECT_GT(files, 60u);
}

}  // namespace
