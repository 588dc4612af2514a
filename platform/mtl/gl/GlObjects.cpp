// The gl backend's objects and the core they share: buffers as persistently mapped storage,
// textures as immutable storage (memoryless ones as renderbuffers), samplers, linked programs.
// - A render target's storage is made at its first use (a pass, an upload, a read, a draw that
//   samples it); a memoryless one's goes again when the device lets transient storage go.
// - One linked program per distinct shader pair, shared by the pipeline states made of it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/mtl/ShaderIncludes.h"
#include "platform/mtl/gl/AstcDecoder.h"
#include "platform/mtl/gl/GlBackend.h"
#include "platform/system/process/UserLine.h"

namespace mtl::gl {
namespace {

// The same flags serve as the storage flags and the map access flags, so each buffer and the ring
// stay mapped for their whole life, and coherent mapping makes CPU writes visible to the GPU
// without an explicit flush.
constexpr GLbitfield MAPPING = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
// First ring size (1 MiB), used when resetState finds no ring; growRing at least doubles it
// afterwards.
constexpr std::size_t INITIAL_RING = std::size_t{1} << 20;

std::string glErrorText(GLenum e) { return "GL error 0x" + std::to_string(e); }

// Drains the GL error queue; returns the first error.
GLenum takeGlError() {
    // Called before a GL operation it clears stale errors, so that the error taken after the
    // operation belongs to that operation alone.
    GLenum first = GL_NO_ERROR;
    // GL can hold several error flags at once, so the loop reads until the queue is empty rather
    // than stopping at the first.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        if (first == GL_NO_ERROR) first = e;
    }
    return first;
}

}  // namespace

// --- core ---

GlCore::~GlCore() {
    // Without a current context the GL names cannot be deleted and are left behind; otherwise
    // every framebuffer, live fence, the ring, the fixed sampler and the vertex array go.
    if (!makeCurrent()) return;
    for (auto& f : framebuffers_) glDeleteFramebuffers(1, &f.name);
    for (std::size_t i = 0; i < fenceCount_; ++i) glDeleteSync(fences_[i].sync);
    if (ring != 0) glDeleteBuffers(1, &ring);
    if (fixedSampler != 0) glDeleteSamplers(1, &fixedSampler);
    if (vertexArray != 0) glDeleteVertexArrays(1, &vertexArray);
}

// Debug builds only; synchronous output makes the callback run on the calling thread, inside the
// GL call that failed.
void GlCore::followDebugMessages() {
#ifndef NDEBUG
    // Per context: each device's own, or the window's it adopts.
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    // Errors the API itself reports; the compiler's logs are said by the pipelines.
    glDebugMessageCallback(
        [](GLenum source, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message, const void*) {
            // Only errors from the API itself pass; high severity is said as "error", any other
            // severity as "warning".
            if (source != GL_DEBUG_SOURCE_API || type != GL_DEBUG_TYPE_ERROR) return;
            sys::sayLine(std::string("GL ") + (severity == GL_DEBUG_SEVERITY_HIGH ? "error" : "warning") + ": " + message);
        },
        nullptr);
#endif
}

void GlCore::resetState() {
    // The shadow is reset first, so that no cached binding claims a state the GL context does not
    // have; the calls below then set the fixed state the backend assumes everywhere.
    state = GlStateShadow{};
    if (vertexArray == 0) glCreateVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    // Upper-left origin and a depth range of 0 to 1 for clip space.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_MULTISAMPLE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    glDisable(GL_FRAMEBUFFER_SRGB);
    // Alignment 1 and row length 0 make GL read and write rows tightly at any byte width;
    // uploadRegion and readRegion set a row length only for their own call and put it back to 0.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The fixed sampler is made once per core (trilinear, clamped on all three axes) and survives
    // later resets.
    if (fixedSampler == 0) {
        glCreateSamplers(1, &fixedSampler);
        glSamplerParameteri(fixedSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glSamplerParameteri(fixedSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) {
            glSamplerParameteri(fixedSampler, wrap, GL_CLAMP_TO_EDGE);
        }
    }
    // Every unit from VERTEX_TEXTURE_UNIT_BASE up to TEXTURE_UNIT_COUNT gets the fixed sampler,
    // and the shadow records it so later binds of the same name are skipped.
    for (GLuint unit = VERTEX_TEXTURE_UNIT_BASE; unit < TEXTURE_UNIT_COUNT; ++unit) {
        glBindSampler(unit, fixedSampler);
        state.samplers[unit] = fixedSampler;
    }
    // The ring is created only on the first reset; later resets keep its contents and fences.
    if (ring == 0) growRing(INITIAL_RING);
}

// Framebuffers are cached by texture serial, level and slice, not by GL name, because
// forgetTexture lets names be reused; a missing attachment takes the place of serial 0. The search
// is linear over all entries.
GLuint GlCore::framebuffer(const GlTexture* colour, std::size_t colourLevel, std::size_t colourSlice,
                           const GlTexture* depth, std::size_t depthLevel, std::size_t depthSlice,
                           std::string& problem) {
    const std::uint64_t c = colour ? colour->serial() : 0, z = depth ? depth->serial() : 0;
    for (const auto& f : framebuffers_) {
        if (f.colour == c && f.depth == z && f.colourLevel == colourLevel && f.colourSlice == colourSlice &&
            f.depthLevel == depthLevel && f.depthSlice == depthSlice) {
            return f.name;
        }
    }
    // Render targets get their storage lazily (see create), so it is made here before attaching;
    // on failure no framebuffer is made, problem is set and 0 returned.
    std::string why;
    for (const GlTexture* t : {colour, depth}) {
        if (t && !t->ensureStorage(&why)) {
            problem = why;
            return 0;
        }
    }
    GLuint name = 0;
    glCreateFramebuffers(1, &name);
    // Memoryless textures attach as renderbuffers, cube faces as a layer with slice as the face,
    // and every other type (2D and 2D multisample) as a whole level.
    auto attach = [&](GLenum point, const GlTexture* t, std::size_t level, std::size_t slice) {
        t->applyDebugLabel();
        if (t->isRenderbuffer()) {
            glNamedFramebufferRenderbuffer(name, point, GL_RENDERBUFFER, t->name());
        } else if (t->textureType() == TextureType::TypeCube) {
            glNamedFramebufferTextureLayer(name, point, t->name(), static_cast<GLint>(level), static_cast<GLint>(slice));
        } else {
            glNamedFramebufferTexture(name, point, t->name(), static_cast<GLint>(level));
        }
    };
    // With no colour attachment the draw and read buffers are set to none, so a depth-only
    // framebuffer can be complete.
    if (colour) {
        attach(GL_COLOR_ATTACHMENT0, colour, colourLevel, colourSlice);
        glNamedFramebufferDrawBuffer(name, GL_COLOR_ATTACHMENT0);
        glNamedFramebufferReadBuffer(name, GL_COLOR_ATTACHMENT0);
    } else {
        glNamedFramebufferDrawBuffer(name, GL_NONE);
        glNamedFramebufferReadBuffer(name, GL_NONE);
    }
    if (depth) attach(GL_DEPTH_ATTACHMENT, depth, depthLevel, depthSlice);
    // An incomplete framebuffer is deleted and not cached, so a later call with the same
    // attachments tries again.
    const GLenum status = glCheckNamedFramebufferStatus(name, GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &name);
        problem = "the attachments make an incomplete framebuffer (status 0x" + std::to_string(status) + ")";
        return 0;
    }
    framebuffers_.push_back({c, z, colourLevel, colourSlice, depthLevel, depthSlice, name});
    return name;
}

void GlCore::forgetTexture(std::uint64_t serial) {
    // A source (or its depth) that goes takes the pass's framebuffer with it.
    const GLuint from = held.sourceFramebuffer();
    // held is told whether the framebuffer of its held source uses this texture, so it can drop
    // that source along with the framebuffer deleted below.
    held.forget(serial, std::any_of(framebuffers_.begin(), framebuffers_.end(), [&](const FramebufferEntry& f) {
                    return f.name == from && (f.colour == serial || f.depth == serial);
                }));
    // Walking backwards lets erase remove entries without skipping the one that moves into the
    // freed index.
    for (std::size_t i = framebuffers_.size(); i-- > 0;) {
        if (framebuffers_[i].colour == serial || framebuffers_[i].depth == serial) {
            // The draw framebuffer shadow is cleared, so that a framebuffer later given the same
            // name is still bound.
            if (state.drawFramebuffer == framebuffers_[i].name) state.drawFramebuffer.reset();
            glDeleteFramebuffers(1, &framebuffers_[i].name);
            framebuffers_.erase(framebuffers_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // A deleted texture's name may be reused: forget what the units hold.
    for (auto& t : state.textures) t.reset();
}

// Growing discards the old ring: glFinish waits for all GPU work on it, its fences go since they
// describe its ranges, and the uniform buffer shadows are cleared because they point into it.
void GlCore::growRing(std::size_t atLeast) {
    if (ring != 0) {
        glFinish();
        for (std::size_t i = 0; i < fenceCount_; ++i) glDeleteSync(fences_[i].sync);
        fenceCount_ = 0;
        glDeleteBuffers(1, &ring);
        for (auto& u : state.uniformBuffers) u.reset();
    }
    // Capacity is the larger of the request and double the current size; with 1 MiB a request for
    // 3 MiB gives 3 MiB, one for 1.5 MiB gives 2 MiB.
    ringCapacity = std::max(atLeast, ringCapacity * 2);
    glCreateBuffers(1, &ring);
    glNamedBufferStorage(ring, static_cast<GLsizeiptr>(ringCapacity), nullptr, MAPPING);
    ringMemory = static_cast<std::byte*>(
        glMapNamedBufferRange(ring, 0, static_cast<GLsizeiptr>(ringCapacity), MAPPING));
    ringHead = 0;
}

// Waits on every fence whose half-open range overlaps [begin, end) and drops it, whether it
// signalled or the wait timed out. The other fences are compacted forwards in their order, so
// index 0 stays the oldest.
void GlCore::waitForRange(std::size_t begin, std::size_t end) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < fenceCount_; ++i) {
        Fence& f = fences_[i];
        if (f.begin < end && begin < f.end) {
            // The flush bit makes sure the fence is submitted; the wait gives up after 10 seconds
            // (1e9 ns times 10).
            glClientWaitSync(f.sync, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64{1000000000} * 10);
            glDeleteSync(f.sync);
        } else {
            fences_[kept++] = f;
        }
    }
    fenceCount_ = kept;
}

// Returns the ring offset of length fresh bytes: a request larger than the ring grows it (which
// moves the head back to 0), and a request that does not fit at the tail wraps to 0, leaving the
// tail bytes unused. With capacity 1024, head 900 and length 200, the result is 0 and the head
// becomes 200.
std::size_t GlCore::reserveBytes(std::size_t length) {
    if (length > ringCapacity) growRing(length);
    if (ringHead + length > ringCapacity) ringHead = 0;
    // The CPU must not overwrite bytes the GPU may still read, so any fence over the range is
    // waited for first; fenceBytes is what marks a range as in use after the commands reading it
    // are issued.
    waitForRange(ringHead, ringHead + length);
    const std::size_t at = ringHead;
    ringHead += length;
    return at;
}

void GlCore::fenceBytes(std::size_t begin, std::size_t end) {
    // An empty range needs no fence.
    if (begin == end) return;
    // When the table is full the oldest fence is waited for; its own range overlaps itself, so
    // waitForRange removes it and frees at least one slot.
    if (fenceCount_ == fences_.size()) waitForRange(fences_[0].begin, fences_[0].end);
    fences_[fenceCount_++] = {glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), begin, end};
}

// --- buffer ---

GlBuffer::GlBuffer(std::shared_ptr<GlCore> core, std::uint64_t deviceId, const void* bytes, std::size_t length,
                   StorageMode mode, bool& ok)
    : Buffer(deviceId, length, mode), core_(std::move(core)) {
    // Stale errors are cleared so that the check below sees only this creation's errors.
    core_->makeCurrent();
    takeGlError();
    glCreateBuffers(1, &name_);
    glNamedBufferStorage(name_, static_cast<GLsizeiptr>(length), bytes, MAPPING);
    void* memory = glMapNamedBufferRange(name_, 0, static_cast<GLsizeiptr>(length), MAPPING);
    // Success needs both a mapping and no GL error; contents are null on failure.
    ok = memory != nullptr && takeGlError() == GL_NO_ERROR;
    // Without initial bytes the storage is zero-filled through the mapping.
    if (ok && bytes == nullptr) std::memset(memory, 0, length);
    setContents(ok ? memory : nullptr);
}

GlBuffer::~GlBuffer() {
    if (!core_->makeCurrent()) return;
    // Shadowed vertex and element bindings to this name are cleared, since a later buffer may get
    // the same name and its bind would otherwise be skipped.
    for (auto& v : core_->state.vertexBuffers) {
        if (v && v->buffer == name_) v.reset();
    }
    if (core_->state.elementBuffer == name_) core_->state.elementBuffer.reset();
    glDeleteBuffers(1, &name_);
}

std::shared_ptr<Texture> GlBuffer::makeTexture(std::shared_ptr<Buffer> self, const TextureDescriptor& d,
                                               std::size_t offset, std::size_t bytesPerRow, std::string* error) {
    // The texture keeps the buffer as its backing and uploads level 0 from it; null is returned,
    // with error set, if creation or the upload fails.
    auto texture = std::make_shared<GlTexture>(core_, deviceId(), d);
    if (!texture->create(error) || !texture->adoptBuffer(std::move(self), offset, bytesPerRow, error)) return nullptr;
    return texture;
}

// --- texture ---

GlTexture::GlTexture(std::shared_ptr<GlCore> core, std::uint64_t deviceId, const TextureDescriptor& d)
    : Texture(deviceId, d), core_(std::move(core)), serial_(core_->nextSerial++) {}

GlTexture::~GlTexture() {
    // Removal from the memoryless list comes before the context check, so the list never keeps a
    // pointer to a destroyed texture even when GL cleanup is skipped.
    if (renderbuffer_) std::erase(core_->memoryless, this);
    if (!core_->makeCurrent()) return;
    core_->forgetTexture(serial_);
    // Only storage that exists was added to the byte counter, so only then is it subtracted.
    if (name_ != 0) core_->counters.textureBytes -= storageBytes();
    deleteStorage();
}

bool GlTexture::create(std::string* error) {
    // Quirk: no ASTC (GlQuirks.h).
    if (pixelFormatInfo(pixelFormat()).compressed && !core_->context->hasAstc()) decodeAstc_ = true;
    // Memoryless textures become renderbuffers and are registered with the core, so the device can
    // let their storage go and have it remade at next use.
    if (storageMode() == StorageMode::Memoryless) {
        renderbuffer_ = true;
        core_->memoryless.push_back(this);
    }
    // A render target gets its storage when a pass, an upload, a read or a draw first needs it: a
    // view's own target that the renderer replaces, or a drawable only ever shown from the held
    // resolve, never has any.
    if (renderbuffer_ || (usage() & TextureUsageRenderTarget) != 0) return true;
    return ensureStorage(error);
}

// Counts whole blocks per level, rounded up. For 10x10 with 4x4 blocks of 16 bytes, level 0 is
// 3*3*16 = 144 bytes, or 3*3*64 = 576 when decoded to RGBA8; the sum is multiplied by slices and
// samples. It must give the same value when adding and subtracting from counters.textureBytes.
std::size_t GlTexture::storageBytes() const {
    const PixelFormatInfo info = pixelFormatInfo(pixelFormat());
    const std::size_t blockBytes = decodeAstc_ ? 4 * info.blockWidth * info.blockHeight : info.bytesPerBlock;
    std::size_t bytes = 0;
    for (std::size_t level = 0; level < mipmapLevelCount(); ++level) {
        bytes += (levelWidth(level) + info.blockWidth - 1) / info.blockWidth *
                 ((levelHeight(level) + info.blockHeight - 1) / info.blockHeight) * blockBytes;
    }
    return bytes * sliceCount() * sampleCount();
}

bool GlTexture::ensureStorage(std::string* error) const {
    // A const method that fills the mutable name on first use; name 0 means no storage yet.
    if (name_ != 0) return true;
    core_->makeCurrent();
    takeGlError();
    GlPixelFormat f = glPixelFormat(pixelFormat());
    // Decoded ASTC is stored as RGBA8, matching the RGBA/unsigned-byte data uploadRegion passes.
    if (decodeAstc_) f.internalFormat = GL_RGBA8;
    const auto w = static_cast<GLsizei>(width()), h = static_cast<GLsizei>(height());
    if (renderbuffer_) {
        glCreateRenderbuffers(1, &name_);
        // GL takes 0 samples for a single-sample renderbuffer.
        glNamedRenderbufferStorageMultisample(name_, sampleCount() > 1 ? static_cast<GLsizei>(sampleCount()) : 0,
                                              f.internalFormat, w, h);
    } else if (textureType() == TextureType::Type2DMultisample) {
        glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &name_);
        // Fixed sample locations are requested.
        glTextureStorage2DMultisample(name_, static_cast<GLsizei>(sampleCount()), f.internalFormat, w, h, GL_TRUE);
    } else {
        glCreateTextures(textureType() == TextureType::TypeCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, 1, &name_);
        glTextureStorage2D(name_, static_cast<GLsizei>(mipmapLevelCount()), f.internalFormat, w, h);
        // The mip range the storage has, so that a sampler with mipmapping finds the texture complete.
        glTextureParameteri(name_, GL_TEXTURE_BASE_LEVEL, 0);
        glTextureParameteri(name_, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(mipmapLevelCount() - 1));
    }
    // On error the partial storage is deleted so the name is 0 again and a later call retries; the
    // byte counter grows only on success.
    if (const GLenum e = takeGlError(); e != GL_NO_ERROR) {
        setError(error, "Cannot create texture with pixelFormat " + mtl::name(pixelFormat()) + " of size " +
                            std::to_string(width()) + "x" + std::to_string(height()) + ": " + glErrorText(e));
        deleteStorage();
        return false;
    }
    core_->counters.textureBytes += storageBytes();
    return true;
}

void GlTexture::applyDebugLabel() const {
#ifndef NDEBUG
    // Labels are applied only once storage exists and only when the label changed since the last
    // time, with the applied one cached in debugLabel_.
    if (name_ == 0 || label() == debugLabel_) return;
    debugLabel_ = label();
    glObjectLabel(renderbuffer_ ? GL_RENDERBUFFER : GL_TEXTURE, name_, static_cast<GLsizei>(debugLabel_.size()),
                  debugLabel_.data());
#endif
}

void GlTexture::deleteStorage() const {
    if (name_ == 0) return;
    if (renderbuffer_) {
        glDeleteRenderbuffers(1, &name_);
    } else {
        glDeleteTextures(1, &name_);
    }
    // Resetting the name is what ensureStorage and the destructor read as "no storage".
    name_ = 0;
}

// Quirk: memoryless targets (GlQuirks.h).
bool GlTexture::releaseStorage() {
    // Returns false when there is nothing to release or no context; true means storage went and
    // the counter was lowered.
    if (name_ == 0 || !core_->makeCurrent()) return false;
    // Its framebuffers go with it (a resolve held from it is done first); the next use remakes both.
    core_->forgetTexture(serial_);
    deleteStorage();
    core_->counters.textureBytes -= storageBytes();
    return true;
}

bool GlTexture::adoptBuffer(std::shared_ptr<Buffer> buffer, std::size_t offset, std::size_t bytesPerRow,
                            std::string* error) {
    // The pointer is taken before the buffer is moved into the backing; the upload then covers all
    // of level 0, slice 0.
    const auto* bytes = static_cast<const std::byte*>(buffer->contents()) + offset;
    setBacking(std::move(buffer), offset, bytesPerRow);
    return uploadRegion(Region::make2D(0, 0, width(), height()), 0, 0, bytes, bytesPerRow, error);
}

bool GlTexture::uploadRegion(const Region& r, std::size_t level, std::size_t slice, const void* bytes,
                             std::size_t bytesPerRow, std::string* error) {
    core_->makeCurrent();
    // What core.held holds for this texture is settled before its contents change.
    core_->held.settle(serial_);
    if (!ensureStorage(error)) return false;
    applyDebugLabel();
    takeGlError();
    const PixelFormatInfo info = pixelFormatInfo(pixelFormat());
    const GlPixelFormat f = glPixelFormat(pixelFormat());
    const bool cube = textureType() == TextureType::TypeCube;
    const auto x = static_cast<GLint>(r.origin.x), y = static_cast<GLint>(r.origin.y);
    const auto w = static_cast<GLsizei>(r.size.width), h = static_cast<GLsizei>(r.size.height);
    const auto lvl = static_cast<GLint>(level), z = static_cast<GLint>(slice);
    if (info.compressed) {
        // Compressed data is counted in block rows: width 10 with 4x4 blocks of 16 bytes gives 48
        // bytes per row, and a height of 10 gives 3 rows.
        const std::size_t rows = (r.size.height + info.blockHeight - 1) / info.blockHeight;
        const std::size_t rowBytes = (r.size.width + info.blockWidth - 1) / info.blockWidth * info.bytesPerBlock;
        std::vector<std::uint8_t> tight;
        const auto* data = static_cast<const std::uint8_t*>(bytes);
        // Compressed sub-image uploads take tightly packed blocks, so rows with any other stride
        // are copied into a tight buffer first.
        if (bytesPerRow != rowBytes) {
            tight.resize(rows * rowBytes);
            for (std::size_t row = 0; row < rows; ++row) std::memcpy(&tight[row * rowBytes], data + row * bytesPerRow, rowBytes);
            data = tight.data();
        }
        if (decodeAstc_) {
            const AstcDecodeResult decoded =
                decodeAstcLdr(static_cast<int>(info.blockWidth), static_cast<int>(info.blockHeight), w, h,
                              std::span<const std::uint8_t>(data, rows * rowBytes));
            if (!decoded.error.empty()) {
                setError(error, "Cannot upload texture \"" + label() + "\": " + decoded.error);
                return false;
            }
            if (cube) {
                // Cube faces go through the 3D call with the slice as z and a depth of 1.
                glTextureSubImage3D(name_, lvl, x, y, z, w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE, decoded.rgba.data());
            } else {
                glTextureSubImage2D(name_, lvl, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, decoded.rgba.data());
            }
        } else {
            const auto size = static_cast<GLsizei>(rows * rowBytes);
            if (cube) {
                glCompressedTextureSubImage3D(name_, lvl, x, y, z, w, h, 1, f.internalFormat, size, data);
            } else {
                glCompressedTextureSubImage2D(name_, lvl, x, y, w, h, f.internalFormat, size, data);
            }
        }
    } else {
        std::vector<std::byte> tight;
        const void* data = bytes;
        // A stride that is a whole number of pixels is given to GL as a row length in pixels (1024
        // bytes of 4-byte pixels is 256); any other stride (1030 bytes) is repacked tightly and
        // uploaded with row length 0.
        GLint rowLength = static_cast<GLint>(bytesPerRow / info.bytesPerBlock);
        if (bytesPerRow % info.bytesPerBlock != 0) {
            const std::size_t rowBytes = r.size.width * info.bytesPerBlock;
            tight.resize(rowBytes * r.size.height);
            for (std::size_t row = 0; row < r.size.height; ++row) {
                std::memcpy(&tight[row * rowBytes], static_cast<const std::byte*>(bytes) + row * bytesPerRow, rowBytes);
            }
            data = tight.data();
            rowLength = 0;
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        if (cube) {
            glTextureSubImage3D(name_, lvl, x, y, z, w, h, 1, f.format, f.type, data);
        } else {
            glTextureSubImage2D(name_, lvl, x, y, w, h, f.format, f.type, data);
        }
        // Row length goes back to 0, the value resetState sets and the other transfers expect.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    // A single error check covers every path above.
    if (const GLenum e = takeGlError(); e != GL_NO_ERROR) {
        setError(error, "Cannot upload texture \"" + label() + "\": " + glErrorText(e));
        return false;
    }
    return true;
}

bool GlTexture::readRegion(void* bytes, std::size_t bytesPerRow, const Region& r, std::size_t level,
                           std::size_t slice, std::string* error) const {
    const PixelFormatInfo info = pixelFormatInfo(pixelFormat());
    if (info.compressed) {
        // Only uncompressed textures are read back.
        setError(error, "texture \"" + label() + "\" is compressed: the gl device reads back only uncompressed textures");
        return false;
    }
    core_->makeCurrent();
    core_->held.settle(serial_);
    if (!ensureStorage(error)) return false;
    takeGlError();
    const GlPixelFormat f = glPixelFormat(pixelFormat());
    const std::size_t rowBytes = r.size.width * info.bytesPerBlock;
    const bool direct = bytesPerRow % info.bytesPerBlock == 0;
    std::vector<std::byte> tight;
    void* target = bytes;
    if (!direct) {
        tight.resize(rowBytes * r.size.height);
        target = tight.data();
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, direct ? static_cast<GLint>(bytesPerRow / info.bytesPerBlock) : 0);
    // GL is told the byte count it writes: full strides for all rows but the last, which is only
    // rowBytes, so the caller needs no padding after the final row. With a stride of 1024, rows of
    // 800 bytes and height 3 this is 2848.
    const std::size_t size = (direct ? bytesPerRow : rowBytes) * (r.size.height - 1) + rowBytes;
    glGetTextureSubImage(name_, static_cast<GLint>(level), static_cast<GLint>(r.origin.x),
                         static_cast<GLint>(r.origin.y), static_cast<GLint>(slice), static_cast<GLsizei>(r.size.width),
                         static_cast<GLsizei>(r.size.height), 1, f.format, f.type, static_cast<GLsizei>(size), target);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // An indirect read lands tightly first and is then spread into the caller's stride row by row.
    if (!direct) {
        for (std::size_t row = 0; row < r.size.height; ++row) {
            std::memcpy(static_cast<std::byte*>(bytes) + row * bytesPerRow, &tight[row * rowBytes], rowBytes);
        }
    }
    if (const GLenum e = takeGlError(); e != GL_NO_ERROR) {
        setError(error, "Cannot read texture \"" + label() + "\": " + glErrorText(e));
        return false;
    }
    return true;
}

// --- sampler ---

GlSamplerState::GlSamplerState(std::shared_ptr<GlCore> core, std::uint64_t deviceId, const SamplerDescriptor& d)
    : SamplerState(deviceId, d), core_(std::move(core)) {
    core_->makeCurrent();
    glCreateSamplers(1, &name_);
    glSamplerParameteri(name_, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(glMinFilter(d.minFilter, d.mipFilter)));
    glSamplerParameteri(name_, GL_TEXTURE_MAG_FILTER,
                        d.magFilter == SamplerMinMagFilter::Linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(name_, GL_TEXTURE_WRAP_S, static_cast<GLint>(glAddressMode(d.sAddressMode)));
    glSamplerParameteri(name_, GL_TEXTURE_WRAP_T, static_cast<GLint>(glAddressMode(d.tAddressMode)));
    glSamplerParameteri(name_, GL_TEXTURE_WRAP_R, static_cast<GLint>(glAddressMode(d.rAddressMode)));
    // Clamp-to-border addressing samples transparent black.
    const GLfloat transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glSamplerParameterfv(name_, GL_TEXTURE_BORDER_COLOR, transparent);
    glSamplerParameterf(name_, GL_TEXTURE_MIN_LOD, d.lodMinClamp);
    // The maximum LOD is capped at 1000.
    glSamplerParameterf(name_, GL_TEXTURE_MAX_LOD, std::min(d.lodMaxClamp, 1000.0f));
    // Anisotropy is set only when the context supports it.
    if (core_->context->hasAnisotropy()) {
        glSamplerParameterf(name_, GL_TEXTURE_MAX_ANISOTROPY, static_cast<GLfloat>(d.maxAnisotropy));
    }
}

GlSamplerState::~GlSamplerState() {
    if (!core_->makeCurrent()) return;
    // Shadow entries holding this sampler are cleared so a reused name is still bound.
    for (auto& s : core_->state.samplers) {
        if (s == name_) s.reset();
    }
    glDeleteSamplers(1, &name_);
}

// --- pipeline ---

namespace {

// These are the uniform types treated as samplers when finding fixed-sampler slots; sampler types
// not listed here are never marked.
bool isSamplerType(GLint type) {
    switch (type) {
        case GL_SAMPLER_2D: case GL_SAMPLER_CUBE: case GL_SAMPLER_2D_MULTISAMPLE: case GL_SAMPLER_2D_SHADOW:
        case GL_SAMPLER_CUBE_SHADOW: case GL_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_2D:
        case GL_INT_SAMPLER_CUBE: case GL_UNSIGNED_INT_SAMPLER_CUBE: return true;
        default: return false;
    }
}

bool compileStage(GLenum stage, const Function& function, GLuint& shader, std::string& log) {
    const std::string text = std::string("#version 450 core\n#define ") +
                             (stage == GL_VERTEX_SHADER ? "VERTEX_SHADER" : "FRAGMENT_SHADER") + " 1\n" +
                             SHADER_PRELUDE + "\n#line 1\n" + function.source() + "\nvoid main() { " +
                             function.name() + "(); }\n";
    shader = glCreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one byte is allocated even when the driver reports no log; c_str later stops at the
    // log's terminator.
    std::string text2(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, text2.data());
    // A failed shader is still returned in shader, so the caller deletes it.
    log = function.name() + " does not compile: " + nameSourceFiles(text2.c_str(), function.sourceFiles());
    return false;
}

}  // namespace

// A program whose build failed has name 0 and owns nothing.
GlProgram::~GlProgram() {
    if (name == 0 || !core.makeCurrent()) return;
    if (core.state.program == name) core.state.program.reset();
    glDeleteProgram(name);
}

namespace {

void buildProgram(GlCore& core, const RenderPipelineDescriptor& d, GlProgram& p) {
    std::string log;
    GLuint vs = 0, fs = 0;
    bool ok = compileStage(GL_VERTEX_SHADER, *d.vertexFunction, vs, log);
    // The fragment stage is optional; a vertex-only program links without it.
    if (ok && d.fragmentFunction) ok = compileStage(GL_FRAGMENT_SHADER, *d.fragmentFunction, fs, log);
    if (ok) {
        p.name = glCreateProgram();
        glAttachShader(p.name, vs);
        if (fs != 0) glAttachShader(p.name, fs);
        glLinkProgram(p.name);
        GLint linked = GL_FALSE;
        glGetProgramiv(p.name, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            GLint length = 0;
            glGetProgramiv(p.name, GL_INFO_LOG_LENGTH, &length);
            std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
            glGetProgramInfoLog(p.name, length, nullptr, text.data());
            log = "the program does not link: " + std::string(text.c_str());
            ok = false;
        }
    }
    // Shaders are deleted after linking whatever the outcome; an attached shader lives on inside
    // the program.
    if (vs != 0) glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    // Every build attempt is counted, failed ones included.
    ++core.counters.programs;
    if (!ok) {
        // A shader library that does not compile is a damaged install, which a precompiled library
        // cannot be: the draws are skipped, as for a missing function, and the log said once.
        if (p.name != 0) glDeleteProgram(p.name);
        // A failed program keeps name 0 and drawsNothing; build caches it anyway, so pipelines of
        // the same pair share the failure without compiling again.
        p.name = 0;
        p.drawsNothing = true;
        const std::string shader = d.vertexFunction->name() + (d.fragmentFunction ? " and " + d.fragmentFunction->name() : "");
        while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
        // The log is said once per shader-pair name, however many pipelines use the pair.
        if (core.reportedShaders.insert(shader).second) {
            sys::sayLine("the shader " + shader + " does not build, its draws are skipped: " + log);
        }
        return;
    }
    // Which fragment slots the program samples through the fixed-sampler units.
    GLint uniforms = 0;
    // Each active uniform's location and type are read; uniforms with no location, and any that
    // are not samplers, are skipped.
    glGetProgramInterfaceiv(p.name, GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniforms);
    for (GLint i = 0; i < uniforms; ++i) {
        const GLenum props[] = {GL_LOCATION, GL_TYPE};
        GLint values[2] = {-1, 0};
        glGetProgramResourceiv(p.name, GL_UNIFORM, static_cast<GLuint>(i), 2, props, 2, nullptr, values);
        if (values[0] < 0 || !isSamplerType(values[1])) continue;
        GLint unit = -1;
        // The uniform's value is its texture unit; the unit FIXED_FRAGMENT_TEXTURE_UNIT_BASE plus
        // 2 marks slot 2, and any unit outside the slot range is ignored.
        glGetUniformiv(p.name, values[0], &unit);
        const GLint slot = unit - static_cast<GLint>(FIXED_FRAGMENT_TEXTURE_UNIT_BASE);
        if (slot >= 0 && slot < static_cast<GLint>(MAX_SLOTS)) p.fixedSamplerSlots[static_cast<std::size_t>(slot)] = true;
    }
}

// What the program is made of: the GLSL each stage compiles.
std::string programKey(const RenderPipelineDescriptor& d) {
    // The key is names and sources, not function objects, so identical functions from different
    // pipelines share a program.
    std::string key = d.vertexFunction->name() + '\n' + d.vertexFunction->source();
    // The NUL separator keeps a vertex-only pipeline from producing the same key as a pair whose
    // parts concatenate to the same text.
    key += '\0';
    if (d.fragmentFunction) key += d.fragmentFunction->name() + '\n' + d.fragmentFunction->source();
    return key;
}

}  // namespace

void GlRenderPipelineState::build() {
    core_->makeCurrent();
    const RenderPipelineDescriptor& d = descriptor();
    std::string key = programKey(d);
    // A cached program, built or failed, is reused as it is.
    if (auto it = core_->programs.find(key); it != core_->programs.end()) {
        program_ = it->second;
        return;
    }
    program_ = std::make_shared<GlProgram>(*core_);
    // The program is built first and cached after, so a failed build is cached just as a linked
    // one is.
    buildProgram(*core_, d, *program_);
    core_->programs.emplace(std::move(key), program_);
}

}  // namespace mtl::gl
