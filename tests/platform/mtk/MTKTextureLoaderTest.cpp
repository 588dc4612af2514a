// The image texture loader on WebP files written here with libwebp, on the null device.

#include "platform/mtk/MTKTextureLoader.h"

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/mtl/Device.h"
#include "tests/platform/system/process/UnreadableFiles.h"

namespace {

namespace fs = std::filesystem;
using mtk::MTKTextureLoader;
using mtk::MTKTextureLoaderOptions;

// The options the renderer loads its WebP textures with.
MTKTextureLoaderOptions rendererOptions() {
    // Private storage for shader reads, with no mipmaps and no sRGB conversion.
    MTKTextureLoaderOptions o;
    o.textureStorageMode = mtl::StorageMode::Private;
    o.textureUsage = mtl::TextureUsageShaderRead;
    o.generateMipmaps = false;
    o.allocateMipmaps = false;
    o.SRGB = false;
    return o;
}

// A fixed byte pattern that varies alpha as well as colour, so a lossless round trip checks all
// four channels.
std::vector<std::uint8_t> image(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7 + i / 4);
    return rgba;
}

// Each test gets its own temporary folder, named after the test, on a null device.
class MTKTextureLoaderTest : public testing::Test {
protected:
    std::shared_ptr<mtl::Device> device = mtl::createNullDevice();
    fs::path dir;

    void SetUp() override {
        dir = fs::path(testing::TempDir()) /
              ("mtk_loader_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears anything an earlier run left at the same path.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    // Lossless encoding keeps the texels exact. The bytes are copied out before `WebPFree`
    // releases libwebp's buffer.
    std::string writeWebP(const std::string& name, int width, int height, const std::vector<std::uint8_t>& rgba) {
        std::uint8_t* out = nullptr;
        const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
        std::vector<std::uint8_t> bytes(out, out + size);
        WebPFree(out);
        return write(name, bytes);
    }
    // Reads one mip level with tightly packed rows of four bytes per texel, the RGBA8 size.
    static std::vector<std::uint8_t> read(const mtl::Texture& texture, std::size_t level) {
        const std::size_t w = texture.levelWidth(level), h = texture.levelHeight(level);
        std::vector<std::uint8_t> pixels(w * h * 4);
        std::string error;
        EXPECT_TRUE(texture.getBytes(pixels.data(), w * 4, mtl::Region::make2D(0, 0, w, h), level, &error)) << error;
        return pixels;
    }
};

TEST_F(MTKTextureLoaderTest, LoadsAWebPFileAsALinearRgba8TextureWithTheAskedOptions) {
    const auto rgba = image(5, 3);
    const std::string path = writeWebP("sign.webp", 5, 3, rgba);
    std::string error;
    const auto texture = MTKTextureLoader(device).newTextureWithContentsOfFile(path, rendererOptions(), &error);
    ASSERT_NE(texture, nullptr) << error;
    EXPECT_EQ(texture->textureType(), mtl::TextureType::Type2D);
    EXPECT_EQ(texture->pixelFormat(), mtl::PixelFormat::RGBA8Unorm);
    EXPECT_EQ(texture->width(), 5u);
    EXPECT_EQ(texture->height(), 3u);
    // One level, because the options ask for no mipmaps.
    EXPECT_EQ(texture->mipmapLevelCount(), 1u);
    EXPECT_EQ(texture->storageMode(), mtl::StorageMode::Private);
    EXPECT_EQ(texture->usage(), mtl::TextureUsageShaderRead);
    EXPECT_EQ(texture->label(), "");
    EXPECT_EQ(texture->deviceId(), device->id());
    EXPECT_EQ(read(*texture, 0), rgba);
}

TEST_F(MTKTextureLoaderTest, MipmapOptionsAllocateOrFillTheWholeChain) {
    // 4x2 -> 2x1 -> 1x1; each reduced texel averages the 2x2 (or 2x1) texels it covers.
    const std::vector<std::uint8_t> rgba = {
        0,   0,   0,   255, 100, 0,   0,   255, 10, 20, 30, 40, 10, 20, 30, 40,
        200, 0,   0,   255, 101, 4,   0,   255, 10, 20, 30, 40, 10, 20, 30, 40,
    };
    const std::string path = writeWebP("ramp.webp", 4, 2, rgba);
    MTKTextureLoader loader(device);

    auto options = rendererOptions();
    options.allocateMipmaps = true;
    auto texture = loader.newTextureWithContentsOfFile(path, options);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->mipmapLevelCount(), 3u);
    // `allocateMipmaps` alone gives the full three-level chain; only the base level's contents are
    // checked.
    EXPECT_EQ(read(*texture, 0), rgba);

    options.allocateMipmaps = false;
    options.generateMipmaps = true;
    texture = loader.newTextureWithContentsOfFile(path, options);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->mipmapLevelCount(), 3u);
    EXPECT_EQ(read(*texture, 1), (std::vector<std::uint8_t>{100, 1, 0, 255, 10, 20, 30, 40}));
    // Trace for level 1's first texel: R is (0+100+200+101)/4 = 100.25, giving 100, and G is 4/4 =
    // 1. Level 2 averages the two level-1 texels: G is (1+20)/2 = 10.5, giving 11, and A is
    // (255+40)/2 = 147.5, giving 148, so halves round up.
    EXPECT_EQ(read(*texture, 2), (std::vector<std::uint8_t>{55, 11, 15, 148}));
}

TEST_F(MTKTextureLoaderTest, FailuresComeBackAsNoTextureAndAReason) {
    const std::string good = writeWebP("good.webp", 2, 2, image(2, 2));
    const std::string empty = write("empty.webp", {});
    // Begins like a RIFF container, but the loader must still reject it as not a WebP image.
    const std::string garbage = write("garbage.webp", {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'E', 'B', 'X'});
    auto srgb = rendererOptions();
    srgb.SRGB = true;
    auto memoryless = rendererOptions();
    memoryless.textureStorageMode = mtl::StorageMode::Memoryless;
    struct Case {
        const char* what;
        std::shared_ptr<mtl::Device> device;
        std::string path;
        MTKTextureLoaderOptions options;
        std::string error;
    };
    // In the expected messages, read failures put the path before the reason, while decode, option
    // and device failures append the path in parentheses.
    const Case cases[] = {
        {"missing", device, (dir / "missing.webp").string(), rendererOptions(),
         "Cannot read image file " + (dir / "missing.webp").string() + ": No such file or directory"},
        {"a folder", device, dir.string(), rendererOptions(),
         "Cannot read image file " + dir.string() + ": it is a folder, not a regular file"},
        {"empty", device, empty, rendererOptions(), "Cannot decode image: WebP data is empty (" + empty + ")"},
        {"garbage", device, garbage, rendererOptions(), "Cannot decode image: not a WebP image (" + garbage + ")"},
        {"sRGB", device, good, srgb,
         "sRGB textures are not supported: load the image with SRGB off (" + good + ")"},
        {"memoryless", device, good, memoryless, "A loaded texture cannot be memoryless (" + good + ")"},
        {"no device", nullptr, good, rendererOptions(), "The texture loader has no device (" + good + ")"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(MTKTextureLoader(c.device).newTextureWithContentsOfFile(c.path, c.options, &error), nullptr)
            << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    // Each helper case builds a file at the same path, which is removed first. The expected error
    // is the read-failure prefix followed by that case's own reason.
    for (const auto& c : testfiles::unreadableFiles(MTKTextureLoader::MAX_IMAGE_FILE_BYTES)) {
        const std::string path = (dir / "unreadable.webp").string();
        fs::remove(path);
        c.make(path);
        std::string error;
        EXPECT_EQ(MTKTextureLoader(device).newTextureWithContentsOfFile(path, rendererOptions(), &error), nullptr)
            << c.what;
        EXPECT_EQ(error, "Cannot read image file " + path + ": " + c.why) << c.what;
    }
}

}  // namespace
