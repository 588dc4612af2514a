// Checks shared by every backend's buffers and textures, descriptor helpers, and the GLSL library.
#include "platform/mtl/Resources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <set>

#include "platform/mtl/Device.h"
#include "platform/mtl/ShaderIncludes.h"
#include "platform/system/process/RegularFile.h"

namespace mtl {

// --- descriptors ---

std::size_t fullMipChainLength(std::size_t width, std::size_t height) {
    // Including 1 in the list makes a 0x0 size give one level. For example, a 5x3 texture takes
    // the side 5, halves it to 2 and then 1, and returns 3 levels.
    std::size_t size = std::max<std::size_t>({width, height, 1});
    std::size_t levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

TextureDescriptor TextureDescriptor::texture2DDescriptor(PixelFormat format, std::size_t width, std::size_t height,
                                                         bool mipmapped) {
    // All other fields keep their defaults: type 2D, one sample, shared storage and shader-read
    // usage.
    TextureDescriptor d;
    d.pixelFormat = format;
    d.width = width;
    d.height = height;
    d.mipmapLevelCount = mipmapped ? fullMipChainLength(width, height) : 1;
    return d;
}

TextureDescriptor TextureDescriptor::textureCubeDescriptor(PixelFormat format, std::size_t size, bool mipmapped) {
    // A cube is a square 2D descriptor with its type changed, so its mip count is computed from
    // size x size.
    TextureDescriptor d = texture2DDescriptor(format, size, size, mipmapped);
    d.textureType = TextureType::TypeCube;
    return d;
}

// --- buffer ---

std::shared_ptr<Texture> Buffer::newTexture(const TextureDescriptor& d, std::size_t offset, std::size_t bytesPerRow,
                                            std::string* error) {
    const PixelFormatInfo info = pixelFormatInfo(d.pixelFormat);
    std::string problem;
    // Only single-level, single-sample, non-array 2D textures qualify, and the checks stop at the
    // first fault.
    if (d.textureType != TextureType::Type2D || d.sampleCount != 1 || d.mipmapLevelCount != 1 || d.arrayLength != 1) {
        problem = "a texture over a buffer must be a single-level 2D texture";
    } else if (info.bytesPerBlock == 0 || info.compressed || info.depth) {
        problem = "pixel format " + name(d.pixelFormat) + " cannot be used for a texture over a buffer";
    } else if (d.width == 0 || d.height == 0) {
        problem = "texture size " + std::to_string(d.width) + "x" + std::to_string(d.height) + " is empty";
    } else if (bytesPerRow < d.width * info.bytesPerBlock) {
        problem = "bytesPerRow " + std::to_string(bytesPerRow) + " is less than a row of " +
                  std::to_string(d.width * info.bytesPerBlock) + " bytes";
    } else if (offset > length() || (d.height - 1) * bytesPerRow + d.width * info.bytesPerBlock > length() - offset) {
        problem = "texture of " + std::to_string(d.width) + "x" + std::to_string(d.height) + " with bytesPerRow " +
                  std::to_string(bytesPerRow) + " at offset " + std::to_string(offset) + " exceeds the buffer of " +
                  std::to_string(length()) + " bytes";
    } else if (d.storageMode == StorageMode::Memoryless) {
        problem = "a texture over a buffer cannot be memoryless";
    }
    if (!problem.empty()) {
        setError(error, "Cannot create texture: " + problem);
        return nullptr;
    }
    // The buffer passes itself as a shared_ptr<Buffer>, so it must already be owned by a
    // shared_ptr.
    return makeTexture(std::static_pointer_cast<Buffer>(shared_from_this()), d, offset, bytesPerRow, error);
}

// --- texture ---

std::size_t Texture::sliceCount() const { return textureType() == TextureType::TypeCube ? 6 : 1; }

namespace {
// A side at a mip level; a level as wide as the side's type or wider leaves 1 (no oversized shift).
std::size_t levelSide(std::size_t side, std::size_t level) {
    // For example, side 100 at level 3 gives 12, and at level 7 the shift gives 0, which is raised
    // to 1.
    return level >= std::numeric_limits<std::size_t>::digits ? 1 : std::max<std::size_t>(1, side >> level);
}
}  // namespace

std::size_t Texture::levelWidth(std::size_t level) const { return levelSide(width(), level); }
std::size_t Texture::levelHeight(std::size_t level) const { return levelSide(height(), level); }

std::size_t Texture::tightBytesPerRow(std::size_t level) const {
    const PixelFormatInfo info = pixelFormatInfo(pixelFormat());
    // The width is rounded up to whole blocks. For example, a width of 10 with 4-wide, 16-byte
    // blocks gives 3 blocks, or 48 bytes.
    return (levelWidth(level) + info.blockWidth - 1) / info.blockWidth * info.bytesPerBlock;
}

void Texture::setBacking(std::shared_ptr<Buffer> buffer, std::size_t offset, std::size_t bytesPerRow) {
    buffer_ = std::move(buffer);
    bufferOffset_ = offset;
    bufferBytesPerRow_ = bytesPerRow;
}

PurgeableState Texture::setPurgeableState(PurgeableState state) {
    const PurgeableState previous = purgeableState_;
    // Passing KeepCurrent only queries the state. Either way, the return value is the state from
    // before the call.
    if (state != PurgeableState::KeepCurrent) purgeableState_ = state;
    return previous;
}

// Both uploads and reads go through this check, so they refuse the same cases. The tests run in
// order: storage, samples, pointer, level, slice, bounds, block alignment and then row pitch.
bool Texture::checkRegion(const Region& r, std::size_t level, std::size_t slice, const void* bytes,
                          std::size_t bytesPerRow, std::string* error) const {
    const PixelFormatInfo info = pixelFormatInfo(pixelFormat());
    std::string problem;
    const std::size_t lw = levelWidth(level), lh = levelHeight(level);
    if (storageMode() == StorageMode::Memoryless) {
        problem = "texture \"" + label() + "\" is memoryless: its contents cannot be uploaded or read";
    } else if (sampleCount() > 1) {
        problem = "texture \"" + label() + "\" is multisampled: its contents cannot be uploaded or read";
    } else if (bytes == nullptr) {
        problem = "no bytes given";
    } else if (level >= mipmapLevelCount()) {
        problem = "mipmap level " + std::to_string(level) + " of a texture with " +
                  std::to_string(mipmapLevelCount()) + " levels";
    } else if (slice >= sliceCount()) {
        problem = "slice " + std::to_string(slice) + " of a texture with " + std::to_string(sliceCount()) + " slices";
    } else if (r.size.width == 0 || r.size.height == 0 || r.size.depth != 1 || r.origin.z != 0 ||
               r.origin.x > lw || r.size.width > lw - r.origin.x || r.origin.y > lh ||
               r.size.height > lh - r.origin.y) {
        // The bounds are tested as origin > side and size > side - origin, so no sum can wrap. For
        // example, on a level 64 wide, origin 60 with width 4 fits, but width 5 does not.
        problem = "region (" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ") size " +
                  std::to_string(r.size.width) + "x" + std::to_string(r.size.height) + " is outside level " +
                  std::to_string(level) + " of " + std::to_string(lw) + "x" + std::to_string(lh);
    } else if (info.compressed &&
               (r.origin.x % info.blockWidth != 0 || r.origin.y % info.blockHeight != 0 ||
                (r.size.width % info.blockWidth != 0 && r.origin.x + r.size.width != lw) ||
                (r.size.height % info.blockHeight != 0 && r.origin.y + r.size.height != lh))) {
        // A compressed region must start on block boundaries and span whole blocks. The exception
        // is a region that reaches the level's right or bottom edge, which may end on a partial
        // block.
        problem = "region is not aligned to the " + std::to_string(info.blockWidth) + "x" +
                  std::to_string(info.blockHeight) + " blocks";
    } else {
        // The required row length counts whole blocks, as tightBytesPerRow does, but for the
        // region's width rather than the level's.
        const std::size_t rowBytes = (r.size.width + info.blockWidth - 1) / info.blockWidth * info.bytesPerBlock;
        if (bytesPerRow < rowBytes) {
            problem = "bytesPerRow " + std::to_string(bytesPerRow) + " is less than a row of " +
                      std::to_string(rowBytes) + " bytes";
        }
    }
    if (problem.empty()) return true;
    setError(error, problem);
    return false;
}

bool Texture::replaceRegion(const Region& region, std::size_t level, const void* bytes, std::size_t bytesPerRow,
                            std::string* error) {
    // These shorter overloads use slice 0 and bytesPerImage 0. bytesPerImage is never read, since
    // every region has a depth of 1.
    return replaceRegion(region, level, 0, bytes, bytesPerRow, 0, error);
}

bool Texture::replaceRegion(const Region& region, std::size_t level, std::size_t slice, const void* bytes,
                            std::size_t bytesPerRow, std::size_t /*bytesPerImage*/, std::string* error) {
    if (!checkRegion(region, level, slice, bytes, bytesPerRow, error)) return false;
    // uploadRegion is reached only after checkRegion passes, so backends receive only valid
    // regions.
    return uploadRegion(region, level, slice, bytes, bytesPerRow, error);
}

bool Texture::getBytes(void* bytes, std::size_t bytesPerRow, const Region& region, std::size_t level,
                       std::string* error) const {
    return getBytes(bytes, bytesPerRow, 0, region, level, 0, error);
}

bool Texture::getBytes(void* bytes, std::size_t bytesPerRow, std::size_t /*bytesPerImage*/, const Region& region,
                       std::size_t level, std::size_t slice, std::string* error) const {
    if (!checkRegion(region, level, slice, bytes, bytesPerRow, error)) return false;
    return readRegion(bytes, bytesPerRow, region, level, slice, error);
}

// --- library ---

namespace {

// A function name is a prefix followed by a shader name, and in a folder library the shader name
// also names the file. For example, vertexShaderSky is looked up in Sky.glsl.
constexpr std::string_view VERTEX_PREFIX = "vertexShader";
constexpr std::string_view FRAGMENT_PREFIX = "fragmentShader";

// A library file longer than a whole expanded shader may be is of no use.
constexpr std::size_t MAX_SHADER_FILE_BYTES = MAX_EXPANDED_SHADER_SOURCE;

bool readFile(const std::filesystem::path& path, std::string& out, std::string& why) {
    // Files larger than MAX_SHADER_FILE_BYTES are refused, because expanded shader source cannot
    // exceed that size.
    return sys::readRegularFile(path, MAX_SHADER_FILE_BYTES, out, why);
}

// A failed lookup is a value, as a missing Metal function is: nothing is printed.
void failLookup(std::string* error, const std::string& why) {
    // Unlike setError, this does nothing when error is null.
    if (error != nullptr) *error = why;
}

// Accepts only ASCII letters, digits and underscores, and a leading digit is allowed. An empty
// string fails, which rejects a bare prefix.
bool isIdentifier(std::string_view s) {
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// The cast to unsigned char keeps negative char values valid as arguments to the ctype functions.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::size_t skipSpaces(std::string_view text, std::size_t at) {
    while (at < text.size() && isSpace(text[at])) ++at;
    return at;
}

// Every `void <name> (` in the text, scanned by hand (a regular expression recurses once per
// character of a long run): calls found(name, position after the parenthesis).
template <class Found>
void forEachVoidFunction(std::string_view text, Found found) {
    constexpr std::string_view VOID = "void";
    // The search resumes one character after each match, so every occurrence of "void" is
    // examined.
    for (std::size_t at = text.find(VOID); at != std::string_view::npos; at = text.find(VOID, at + 1)) {
        // A match preceded by a word character is part of a longer word, such as "avoid", and is
        // skipped.
        if (at > 0 && isWordChar(text[at - 1])) continue;
        std::size_t p = at + VOID.size();
        // "void" must be followed by whitespace, so "voidx" and "void(" are skipped.
        if (p >= text.size() || !isSpace(text[p])) continue;
        p = skipSpaces(text, p);
        const std::size_t nameStart = p;
        while (p < text.size() && isWordChar(text[p])) ++p;
        if (p == nameStart) continue;
        const std::string_view name = text.substr(nameStart, p - nameStart);
        p = skipSpaces(text, p);
        // found receives the name and the position just after the "(", where the parameter list
        // begins.
        if (p < text.size() && text[p] == '(') found(name, p + 1);
    }
}

// A definition `void <function> ( )` or `void <function> ( void )`.
bool definesFunction(std::string_view source, std::string_view function) {
    // Only an empty parameter list or "(void)" counts. Since only the ")" is tested, a prototype
    // ending in ";" also satisfies it, as does a match inside a comment.
    bool defined = false;
    forEachVoidFunction(source, [&](std::string_view name, std::size_t after) {
        // Once a match is found, later callbacks return at once. Other names are ignored.
        if (defined || name != function) return;
        std::size_t p = skipSpaces(source, after);
        // After "void" is skipped, the next character must be ")". So "(voidx)" does not count.
        if (source.substr(p).starts_with("void")) p = skipSpaces(source, p + 4);
        defined = p < source.size() && source[p] == ')';
    });
    return defined;
}

}  // namespace

Library::Library(std::uint64_t deviceId, std::string directory, std::string source)
    : Resource(deviceId), directory_(std::move(directory)), source_(std::move(source)) {}

// Parses the prefix and shader name, loads the text, confirms the definition, then expands
// includes. Each failure returns null through failLookup without printing anything.
std::shared_ptr<Function> Library::newFunctionWithName(std::string_view name, std::string* error) const {
    FunctionType type;
    std::string_view shader;
    if (name.starts_with(VERTEX_PREFIX)) {
        type = FunctionType::Vertex;
        shader = name.substr(VERTEX_PREFIX.size());
    } else if (name.starts_with(FRAGMENT_PREFIX)) {
        type = FunctionType::Fragment;
        shader = name.substr(FRAGMENT_PREFIX.size());
    } else {
        failLookup(error, std::string(name) + " is not a shader function name (" + std::string(VERTEX_PREFIX) + " or " +
                            std::string(FRAGMENT_PREFIX) + " and a shader name)");
        return nullptr;
    }
    // A bare prefix such as "vertexShader" leaves an empty shader name, which fails here.
    if (!isIdentifier(shader)) {
        failLookup(error, std::string(name) + " is not a shader function name (the shader name is not an identifier)");
        return nullptr;
    }
    std::string text;
    // The same fileName serves as both the file to read and the name used in messages and in
    // include expansion.
    const std::string fileName = directory_.empty() ? "library source" : std::string(shader) + ".glsl";
    if (directory_.empty()) {
        text = source_;
    } else {
        const std::filesystem::path path = std::filesystem::path(directory_) / fileName;
        std::string why;
        if (!readFile(path, text, why)) {
            failLookup(error, "cannot read " + path.string() + " (" + why + ")");
            return nullptr;
        }
    }
    // The text must define the full name. For example, Sky.glsl must contain "void
    // vertexShaderSky()".
    if (!definesFunction(text, name)) {
        failLookup(error, fileName + " defines no function " + std::string(name));
        return nullptr;
    }
    // Includes name files of the library folder only: a parent step or an absolute path names none.
    const ShaderFileReader read = [this](const std::string& file, std::string& out, std::string& why) {
        // Any ".." substring is refused, even inside a name such as "a..b". In a source library
        // every include fails.
        if (directory_.empty() || file.find("..") != std::string::npos || !std::filesystem::path(file).is_relative()) {
            why = "not a file of the library folder";
            return false;
        }
        return readFile(std::filesystem::path(directory_) / file, out, why);
    };
    std::vector<std::string> files;
    // files receives the files that expandIncludes reads.
    std::string expanded = expandIncludes(text, fileName, read, &files);
    // A source library has no folder, so its functions list no files.
    if (directory_.empty()) files.clear();
    return std::make_shared<Function>(deviceId(), std::string(name), type, std::move(expanded), std::move(files));
}

std::vector<std::string> Library::functionNames() const {
    // The set removes duplicates found across files and returns the names sorted.
    std::set<std::string> names;
    auto scan = [&](const std::string& text, std::string_view shader) {
        forEachVoidFunction(text, [&](std::string_view fn, std::size_t) {
            std::string_view prefix;
            // A bare prefix with no shader name after it is skipped.
            if (fn.starts_with(VERTEX_PREFIX) && fn.size() > VERTEX_PREFIX.size()) {
                prefix = VERTEX_PREFIX;
            } else if (fn.starts_with(FRAGMENT_PREFIX) && fn.size() > FRAGMENT_PREFIX.size()) {
                prefix = FRAGMENT_PREFIX;
            } else {
                return;
            }
            // In a folder, only functions whose shader part matches the file stem are listed,
            // which is where newFunctionWithName looks for them. A source library lists every
            // prefixed function.
            if (shader.empty() || fn.substr(prefix.size()) == shader) names.insert(std::string(fn));
        });
    };
    if (directory_.empty()) {
        scan(source_, {});
    } else {
        std::error_code ec;
        // With the error_code overload, a folder that cannot be listed gives an empty result
        // instead of throwing. Files that are not .glsl, whose stem is not an identifier, or that
        // cannot be read are skipped.
        for (const auto& entry : std::filesystem::directory_iterator(directory_, ec)) {
            if (entry.path().extension() != ".glsl") continue;
            std::string text, ignored;
            const std::string stem = entry.path().stem().string();
            if (isIdentifier(stem) && readFile(entry.path(), text, ignored)) scan(text, stem);
        }
    }
    return {names.begin(), names.end()};
}

}  // namespace mtl
