/*
 * Turns painted float images into ASTC texture files. paint samples a shading function at each
 * texel centre, downsample and mipChain build box-filtered levels down to 1x1, and encodeAstc
 * quantises to 8 bits, compresses with astcenc on several threads and prefixes the file header.
 * writeAstc and writeAstcMips name and write the files; writeAstcMips does so only after checking
 * the chain length against the expected count. cubeDirection maps a face texel to the direction
 * that a cube map samples.
 */
#include "tools/bundlegen/Images.h"

#include <astcenc.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>

#include "tools/bundlegen/Output.h"

namespace bundlegen {

Image paint(int width, int height, const std::function<Rgba(float, float)>& shade) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Example: a width of 4 gives u = 0.125, 0.375, 0.625 and 0.875.
            image.at(x, y) = shade((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                                   (static_cast<float>(y) + 0.5f) / static_cast<float>(height));
        }
    }
    return image;
}

Image downsample(const Image& image) {
    // Odd sizes drop the last row or column: a width of 5 gives 2, reading columns 0–3. A side of
    // 1 stays 1, and the clamp reads its texel twice, so n is always 4.
    Image out(std::max(1, image.width / 2), std::max(1, image.height / 2));
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            Rgba sum{0, 0, 0, 0};
            int n = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = std::min(image.width - 1, x * 2 + dx);
                    const int sy = std::min(image.height - 1, y * 2 + dy);
                    const Rgba& p = image.at(sx, sy);
                    sum.r += p.r;
                    sum.g += p.g;
                    sum.b += p.b;
                    sum.a += p.a;
                    ++n;
                }
            }
            const float k = 1.0f / static_cast<float>(n);
            out.at(x, y) = {sum.r * k, sum.g * k, sum.b * k, sum.a * k};
        }
    }
    return out;
}

std::vector<Image> mipChain(Image base) {
    std::vector<Image> chain;
    chain.push_back(std::move(base));
    while (chain.back().width > 1 || chain.back().height > 1) chain.push_back(downsample(chain.back()));
    return chain;
}

namespace {

struct ContextDeleter {
    // Frees the context however encodeAstc ends, including when a check throws.
    void operator()(astcenc_context* c) const { astcenc_context_free(c); }
};

void check(astcenc_error status, const char* step) {
    if (status != ASTCENC_SUCCESS) throw std::runtime_error(std::string("ASTC ") + step + ": " + astcenc_get_error_string(status));
}

std::uint8_t toByte(float v) {
    const float c = std::clamp(v, 0.0f, 1.0f);
    // Clamped, then rounded to the nearest byte: 0.5 gives 127.5, which rounds to 128.
    return static_cast<std::uint8_t>(std::lround(c * 255.0f));
}

}  // namespace

std::vector<std::uint8_t> encodeAstc(const Image& image, const AstcOptions& options) {
    const unsigned bw = static_cast<unsigned>(options.blockWidth);
    const unsigned bh = static_cast<unsigned>(options.blockHeight);
    astcenc_config config{};
    // LDR profile, depth-1 blocks, the fastest preset and no flags.
    check(astcenc_config_init(ASTCENC_PRF_LDR, bw, bh, 1, ASTCENC_PRE_FASTEST, 0, &config), "config");
    const unsigned threads = std::max(1u, options.threads);
    astcenc_context* raw = nullptr;
    check(astcenc_context_alloc(&config, threads, &raw), "context");
    std::unique_ptr<astcenc_context, ContextDeleter> context(raw);

    std::vector<std::uint8_t> rgba(image.pixels.size() * 4);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        rgba[i * 4 + 0] = toByte(image.pixels[i].r);
        rgba[i * 4 + 1] = toByte(image.pixels[i].g);
        rgba[i * 4 + 2] = toByte(image.pixels[i].b);
        rgba[i * 4 + 3] = toByte(image.pixels[i].a);
    }
    void* slice = rgba.data();
    astcenc_image input{static_cast<unsigned>(image.width), static_cast<unsigned>(image.height), 1, ASTCENC_TYPE_U8,
                        &slice};
    const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};

    // Ceiling division, with 16 bytes per block: 100x60 in 4x4 blocks is 25 x 15 blocks, or 6000
    // bytes after the header.
    const std::size_t columns = (static_cast<std::size_t>(image.width) + bw - 1) / bw;
    const std::size_t rows = (static_cast<std::size_t>(image.height) + bh - 1) / bh;
    std::vector<std::uint8_t> file(16 + columns * rows * 16);
    // After four fixed bytes come the block width, height and depth 1, then the image's width,
    // height and depth as three little-endian bytes each.
    const std::uint8_t header[16] = {0x13, 0xAB, 0xA1, 0x5C, static_cast<std::uint8_t>(bw), static_cast<std::uint8_t>(bh), 1,
                                     static_cast<std::uint8_t>(image.width & 0xFF),
                                     static_cast<std::uint8_t>((image.width >> 8) & 0xFF),
                                     static_cast<std::uint8_t>((image.width >> 16) & 0xFF),
                                     static_cast<std::uint8_t>(image.height & 0xFF),
                                     static_cast<std::uint8_t>((image.height >> 8) & 0xFF),
                                     static_cast<std::uint8_t>((image.height >> 16) & 0xFF), 1, 0, 0};
    std::copy(std::begin(header), std::end(header), file.begin());

    // Each block is encoded on its own, so the bytes do not depend on the thread count.
    std::vector<astcenc_error> results(threads, ASTCENC_SUCCESS);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            results[t] = astcenc_compress_image(context.get(), &input, &swizzle, file.data() + 16, file.size() - 16, t);
        });
    }
    for (auto& w : workers) w.join();
    for (astcenc_error r : results) check(r, "compress");
    return file;
}

void writeAstc(const std::filesystem::path& dir, const std::string& name, const Image& image,
               const AstcOptions& options) {
    writeFile(dir / (name + ".astc"), encodeAstc(image, options));
}

void writeAstcMips(const std::filesystem::path& dir, const std::string& name, const Image& base, int mipCount,
                   const AstcOptions& options) {
    const std::vector<Image> chain = mipChain(base);
    // Throws before writing any level: a 2048 base passes with mipCount 11 and fails with 10.
    if (static_cast<int>(chain.size()) != mipCount + 1) {
        throw std::logic_error(name + ": a " + std::to_string(base.width) + "x" + std::to_string(base.height) +
                               " image has " + std::to_string(chain.size() - 1) + " mip levels below it, not " +
                               std::to_string(mipCount));
    }
    for (int level = 0; level <= mipCount; ++level) {
        writeAstc(dir, name + "_" + std::to_string(level), chain[static_cast<std::size_t>(level)], options);
    }
}

const std::array<const char*, 6> kCubeFaceSuffixes = {"-posx", "-negx", "-posy", "-negy", "-posz", "-negz"};

std::array<float, 3> cubeDirection(int face, float s, float t) {
    // s and t map to −1..1, the face's fixed axis is ±1, and the vector is not normalised. Face 0
    // at its centre gives (1, 0, 0); any face outside 0–4 falls to −z.
    const float sc = 2.0f * s - 1.0f;
    const float tc = 2.0f * t - 1.0f;
    switch (face) {
        case 0: return {1.0f, -tc, -sc};
        case 1: return {-1.0f, -tc, sc};
        case 2: return {sc, 1.0f, tc};
        case 3: return {sc, -1.0f, -tc};
        case 4: return {sc, -tc, 1.0f};
        default: return {-sc, -tc, -1.0f};
    }
}

}  // namespace bundlegen
