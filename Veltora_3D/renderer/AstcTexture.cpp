/*
 * Loads ASTC-compressed texture files from the bundle into GPU textures, uploading the blocks as
 * they are stored. Every file passes through readAstc, which reads it whole under ASTC_FILE_LIMIT,
 * parses the header into AstcInfo and validates that header against the byte count. makeTexture
 * then builds the texture from the first file's format and size. upload copies the blocks that
 * follow the header into one mip level or cube slice. The mip-chain and cube loaders create the
 * texture on their first file and check each later file against that first header before uploading
 * it.
 */
#include "Veltora_3D/renderer/AstcTexture.h"

#include <string>

#include "Veltora_3D/Utilities.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/renderer/ResourceFormats.h"
#include "platform/mtl/Device.h"

namespace app {

namespace {

// Keeps one file's bytes beside the header parsed from them, so upload reads blocks from the same
// buffer that the header was validated against.
struct AstcFile {
    std::vector<std::uint8_t> bytes;
    AstcInfo info;
    std::string label;  // the file's bundle-relative name, for invalid-resource messages
};

// Reads and checks one file; `errorName` is what the not-found and unreadable texts name.
AstcFile readAstc(const std::string& name, std::string_view directory, std::string_view errorName) {
    AstcFile f;
    // errorName is only what the not-found and unreadable messages show; loadCubemap passes the
    // base name here rather than the face's file name.
    f.bytes = BundleResources::read(name, "astc", directory, errorName, ASTC_FILE_LIMIT);
    f.label = BundleResources::relativePath(name, "astc", directory);
    f.info = AstcInfo::read(f.bytes, f.label);
    // Runs before any upload, so the width, height and row and image sizes that upload takes from
    // info have been checked against the number of bytes read.
    f.info.validate(f.bytes.size(), f.label);
    return f;
}

std::shared_ptr<mtl::Texture> makeTexture(const mtl::TextureDescriptor& descriptor, mtl::Device& device,
                                          const std::string& label) {
    std::string error;
    auto texture = device.newTexture(descriptor, &error);
    // A null texture means creation failed, and the device's reason is carried in the message.
    if (!texture) throw InvalidResourceError{{"Cannot create a texture for " + label + ": " + error}};
    return texture;
}

void upload(mtl::Texture& texture, const AstcFile& f, std::size_t level, std::size_t slice) {
    std::string error;
    const auto region = mtl::Region::make2D(0, 0, static_cast<std::size_t>(f.info.width),
                                            static_cast<std::size_t>(f.info.height));
    // The blocks start right after the fixed-size header, and upload hands them over still
    // compressed.
    const std::uint8_t* blocks = f.bytes.data() + kAstcHeaderSize;
    // A cube texture needs the slice-aware overload, which also takes the bytes per image; every
    // other type uses the level-only overload, so slice is ignored for them.
    bool ok = texture.textureType() == mtl::TextureType::TypeCube
                  ? texture.replaceRegion(region, level, slice, blocks, f.info.bytesPerRow(), f.info.bytesPerImage(),
                                          &error)
                  : texture.replaceRegion(region, level, blocks, f.info.bytesPerRow(), &error);
    if (!ok) throw InvalidResourceError{{"Cannot upload " + f.label + ": " + error}};
}

// The number returned by pixelFormat() is used as an mtl::PixelFormat as it stands.
mtl::PixelFormat formatOf(const AstcInfo& info) { return static_cast<mtl::PixelFormat>(info.pixelFormat()); }

}  // namespace

std::shared_ptr<mtl::Texture> AstcTexture::load2D(std::string_view fileName, std::string_view directory,
                                                  mtl::Device& device) {
    const std::string name(fileName);
    AstcFile f = readAstc(name, directory, name);
    auto descriptor = mtl::TextureDescriptor::texture2DDescriptor(
        formatOf(f.info), static_cast<std::size_t>(f.info.width), static_cast<std::size_t>(f.info.height), false);
    auto texture = makeTexture(descriptor, device, f.label);
    upload(*texture, f, 0, 0);
    texture->setLabel(name + ".astc");
    return texture;
}

std::shared_ptr<mtl::Texture> AstcTexture::loadMipmapped(std::string_view fileName, std::string_view directory,
                                                         std::int32_t mipCount, mtl::Device& device) {
    // A negative count stops the process; a count of 0 reads only the level-0 file, and a count of
    // 2 reads three files, levels 0, 1 and 2.
    if (mipCount < 0) fatalStop("Negative mip count for " + std::string(fileName));
    std::shared_ptr<mtl::Texture> texture;
    // Holds the level-0 header; each later level is validated against it together with its level
    // number and mipCount.
    AstcInfo base;
    for (std::int32_t level = 0; level <= mipCount; ++level) {
        const std::string name = mipFileName(fileName, level);
        AstcFile f = readAstc(name, directory, name);
        if (level == 0) {
            base = f.info;
            // Level 0 is checked against itself, so this call applies only what the base level
            // alone must satisfy.
            validateMipLevel(base, f.info, 0, mipCount, f.label);
            auto descriptor = mtl::TextureDescriptor::texture2DDescriptor(
                formatOf(base), static_cast<std::size_t>(base.width), static_cast<std::size_t>(base.height), true);
            texture = makeTexture(descriptor, device, f.label);
            texture->setLabel(std::string(fileName) + ".astc");
        } else {
            validateMipLevel(base, f.info, level, mipCount, f.label);
        }
        // Each level is uploaded with the width and height from its own header, not the base size.
        upload(*texture, f, static_cast<std::size_t>(level), 0);
    }
    return texture;
}

std::shared_ptr<mtl::Texture> AstcTexture::loadCubemap(std::string_view fileName, std::string_view directory,
                                                       mtl::Device& device) {
    std::shared_ptr<mtl::Texture> texture;
    AstcInfo first;
    // A null texture marks the first face; the face order and slice numbers come from
    // cubemapFaceSuffixes.
    for (const auto& [slice, suffix] : cubemapFaceSuffixes()) {
        AstcFile f = readAstc(std::string(fileName) + suffix, directory, fileName);
        if (!texture) {
            first = f.info;
            validateCubeFace(first, f.info, f.label);
            auto descriptor = mtl::TextureDescriptor::textureCubeDescriptor(
                formatOf(first), static_cast<std::size_t>(first.width), false);
            texture = makeTexture(descriptor, device, f.label);
        } else {
            validateCubeFace(first, f.info, f.label);
        }
        upload(*texture, f, 0, static_cast<std::size_t>(slice));
    }
    // The label is set once, after every face has uploaded.
    texture->setLabel("cubemap " + std::string(fileName) + ".astc");
    return texture;
}

}  // namespace app
