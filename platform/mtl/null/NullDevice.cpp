// The null backend: objects keep their bytes in CPU memory (so uploads read back exactly) and a
// committed command buffer is only counted. Linear textures share their buffer's bytes.
#include <cstring>
#include <vector>

#include "platform/mtl/Device.h"

namespace mtl {
namespace {

// Keeps texel bytes either in its own vectors or in the contents of the buffer it was made from.
// Uploads and reads are plain row copies that share one row-addressing scheme, so bytes written
// come back unchanged.
class NullTexture final : public Texture {
public:
    NullTexture(std::uint64_t deviceId, const TextureDescriptor& d) : Texture(deviceId, d) {
        // Memoryless and multisample textures get no private storage, so images_ stays empty for
        // them.
        if (d.storageMode == StorageMode::Memoryless || d.sampleCount > 1) return;
        // Images are stored slice-major at index slice * levels + level, the same index rows()
        // uses. For example, with 3 levels, slice 1 level 2 is index 5.
        images_.resize(sliceCount() * mipmapLevelCount());
        for (std::size_t s = 0; s < sliceCount(); ++s) {
            for (std::size_t l = 0; l < mipmapLevelCount(); ++l) {
                // Each image is tightly packed, with no row padding: bytes of one row of blocks
                // times the number of block rows.
                images_[s * mipmapLevelCount() + l].resize(tightBytesPerRow(l) * rowCount(l));
            }
        }
    }
    // A buffer-backed texture allocates nothing; offset and bytesPerRow say where its bytes start
    // in the buffer and how far apart its rows are.
    NullTexture(std::uint64_t deviceId, const TextureDescriptor& d, std::shared_ptr<Buffer> buffer,
                std::size_t offset, std::size_t bytesPerRow)
        : Texture(deviceId, d) {
        setBacking(std::move(buffer), offset, bytesPerRow);
    }

protected:
    // Source rows are bytesPerRow apart and image rows are one pitch apart; only the region's
    // width in bytes is copied per row. It always reports success and leaves the error string
    // alone.
    bool uploadRegion(const Region& r, std::size_t level, std::size_t slice, const void* bytes,
                      std::size_t bytesPerRow, std::string*) override {
        const ImageRows image = rows(level, slice);
        forRows(r, image.pitch, [&](std::size_t row, std::size_t at, std::size_t n) {
            std::memcpy(image.base + at, static_cast<const std::byte*>(bytes) + row * bytesPerRow, n);
        });
        return true;
    }
    bool readRegion(void* bytes, std::size_t bytesPerRow, const Region& r, std::size_t level, std::size_t slice,
                    std::string*) const override {
        // rows() is non-const and hands out a writable pointer, so it is reached through
        // const_cast; this path only reads through that pointer.
        const ImageRows image = const_cast<NullTexture*>(this)->rows(level, slice);
        forRows(r, image.pitch, [&](std::size_t row, std::size_t at, std::size_t n) {
            std::memcpy(static_cast<std::byte*>(bytes) + row * bytesPerRow, image.base + at, n);
        });
        return true;
    }

private:
    // Rounds up to whole rows of blocks. For example, a height of 10 with a block height of 4
    // gives 3 rows.
    std::size_t rowCount(std::size_t level) const {
        const std::size_t bh = pixelFormatInfo(pixelFormat()).blockHeight;
        return (levelHeight(level) + bh - 1) / bh;
    }
    // A plain struct, not a pair taken apart: lambdas may not capture structured bindings in clang 15.
    struct ImageRows {
        std::byte* base;
        std::size_t pitch;
    };
    ImageRows rows(std::size_t level, std::size_t slice) {
        // For buffer-backed textures the address depends on neither level nor slice: every one
        // starts at bufferOffset() with the buffer's pitch.
        if (buffer()) return {static_cast<std::byte*>(buffer()->contents()) + bufferOffset(), bufferBytesPerRow()};
        return {images_[slice * mipmapLevelCount() + level].data(), tightBytesPerRow(level)};
    }
    // Calls f(row of the region, byte position in the image, bytes of the row) for each row (of blocks).
    template <class F>
    void forRows(const Region& r, std::size_t imagePitch, F f) const {
        const PixelFormatInfo info = pixelFormatInfo(pixelFormat());
        const std::size_t rows = (r.size.height + info.blockHeight - 1) / info.blockHeight;
        const std::size_t rowBytes = (r.size.width + info.blockWidth - 1) / info.blockWidth * info.bytesPerBlock;
        const std::size_t x = r.origin.x / info.blockWidth * info.bytesPerBlock;
        const std::size_t y = r.origin.y / info.blockHeight;
        for (std::size_t row = 0; row < rows; ++row) f(row, (y + row) * imagePitch + x, rowBytes);
    }

    // One byte vector per (slice, level), sized in the constructor.
    std::vector<std::vector<std::byte>> images_;
};

// Owns a vector of `length` bytes and publishes its address as contents(); textures made from the
// buffer read and write those same bytes.
class NullBuffer final : public Buffer {
public:
    NullBuffer(std::uint64_t deviceId, const void* bytes, std::size_t length, StorageMode mode)
        : Buffer(deviceId, length, mode), bytes_(length) {
        // With null `bytes`, the storage keeps the zeros the vector was built with.
        if (bytes != nullptr) std::memcpy(bytes_.data(), bytes, length);
        setContents(bytes_.data());
    }

protected:
    // Hands the texture its own shared pointer, so the texture reaches these bytes through
    // buffer()->contents().
    std::shared_ptr<Texture> makeTexture(std::shared_ptr<Buffer> self, const TextureDescriptor& d, std::size_t offset,
                                         std::size_t bytesPerRow, std::string*) override {
        return std::make_shared<NullTexture>(deviceId(), d, std::move(self), offset, bytesPerRow);
    }

private:
    std::vector<std::byte> bytes_;
};

class NullSamplerState final : public SamplerState {
public:
    NullSamplerState(std::uint64_t id, const SamplerDescriptor& d) : SamplerState(id, d) {}
};
class NullDepthStencilState final : public DepthStencilState {
public:
    NullDepthStencilState(std::uint64_t id, const DepthStencilDescriptor& d) : DepthStencilState(id, d) {}
};
class NullRenderPipelineState final : public RenderPipelineState {
public:
    NullRenderPipelineState(std::uint64_t id, const RenderPipelineDescriptor& d) : RenderPipelineState(id, d) {}
};

// Draws nothing: present and composite succeed at once, and execute only adds to counters.
class NullDevice final : public Device {
public:
    std::string name() const override { return "Null device"; }
    bool isNull() const override { return true; }
    bool presentTexture(const Texture&, std::size_t, std::size_t, std::string*) override { return true; }
    bool compositeTexture(const Texture&, std::size_t, std::size_t, std::size_t, std::size_t, std::string*) override {
        return true;
    }
    bool supportsCompressedAstc() const override { return true; }
    DeviceCounters counters() const override { return counters_; }

    // Adds one commit, the number of passes, and one draw per DrawPrimitives or
    // DrawIndexedPrimitives call; other call kinds are ignored. For example, 2 passes with 3 plain
    // draws and 1 indexed draw add 1 commit, 2 passes and 4 draws.
    void execute(const CommandBuffer& commandBuffer) override {
        ++counters_.commits;
        counters_.passes += commandBuffer.passes().size();
        for (const RecordedCall& call : commandBuffer.calls()) {
            if (call.kind == CallKind::DrawPrimitives || call.kind == CallKind::DrawIndexedPrimitives) {
                ++counters_.draws;
            }
        }
    }

protected:
    // Creation never fails here and never writes the error string.
    std::shared_ptr<Buffer> makeBuffer(const void* bytes, std::size_t length, StorageMode mode, std::string*) override {
        return std::make_shared<NullBuffer>(id(), bytes, length, mode);
    }
    std::shared_ptr<Texture> makeTexture(const TextureDescriptor& d, std::string*) override {
        return std::make_shared<NullTexture>(id(), d);
    }
    std::shared_ptr<SamplerState> makeSamplerState(const SamplerDescriptor& d, std::string*) override {
        return std::make_shared<NullSamplerState>(id(), d);
    }
    std::shared_ptr<DepthStencilState> makeDepthStencilState(const DepthStencilDescriptor& d, std::string*) override {
        return std::make_shared<NullDepthStencilState>(id(), d);
    }
    std::shared_ptr<RenderPipelineState> makeRenderPipelineState(const RenderPipelineDescriptor& d,
                                                                 std::string*) override {
        return std::make_shared<NullRenderPipelineState>(id(), d);
    }

private:
    // Totals over the device's whole life; counters() returns a copy.
    DeviceCounters counters_;
};

}  // namespace

// Each call makes a separate device with its own counters starting from their defaults.
std::shared_ptr<Device> createNullDevice() { return std::make_shared<NullDevice>(); }

}  // namespace mtl
