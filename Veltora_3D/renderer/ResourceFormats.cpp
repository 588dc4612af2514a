/*
 * Reads and checks bundle files. splitModelPath splits a relative model path into a directory and
 * a file name. AstcInfo reads the 16-byte ASTC header, and validate compares the block bytes the
 * image needs with the file's size. The mip and cube checks compare each further file with the
 * first one. Call read, then validate, before using bytesPerImage to size an upload. Every failure
 * goes through invalid, which throws InvalidResourceError with the file label and a message giving
 * the sizes involved.
 */
#include "Veltora_3D/renderer/ResourceFormats.h"

#include <string>

#include "Veltora_3D/Utilities.h"

namespace app {

namespace {

// The message reads, for example, "Invalid resource <label>: ASTC image size 0x512".
[[noreturn]] void invalid(std::string_view fileLabel, const std::string& what) {
    throw InvalidResourceError{{"Invalid resource " + std::string(fileLabel) + ": " + what}};
}

// Characters a relative URL string may hold as they stand (RFC 3986 unreserved, reserved and "%").
bool validUrlCharacter(char c) {
    // Any other byte, such as a space or a non-ASCII byte, makes the whole path invalid.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

std::string sizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// Reads a little-endian 24-bit field. The caller must make sure at + 2 is in range; read checks
// the header length first.
std::uint32_t read24(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16;
}

}  // namespace

ModelPath splitModelPath(std::string_view relative) {
    // An empty path, or one with any character outside the set, gives "models" with an empty file
    // name, not an error.
    bool valid = !relative.empty();
    for (char c : relative) valid = valid && validUrlCharacter(c);
    if (!valid) return {"models", ""};
    std::string_view s = relative;
    while (s.size() > 1 && s.back() == '/') s.remove_suffix(1);
    auto slash = s.rfind('/');
    if (slash == std::string_view::npos) return {"models", std::string(s)};
    std::string_view dir = s.substr(0, slash);
    while (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
    // A leading slash or "./" gives the default directory: both "/sky" and "./sky" become "models"
    // / "sky".
    if (dir.empty() || dir == ".") return {"models", std::string(s.substr(slash + 1))};
    return {std::string(dir), std::string(s.substr(slash + 1))};
}

std::optional<std::uint32_t> astcPixelFormatFor(int bw, int bh) {
    struct Entry {
        int w, h;
        std::uint32_t format;
    };
    // Linear search over fourteen block sizes. Pairs such as 3x3 or 12x8 have no entry.
    static constexpr Entry table[] = {
        {4, 4, 204},  {5, 4, 205},  {5, 5, 206},   {6, 5, 207},   {6, 6, 208},   {8, 5, 210},   {8, 6, 211},
        {8, 8, 212},  {10, 5, 213}, {10, 6, 214},  {10, 8, 215},  {10, 10, 216}, {12, 10, 217}, {12, 12, 218},
    };
    for (const auto& e : table)
        if (e.w == bw && e.h == bh) return e.format;
    return std::nullopt;
}

AstcInfo AstcInfo::read(std::span<const std::uint8_t> file, std::string_view fileLabel) {
    // Checked before the fixed-offset reads below, which reach byte 12.
    if (file.size() < kAstcHeaderSize)
        invalid(fileLabel, "file has " + std::to_string(file.size()) + " bytes, shorter than the 16-byte ASTC header");
    AstcInfo info;
    // Bytes 4 and 5 hold the block width and height, and byte 6 is not read. Bytes 7..9 and 10..12
    // are the 24-bit width and height.
    info.blockWidth = file[4];
    info.blockHeight = file[5];
    info.width = static_cast<int>(read24(file, 7));
    info.height = static_cast<int>(read24(file, 10));
    return info;
}

// Unknown pairs fall back to 4x4; validate rejects such pairs.
std::uint32_t AstcInfo::pixelFormat() const { return astcPixelFormatFor(blockWidth, blockHeight).value_or(kAstc4x4Ldr); }

std::size_t AstcInfo::blocksPerRow() const {
    // Rounds up: a 10-pixel width in 4-pixel blocks needs (10 + 3) / 4 = 3 blocks. A zero block
    // width gives 0 instead of dividing by zero.
    return blockWidth > 0 ? (static_cast<std::size_t>(width) + blockWidth - 1) / blockWidth : 0;
}

std::size_t AstcInfo::blockRows() const {
    return blockHeight > 0 ? (static_cast<std::size_t>(height) + blockHeight - 1) / blockHeight : 0;
}

void AstcInfo::validate(std::size_t fileSize, std::string_view fileLabel) const {
    // The checks run from block size to image size to file length, so the message names the first
    // problem found.
    if (blockWidth == 0 || blockHeight == 0) invalid(fileLabel, "ASTC block size " + sizeText(blockWidth, blockHeight));
    if (!astcPixelFormatFor(blockWidth, blockHeight))
        invalid(fileLabel, "ASTC block size " + sizeText(blockWidth, blockHeight) + " has no pixel format");
    if (width == 0 || height == 0) invalid(fileLabel, "ASTC image size " + sizeText(width, height));
    // For example, 512x512 in 8x8 blocks is 64x64 blocks of 16 bytes, which is 65536 bytes; with
    // the header, 65552 are needed.
    std::size_t needed = kAstcHeaderSize + bytesPerImage();
    if (fileSize < needed)
        invalid(fileLabel, "file has " + std::to_string(fileSize) + " bytes, a " + sizeText(width, height) +
                               " ASTC image needs " + std::to_string(needed));
}

int fullMipChainLength(int width, int height) {
    // Counts halvings of the longer side: 512x256 gives 10 levels. A zero or negative size gives
    // 1.
    int extent = width > height ? width : height;
    int levels = 1;
    while (extent > 1) {
        extent >>= 1;
        ++levels;
    }
    return levels;
}

std::string mipFileName(std::string_view fileName, int level) {
    // Level 3 of "rock" is named "rock_3".
    return std::string(fileName) + "_" + std::to_string(level);
}

void validateMipLevel(const AstcInfo& base, const AstcInfo& levelInfo, int level, int mipCount,
                      std::string_view fileLabel) {
    int chain = fullMipChainLength(base.width, base.height);
    // mipCount + 1 also counts level 0. A 256x256 base allows 9 levels, so mipCount can be at most
    // 8.
    if (mipCount + 1 > chain)
        invalid(fileLabel, std::to_string(mipCount + 1) + " mip levels do not fit a " + sizeText(base.width, base.height) +
                               " texture (at most " + std::to_string(chain) + ")");
    // Each level halves with floor, and never drops below 1: level 3 of 100x40 is 12x5.
    int w = mipLevelExtent(base.width, level);
    int h = mipLevelExtent(base.height, level);
    if (levelInfo.width != w || levelInfo.height != h)
        invalid(fileLabel, "mip level " + std::to_string(level) + " is " + sizeText(levelInfo.width, levelInfo.height) +
                               ", the texture needs " + sizeText(w, h));
    if (levelInfo.blockWidth != base.blockWidth || levelInfo.blockHeight != base.blockHeight)
        invalid(fileLabel, "mip level " + std::to_string(level) + " has blocks " +
                               sizeText(levelInfo.blockWidth, levelInfo.blockHeight) + ", level 0 has " +
                               sizeText(base.blockWidth, base.blockHeight));
}

void validateCubeFace(const AstcInfo& first, const AstcInfo& face, std::string_view fileLabel) {
    // The first face is checked for squareness on every call, so a non-square cube fails even when
    // its first face is compared with itself.
    if (first.width != first.height)
        invalid(fileLabel, "cube face is " + sizeText(first.width, first.height) + ", not square");
    if (face.width != first.width || face.height != first.height)
        invalid(fileLabel, "cube face is " + sizeText(face.width, face.height) + ", the cube is " +
                               sizeText(first.width, first.height));
    if (face.blockWidth != first.blockWidth || face.blockHeight != first.blockHeight)
        invalid(fileLabel, "cube face has blocks " + sizeText(face.blockWidth, face.blockHeight) +
                               ", the first face has " + sizeText(first.blockWidth, first.blockHeight));
}

const std::map<int, std::string>& cubemapFaceSuffixes() {
    // Slice order is +x, -x, +y, -y, +z, -z; std::map keeps the keys sorted, so iteration follows
    // slice order.
    static const std::map<int, std::string> suffixes = {
        {0, "-posx"}, {1, "-negx"}, {2, "-posy"}, {3, "-negy"}, {4, "-posz"}, {5, "-negz"},
    };
    return suffixes;
}

LinearLayout linearLayout(int width, int height, std::size_t alignment) {
    LinearLayout l;
    // 8 bytes per pixel, which is four half floats; a negative width counts as 0.
    l.rowBytes = static_cast<std::size_t>(width > 0 ? width : 0) * 8;
    std::size_t a = alignment > 0 ? alignment : 1;
    // Rounds up to the alignment: 100 pixels is 800 bytes, which becomes a pitch of 1024 at
    // alignment 256. An alignment of 0 is treated as 1.
    l.rowPitch = (l.rowBytes + a - 1) / a * a;
    l.bufferBytes = l.rowPitch * static_cast<std::size_t>(height > 0 ? height : 0);
    return l;
}

void validateRawImage(int width, int height, std::size_t fileSize, std::string_view fileLabel) {
    if (width <= 0 || height <= 0) invalid(fileLabel, "raw image size " + sizeText(width, height));
    // This is only a lower bound, so extra bytes pass. For example, 64x32 needs 16384 bytes.
    std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 8;
    if (fileSize < needed)
        invalid(fileLabel, "file has " + std::to_string(fileSize) + " bytes, a " + sizeText(width, height) +
                               " half-float image needs " + std::to_string(needed));
}

void validateFileSize(std::uintmax_t fileSize, const FileLimit& limit, std::string_view fileLabel) {
    // A file of exactly maxBytes passes, and one more byte is refused.
    if (fileSize > limit.maxBytes)
        invalid(fileLabel, "file has " + std::to_string(fileSize) + " bytes, more than " + limit.kind + " can have (" +
                               std::to_string(limit.maxBytes) + ")");
}

}  // namespace app
