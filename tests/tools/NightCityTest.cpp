// The generated bundle against the shown scene and its loaders, and a frame of the scene rendered
// headless at a fixed time with a seeded generator, judged by loose statistics rather than a
// golden image: each check compares the frame with one rendered without the effect it looks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "Veltora_3D/renderer/AstcTexture.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/renderer/ResourceFormats.h"
#include "Veltora_3D/Utilities.h"
#include "engine/commands/DrawBlurredCommand.h"
#include "engine/commands/DrawMeshCommand.h"
#include "engine/commands/GroupCommand.h"
#include "platform/mtl/Device.h"
#include "tools/frames/HeadlessSceneRun.h"
#include "veltora/Textures.h"
#include "veltora/VeltoraSettings.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBundle = VELTORA_BUNDLE_DIR;

std::vector<std::uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void forEachCommand(const engine::CommandList& list, const std::function<void(const std::shared_ptr<engine::Command>&)>& f) {
    for (const auto& c : list) {
        f(c);
        if (auto group = std::dynamic_pointer_cast<engine::GroupCommand>(c)) forEachCommand(group->commands, f);
    }
}

// Each mesh drawn anywhere in the scene tree must fit the vertex layout of its own draw state. The
// vertex file must hold a whole number of strides, and the index file must hold 16-bit indices
// that never point past the last vertex.
TEST(GeneratedBundle, EveryDrawnMeshFitsTheLayoutItsDrawStateReads) {
    frames::SteppedVeltoraScene scene;
    std::set<std::string> meshes;
    forEachCommand(scene.commands, [&](const std::shared_ptr<engine::Command>& c) {
        auto draw = std::dynamic_pointer_cast<engine::DrawMeshCommand>(c);
        // Commands that are not mesh draws, and draws without a mesh, are skipped.
        if (!draw || !draw->mesh) return;
        const std::string name = draw->mesh->fileName;
        // A set, so a mesh drawn by several commands counts once toward the nine checked below.
        meshes.insert(name);
        // An ASSERT inside the lambda returns only from the lambda, so the walk goes on with the
        // next command.
        ASSERT_TRUE(draw->state->vertexAttributes.has_value()) << name;
        const auto stride = static_cast<std::size_t>(draw->state->vertexAttributes->stride());
        const auto vertices = readAll(kBundle / "veltora/models" / (name + "-strides.bin"));
        const auto indexBytes = readAll(kBundle / "veltora/models" / (name + "-indices.bin"));
        ASSERT_FALSE(vertices.empty()) << name;
        ASSERT_FALSE(indexBytes.empty()) << name;
        // For example, a stride of 32 and 3200 bytes give 100 vertices; 3210 bytes would leave a
        // partial vertex.
        EXPECT_EQ(vertices.size() % stride, 0u) << name;
        EXPECT_EQ(indexBytes.size() % 2, 0u) << name;
        const std::size_t count = vertices.size() / stride;
        // A 16-bit index can reach vertices 0 to 65535 only.
        EXPECT_LT(count, 65536u) << name;
        std::size_t highest = 0;
        // Each index is read low byte first: the bytes 0x10, 0x02 give 0x0210 = 528. The bound i +
        // 1 < size drops a trailing odd byte, which the evenness check above already reports.
        for (std::size_t i = 0; i + 1 < indexBytes.size(); i += 2)
            highest = std::max<std::size_t>(highest, indexBytes[i] | (indexBytes[i + 1] << 8));
        EXPECT_LT(highest, count) << name;
        if (draw->primitiveType == engine::PrimitiveType::TRIANGLES) {
            // A triangle list needs its index count, bytes / 2, to be a multiple of 3.
            EXPECT_EQ(indexBytes.size() / 2 % 3, 0u) << name;
        }
    });
    EXPECT_EQ(meshes.size(), 9u);
    // This vignette mesh is read by path directly, below the bundle's models folder rather than
    // veltora/models, and must be non-empty and a multiple of 8 bytes.
    EXPECT_FALSE(readAll(kBundle / "models/vignette-round-vntao-strides.bin").empty());
    EXPECT_EQ(readAll(kBundle / "models/vignette-round-vntao-strides.bin").size() % 8, 0u);
}

// Every registered texture must go through the loader chosen for its kind, on a null device. Any
// loader error is turned into a test failure for that texture.
TEST(GeneratedBundle, EveryTexturePassesTheLoadersChecks) {
    auto device = mtl::createNullDevice();
    // The loaders are given the bundle as their root before any load.
    app::BundleResources::setRoot(kBundle);
    for (const auto& texture : veltora::Textures::get().textures) {
        SCOPED_TRACE(texture->fileName);
        std::shared_ptr<mtl::Texture> loaded;
        try {
            // Cubemaps go first, then single-level 2D textures (mipmaps 0), then mipmapped ones,
            // whose mipmaps counts the levels below the base.
            if (engine::name(texture->type) == "CUBEMAP") {
                loaded = app::AstcTexture::loadCubemap(texture->fileName, "veltora/textures", *device);
            } else if (texture->mipmaps == 0) {
                loaded = app::AstcTexture::load2D(texture->fileName, "veltora/textures", *device);
            } else {
                loaded = app::AstcTexture::loadMipmapped(texture->fileName, "veltora/textures", texture->mipmaps, *device);
                // The chain is complete: its last level is 1 x 1.
                const auto last = readAll(kBundle / "veltora/textures" /
                                          (texture->fileName + "_" + std::to_string(texture->mipmaps) + ".astc"));
                // The last level's file is named fileName_N.astc with N = mipmaps, and its header
                // must say 1 x 1.
                const auto info = app::AstcInfo::read(last, texture->fileName);
                EXPECT_EQ(info.width, 1);
                EXPECT_EQ(info.height, 1);
                // The full chain length counts the base level too, hence mipmaps + 1.
                EXPECT_EQ(app::fullMipChainLength(static_cast<int>(loaded->width()), static_cast<int>(loaded->height())),
                          texture->mipmaps + 1);
            }
        } catch (const app::RuntimeError& e) {
            // A loader error fails the test under the texture's scoped trace, and the loop goes on
            // with the next texture.
            ADD_FAILURE() << e.description;
        }
        // Also fails after a caught error, since loaded is still null then.
        EXPECT_TRUE(loaded);
    }
}

// Runs the generator again into a fresh temporary folder and compares each of its files byte for
// byte with the build's bundle.
TEST(GeneratedBundle, TheGeneratorWritesTheSameBytesEveryRun) {
    // The process id keeps concurrent runs of the test from sharing a folder.
    const fs::path again = fs::temp_directory_path() / ("night-city-bundle-" + std::to_string(::getpid()));
    // Both paths are quoted so spaces survive the shell; the generator's output is discarded.
    const std::string command = std::string("\"") + BUNDLEGEN_PATH + "\" \"" + again.string() + "\" > /dev/null";
    // A nonzero exit status stops the test before any comparison.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(again)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const fs::path relative = fs::relative(entry.path(), again);
        // Only files the new run wrote are visited; a file absent from the build's bundle reads as
        // empty there and so differs unless it is empty too.
        EXPECT_TRUE(readAll(entry.path()) == readAll(kBundle / relative)) << relative;
    }
    fs::remove_all(again);
    // The lower bound catches a run that wrote almost nothing, which the per-file comparison alone
    // would pass.
    EXPECT_GT(files, 60u);
}

// One frame of the scene at 960 x 540 from the start of the first camera flight.
class NightCityFrame : public ::testing::Test {
protected:
    static constexpr int kWidth = 960, kHeight = 540;

    // The run uses seed 7 for the generator. If no headless run can be created here, the test is
    // skipped with the reason rather than failed.
    void SetUp() override {
        std::string why;
        run_ = frames::HeadlessSceneRun::create(kBundle, kWidth, kHeight, 7, &why);
        // GTEST_SKIP in SetUp keeps the test body from running, so run_ is non-null in every body.
        if (!run_) GTEST_SKIP() << why;
    }

    // Always renders at 3000 ms, so two renders in one test differ only by what the test changed
    // in between.
    std::vector<std::uint8_t> render() {
        run_->renderAt(3000.0);
        std::vector<std::uint8_t> rgba;
        std::string error;
        // On a read failure this expectation fails and the vector may be empty; only the first
        // test asserts the size before indexing.
        EXPECT_TRUE(run_->readRgba(rgba, &error)) << error;
        return rgba;
    }

    // Finds the command named "draw bloom" anywhere in the tree. It is null if none is found or if
    // it is not a DrawBlurredCommand, and a later match replaces an earlier one.
    std::shared_ptr<engine::DrawBlurredCommand> drawBloom() {
        std::shared_ptr<engine::DrawBlurredCommand> found;
        forEachCommand(run_->scene().commands, [&](const std::shared_ptr<engine::Command>& c) {
            if (c->name == "draw bloom") found = std::dynamic_pointer_cast<engine::DrawBlurredCommand>(c);
        });
        return found;
    }

    // Uses Rec. 709 luma weights on 8-bit RGBA with 4 bytes per pixel, row by row: white gives
    // 1.0, pure red 0.2126.
    static float luma(const std::vector<std::uint8_t>& p, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        return (0.2126f * p[i] + 0.7152f * p[i + 1] + 0.0722f * p[i + 2]) / 255.0f;
    }
    // Averages the half-open rectangle [x0, x1) x [y0, y1); callers pass non-empty rectangles.
    static float meanLuma(const std::vector<std::uint8_t>& p, int x0, int y0, int x1, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += luma(p, x, y);
        return static_cast<float>(sum / ((x1 - x0) * (y1 - y0)));
    }

    // Owned by the fixture; every test body renders through it.
    std::unique_ptr<frames::HeadlessSceneRun> run_;
};

TEST_F(NightCityFrame, ShowsADarkSkyAboveBrightLitWindows) {
    const auto frame = render();
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
    // The sky over the left third (the tallest towers stand on the right) is a dark night blue.
    EXPECT_LT(meanLuma(frame, 0, 0, kWidth / 3, kHeight / 10), 0.08f);
    // Byte offset of pixel (100, 10): offset +0 is red, +2 is blue.
    const std::size_t top = (static_cast<std::size_t>(10) * kWidth + 100) * 4;
    EXPECT_GE(frame[top + 2], frame[top]) << "the sky is bluish";
    // Lit windows: a good number of bright, warm pixels, and most of the frame stays dark.
    int lit = 0, dark = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
            // A lit pixel is bright (luma above 0.55) and warm (red at least blue); a pixel can
            // count as lit or dark, never both.
            if (luma(frame, x, y) > 0.55f && frame[i] >= frame[i + 2]) ++lit;
            if (luma(frame, x, y) < 0.12f) ++dark;
        }
    }
    // More than 960 * 540 / 500 = 1036 lit pixels.
    EXPECT_GT(lit, kWidth * kHeight / 500);
    // More than 259200 dark pixels, half the frame.
    EXPECT_GT(dark, kWidth * kHeight / 2);
}

// Renders with bloom, switches the draw-bloom command off in the live tree, and renders again, so
// the two frames differ only by the bloom.
TEST_F(NightCityFrame, BloomBrightensTheSurroundingsOfTheNeonSigns) {
    const auto bloomed = render();
    auto bloom = drawBloom();
    ASSERT_TRUE(bloom);
    // The command found is the one in the scene's tree, so the next render skips it.
    bloom->enabled = false;
    const auto plain = render();
    // Neon: strongly saturated bright pixels of the plain frame; their ring of 4 to 12 pixels must
    // gain light from the bloom.
    double gain = 0;
    int ring = 0, neon = 0;
    // The 12-pixel margin keeps the offsets of 8 inside the frame; stepping by 2 samples every
    // other pixel in both directions.
    for (int y = 12; y < kHeight - 12; y += 2) {
        for (int x = 12; x < kWidth - 12; x += 2) {
            const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
            const int hi = std::max({plain[i], plain[i + 1], plain[i + 2]});
            const int lo = std::min({plain[i], plain[i + 1], plain[i + 2]});
            // Neon means a top channel of at least 150 and a spread of at least 90: (200, 40, 180)
            // counts, (200, 150, 180) does not.
            if (hi < 150 || hi - lo < 90) continue;
            ++neon;
            // Four samples 8 pixels away, inside the ring of 4 to 12 pixels.
            for (auto [dx, dy] : {std::pair{8, 0}, std::pair{-8, 0}, std::pair{0, 8}, std::pair{0, -8}}) {
                gain += luma(bloomed, x + dx, y + dy) - luma(plain, x + dx, y + dy);
                ++ring;
            }
        }
    }
    ASSERT_GT(neon, 5) << "no neon sign in view";
    // The average gain per ring sample must exceed 0.01 of full luma.
    EXPECT_GT(gain / ring, 0.01);
    // Bloom only adds light.
    EXPECT_GE(meanLuma(bloomed, 0, 0, kWidth, kHeight), meanLuma(plain, 0, 0, kWidth, kHeight));
}

TEST_F(NightCityFrame, TheVignetteDarkensTheCornersAndSparesTheMiddle) {
    const auto framed = render();
    // Vignette off through the settings, so the next render shows the frame without it.
    run_->scene().settings()->vignette = false;
    const auto open = render();
    // Boxes of 96 x 54, a tenth of each side.
    const int w = kWidth / 10, h = kHeight / 10;
    const float corners = meanLuma(framed, 0, kHeight - h, w, kHeight) + meanLuma(framed, kWidth - w, kHeight - h, kWidth, kHeight);
    const float openCorners = meanLuma(open, 0, kHeight - h, w, kHeight) + meanLuma(open, kWidth - w, kHeight - h, kWidth, kHeight);
    ASSERT_GT(openCorners, 0.01f) << "the lower corners show something to darken";
    // The lower corners must lose more than a quarter of their light.
    EXPECT_LT(corners, openCorners * 0.75f);
    const int cx = kWidth / 2, cy = kHeight / 2;
    // The centre box of 192 x 108 keeps more than 90 percent of its light.
    EXPECT_GT(meanLuma(framed, cx - w, cy - h, cx + w, cy + h), meanLuma(open, cx - w, cy - h, cx + w, cy + h) * 0.9f);
}

}  // namespace
