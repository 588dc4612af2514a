/*
 * Tests the resource-format helpers: model path splitting, bundle path joining and whole-file
 * reads, ASTC header parsing, pixel format choice and validation, mip chain and cube face checks,
 * and the padded layout of raw half-float images. Most checks compare the exact description of an
 * InvalidResourceError or RuntimeError, so the wording of each message is itself under test. Input
 * files come from fixtures: TempBundle writes them below a temporary bundle root, and astcFile
 * builds a header followed by payload bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Veltora_3D/Utilities.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/renderer/ResourceFormats.h"
#include "support/Fixtures.h"

namespace {

using app::AstcInfo;

// Runs f and returns the description of the InvalidResourceError it throws, or "<no error>" when
// it returns normally; any other exception passes through and fails the test.
std::string invalidMessage(auto&& f) {
    try {
        f();
    } catch (const app::InvalidResourceError& e) {
        return e.description;
    }
    return "<no error>";
}

// A bare name, or one starting with "./", falls into the "models" directory, and a name with
// slashes splits at the last one; empty or unparsable input keeps "models" with an empty file
// name.
TEST(ModelPathTest, SplitsDirectoryAndName) {
    struct Case {
        const char* in;
        const char* path;
        const char* file;
    } cases[] = {
        {"sky", "models", "sky"},
        {"cubemaps/1/sky", "cubemaps/1", "sky"},
        {"models/vignette-round-vntao", "models", "vignette-round-vntao"},
        {"./sky", "models", "sky"},
        {"", "models", ""},
        {"not a url", "models", ""},
    };
    for (const auto& c : cases) {
        auto p = app::splitModelPath(c.in);
        EXPECT_EQ(p.path, c.path) << c.in;
        EXPECT_EQ(p.filename, c.file) << c.in;
    }
}

// A non-empty type becomes a dot extension. An empty type leaves the name as it is, and an empty
// folder adds no leading slash, as the last case shows.
TEST(BundleResourcesTest, RelativePathJoinsDirectoryNameAndType) {
    EXPECT_EQ(app::BundleResources::relativePath("sky-night", "astc", "veltora/textures"), "veltora/textures/sky-night.astc");
    EXPECT_EQ(app::BundleResources::relativePath("models/sky-strides.bin", "", "veltora"), "veltora/models/sky-strides.bin");
    EXPECT_EQ(app::BundleResources::relativePath("models/x-indices.bin", "", ""), "models/x-indices.bin");
}

TEST(BundleResourcesTest, ReadsWholeFilesAndNamesMissingOnes) {
    fixtures::TempBundle bundle;
    bundle.write("veltora/models/sky-indices.bin", std::vector<std::uint8_t>(600, 7));
    // The fourth argument is only the name used in error messages, as the missing-file case below
    // shows.
    auto bytes = app::BundleResources::read("models/sky-indices.bin", "", "veltora", "models/sky-indices.bin");
    EXPECT_EQ(bytes.size(), 600u);
    // An empty resource folder gives "/textures": still below the bundle's root.
    bundle.write("textures/t.astc", {1, 2, 3});
    EXPECT_EQ(app::BundleResources::read("t", "astc", "/textures", "t").size(), 3u);
    try {
        app::BundleResources::read("models/none.bin", "", "veltora", "none");
        FAIL() << "no error";
    } catch (const app::RuntimeError& e) {
        EXPECT_EQ(e.description, "File not found in bundle: none");
    }
    // Something that is there but is no regular file is said as what it is, never waited on.
    std::filesystem::create_directories(bundle.root() / "veltora/models");
    // The FIFO must really be created; without it the read below would take the not-found path
    // instead of the not-a-regular-file one.
    ASSERT_EQ(::mkfifo((bundle.root() / "veltora/models/fifo.bin").c_str(), 0600), 0);
    try {
        app::BundleResources::read("models/fifo.bin", "", "veltora", "fifo");
        FAIL() << "no error";
    } catch (const app::RuntimeError& e) {
        EXPECT_EQ(e.description, "Cannot read resource fifo: it is a FIFO, not a regular file");
    }
}

TEST(AstcInfoTest, ReadsHeaderAndRowSizes) {
    struct Case {
        int bw, bh, w;
        std::size_t rowBytes;
    } cases[] = {{8, 8, 100, 208}, {8, 8, 64, 128}, {4, 4, 3, 16}};
    for (const auto& c : cases) {
        auto file = fixtures::astcFile(c.bw, c.bh, c.w, 70000);
        AstcInfo info = AstcInfo::read(file, "t");
        EXPECT_EQ(info.width, c.w);
        EXPECT_EQ(info.height, 70000);  // three little-endian bytes
        // Expected row sizes are whole blocks of 16 bytes. A width of 100 over 8-wide blocks
        // rounds up to 13 blocks, and 13 × 16 = 208; 64 / 8 gives 8 blocks, or 128 bytes; a width
        // of 3 in 4x4 blocks still takes one block of 16.
        EXPECT_EQ(info.bytesPerRow(), c.rowBytes);
    }
}

// Each listed block size has its own format value, while 8x7 and 3x3 have none in the table and
// fall back to the 4x4 value, 204.
TEST(AstcInfoTest, PixelFormatByBlockSizeFallsBackTo4x4) {
    struct Case {
        int bw, bh;
        std::uint32_t format;
    } cases[] = {{4, 4, 204},  {5, 4, 205},  {5, 5, 206},   {6, 5, 207},   {6, 6, 208},   {8, 5, 210},
                 {8, 6, 211},  {8, 8, 212},  {10, 5, 213},  {10, 6, 214},  {10, 8, 215},  {10, 10, 216},
                 {12, 10, 217}, {12, 12, 218}, {8, 7, 204},  {3, 3, 204}};
    for (const auto& c : cases) {
        AstcInfo info{16, 16, c.bw, c.bh};
        EXPECT_EQ(info.pixelFormat(), c.format) << c.bw << "x" << c.bh;
    }
}

// The fifth astcFile argument is the payload length. A 16x16 image in 4x4 blocks is 16 blocks of
// 16 bytes, or 256 bytes, so with the 16-byte header it needs 272, and a 255-byte payload gives
// 271. Block size 8x7 is rejected here, even though pixelFormat alone falls back to 4x4.
TEST(AstcInfoTest, InvalidHeadersNameTheFileAndWhatIsWrong) {
    struct Case {
        std::vector<std::uint8_t> file;
        const char* expected;
    } cases[] = {
        {std::vector<std::uint8_t>(10, 0), "Invalid resource sky.astc: file has 10 bytes, shorter than the 16-byte ASTC header"},
        {fixtures::astcFile(0, 4, 16, 16, 256), "Invalid resource sky.astc: ASTC block size 0x4"},
        {fixtures::astcFile(4, 0, 16, 16, 256), "Invalid resource sky.astc: ASTC block size 4x0"},
        {fixtures::astcFile(8, 7, 16, 16, 1024), "Invalid resource sky.astc: ASTC block size 8x7 has no pixel format"},
        {fixtures::astcFile(4, 4, 0, 16, 0), "Invalid resource sky.astc: ASTC image size 0x16"},
        {fixtures::astcFile(4, 4, 16, 16, 255), "Invalid resource sky.astc: file has 271 bytes, a 16x16 ASTC image needs 272"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(invalidMessage([&] {
                      AstcInfo info = AstcInfo::read(c.file, "sky.astc");
                      info.validate(c.file.size(), "sky.astc");
                  }),
                  c.expected);
    }
    // With the fixture's default payload, the file passes both read and validate.
    auto exact = fixtures::astcFile(4, 4, 16, 16);
    EXPECT_NO_THROW(AstcInfo::read(exact, "x").validate(exact.size(), "x"));
}

// A full chain steps 64 down to 1 (64, 32, 16, 8, 4, 2, 1), which is 7 levels. The last two
// arguments are the level and the chain's last level, so a last level of 7 means 8 levels, one too
// many. Level 1 must be exactly 32x16 and keep level 0's 4x4 blocks.
TEST(MipChainTest, LevelsMustFitTheTexture) {
    AstcInfo base{64, 32, 4, 4};
    EXPECT_EQ(app::fullMipChainLength(64, 32), 7);
    EXPECT_EQ(app::mipFileName("flare", 3), "flare_3");
    EXPECT_NO_THROW(app::validateMipLevel(base, AstcInfo{8, 4, 4, 4}, 3, 6, "f"));
    EXPECT_NO_THROW(app::validateMipLevel(base, AstcInfo{1, 1, 4, 4}, 6, 6, "f"));
    EXPECT_EQ(invalidMessage([&] { app::validateMipLevel(base, AstcInfo{1, 1, 4, 4}, 7, 7, "f_7.astc"); }),
              "Invalid resource f_7.astc: 8 mip levels do not fit a 64x32 texture (at most 7)");
    EXPECT_EQ(invalidMessage([&] { app::validateMipLevel(base, AstcInfo{16, 16, 4, 4}, 1, 3, "f_1.astc"); }),
              "Invalid resource f_1.astc: mip level 1 is 16x16, the texture needs 32x16");
    EXPECT_EQ(invalidMessage([&] { app::validateMipLevel(base, AstcInfo{32, 16, 8, 8}, 1, 3, "f_1.astc"); }),
              "Invalid resource f_1.astc: mip level 1 has blocks 8x8, level 0 has 4x4");
}

// Face 3 of the six suffixes is "-negy". A non-square face is rejected even when it matches the
// first face, and so is any face whose size or block size differs from the first.
TEST(CubeFaceTest, FacesMustBeSquareAndAlike) {
    EXPECT_EQ(app::cubemapFaceSuffixes().size(), 6u);
    EXPECT_EQ(app::cubemapFaceSuffixes().at(3), "-negy");
    AstcInfo first{16, 16, 4, 4};
    EXPECT_NO_THROW(app::validateCubeFace(first, AstcInfo{16, 16, 4, 4}, "c"));
    EXPECT_NE(invalidMessage([&] { app::validateCubeFace(AstcInfo{16, 8, 4, 4}, AstcInfo{16, 8, 4, 4}, "c"); }),
              "<no error>");
    EXPECT_EQ(invalidMessage([&] { app::validateCubeFace(first, AstcInfo{8, 8, 4, 4}, "sky-negx.astc"); }),
              "Invalid resource sky-negx.astc: cube face is 8x8, the cube is 16x16");
    EXPECT_NE(invalidMessage([&] { app::validateCubeFace(first, AstcInfo{16, 16, 6, 6}, "c"); }), "<no error>");
}

// Each pixel takes 8 bytes (1064 / 133), and the 1064-byte row is padded to the next multiple of
// 256, which is 1280. Four rows then fill 5120 bytes, while the unpadded file must hold 133 × 4 ×
// 8 = 4256 bytes.
TEST(RawImageTest, RowsArePaddedToTheAlignment) {
    auto l = app::linearLayout(133, 4, 256);
    EXPECT_EQ(l.rowBytes, 1064u);
    EXPECT_EQ(l.rowPitch, 1280u);
    EXPECT_EQ(l.bufferBytes, 5120u);
    EXPECT_NO_THROW(app::validateRawImage(133, 4, 1064 * 4, "r"));
    EXPECT_EQ(invalidMessage([] { app::validateRawImage(133, 4, 1064 * 4 - 1, "noise"); }),
              "Invalid resource noise: file has 4255 bytes, a 133x4 half-float image needs 4256");
    EXPECT_EQ(invalidMessage([] { app::validateRawImage(0, 4, 100, "noise"); }),
              "Invalid resource noise: raw image size 0x4");
}

}  // namespace
