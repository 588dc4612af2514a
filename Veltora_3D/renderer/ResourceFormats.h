// The bundle's file formats as plain CPU data: the model path split, the ASTC header with the
// checks that keep every upload inside the bytes read, the layout of raw half-float images, and
// the names of mip levels and cube faces. A file that exists but does not hold what its header or
// its description promises raises InvalidResourceError naming the file, never an out-of-bounds read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/mtl/Types.h"

namespace app {

// Directory and base name of a model ("cubemaps/1/sky" -> "cubemaps/1" / "sky"; "sky" -> "models" / "sky").
struct ModelPath {
    std::string path;
    std::string filename;
};
ModelPath splitModelPath(std::string_view relative);

inline constexpr std::size_t kAstcHeaderSize = 16;
inline constexpr std::size_t kAstcBlockBytes = 16;

// Pixel format value of an LDR ASTC block size; none for a size without a format of its own.
std::optional<std::uint32_t> astcPixelFormatFor(int blockWidth, int blockHeight);
inline constexpr std::uint32_t kAstc4x4Ldr = 204;

class AstcInfo {
public:
    int width = 0;
    int height = 0;
    int blockWidth = 0;
    int blockHeight = 0;

    // Reads the header fields; a file shorter than the header is invalid. `fileLabel` names the file.
    static AstcInfo read(std::span<const std::uint8_t> file, std::string_view fileLabel);

    // The format by block size; any pair without an entry gives ASTC 4x4 LDR.
    std::uint32_t pixelFormat() const;

    std::size_t blocksPerRow() const;
    std::size_t blockRows() const;
    std::size_t bytesPerRow() const { return blocksPerRow() * kAstcBlockBytes; }
    std::size_t bytesPerImage() const { return bytesPerRow() * blockRows(); }

    // Rejects a header the upload could not honour: a zero block or image size, a block size
    // without a format of its own, or fewer block bytes than the image needs.
    void validate(std::size_t fileSize, std::string_view fileLabel) const;
};

// Levels of a full mip chain for a size (1 for 1x1).
int fullMipChainLength(int width, int height);
inline int mipLevelExtent(int base, int level) { return base >> level > 0 ? base >> level : 1; }

std::string mipFileName(std::string_view fileName, int level);

// Checks that level `level` of a chain started by `base` fits the texture made from it.
void validateMipLevel(const AstcInfo& base, const AstcInfo& levelInfo, int level, int mipCount,
                      std::string_view fileLabel);

// Checks that a cube face fits the cube made from the first face (square, same size and blocks).
void validateCubeFace(const AstcInfo& first, const AstcInfo& face, std::string_view fileLabel);

// Face slice -> file suffix, in slice order.
const std::map<int, std::string>& cubemapFaceSuffixes();

// A raw half-float RGBA image laid out in a linear texture's rows.
struct LinearLayout {
    std::size_t rowBytes = 0;  // width x 8, as in the file
    std::size_t rowPitch = 0;  // rowBytes rounded up to the alignment
    std::size_t bufferBytes = 0;
};
LinearLayout linearLayout(int width, int height, std::size_t alignment);

// Rejects a size of 0 or a file shorter than width x height pixels.
void validateRawImage(int width, int height, std::size_t fileSize, std::string_view fileLabel);

// The longest file of each kind the GPU layer could take, so that a longer one (a damaged or
// sparse file of gigabytes) is refused before anything is read.
struct FileLimit {
    std::size_t maxBytes;
    const char* kind;  // "an ASTC texture": what no file of the kind is longer than
};
// The header and blocks of the largest texture side at the smallest (4x4) block.
inline constexpr FileLimit ASTC_FILE_LIMIT{
    kAstcHeaderSize + (mtl::MAX_TEXTURE_SIZE / 4) * (mtl::MAX_TEXTURE_SIZE / 4) * kAstcBlockBytes, "an ASTC texture"};
// 16-bit indices reach 65536 vertices, each at most the largest stride.
inline constexpr FileLimit VERTEX_FILE_LIMIT{65536 * mtl::MAX_VERTEX_STRIDE, "a mesh's vertex file"};
// Index files and raw half-float images each become one buffer.
inline constexpr FileLimit BUFFER_FILE_LIMIT{mtl::MAX_BUFFER_LENGTH, "a buffer"};
// No encoder makes a WebP file longer than the RGBA pixels of the largest texture it decodes to.
inline constexpr FileLimit WEBP_FILE_LIMIT{mtl::MAX_TEXTURE_SIZE * mtl::MAX_TEXTURE_SIZE * 4, "a WebP texture"};

// Refuses a file of fileSize bytes beyond the limit of its kind.
void validateFileSize(std::uintmax_t fileSize, const FileLimit& limit, std::string_view fileLabel);

}  // namespace app
