#pragma once
// Command recording: a queue hands out command buffers, a command buffer opens render command
// encoders on pass descriptors, an encoder records its calls as typed RecordedCalls plus a byte
// arena (inline bytes are copied at the call), and commit() has the device replay them. The record
// stays readable after commit: it is the trace tests inspect.
//
// Decisions: storage is pooled and reused (a queue reuses a command buffer nobody else holds, a
// command buffer reuses its encoders and vectors), so a steady frame allocates nothing. A call
// that is misuse (a slot above 7, more than 4 KiB of bytes, a memoryless texture bound for
// sampling, a draw of vertices past its vertex buffer, a call after endEncoding) is not
// recorded; its message goes to errors() and, for the first few per device, to stderr.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mtl/Descriptors.h"
#include "platform/mtl/Resources.h"
#include "platform/mtl/Types.h"

namespace mtl {

class Device;
class CommandBuffer;
class CommandQueue;

enum class CallKind : std::uint8_t {
    SetFrontFacingWinding,
    SetCullMode,
    SetRenderPipelineState,
    SetDepthStencilState,
    SetVertexBuffer,
    SetVertexBytes,
    SetFragmentBytes,
    SetVertexTexture,
    SetFragmentTexture,
    SetFragmentSamplerState,
    DrawPrimitives,
    DrawIndexedPrimitives,
};
std::string_view name(CallKind kind);

// One recorded encoder call; only the fields of its kind are set.
struct RecordedCall {
    CallKind kind = CallKind::DrawPrimitives;
    Winding winding = Winding::Clockwise;
    CullMode cullMode = CullMode::None;
    PrimitiveType primitiveType = PrimitiveType::Triangle;
    IndexType indexType = IndexType::UInt16;
    std::size_t index = 0;         // binding slot of a set call
    std::size_t offset = 0;        // vertex buffer offset, or index buffer offset
    std::size_t vertexStart = 0;
    std::size_t vertexCount = 0;
    std::size_t indexCount = 0;
    std::size_t bytesOffset = 0;   // inline bytes: position in the command buffer's arena
    std::size_t bytesLength = 0;
    std::shared_ptr<RenderPipelineState> pipelineState;
    std::shared_ptr<DepthStencilState> depthStencilState;
    std::shared_ptr<Buffer> buffer;  // vertex buffer, or index buffer of an indexed draw
    std::shared_ptr<Texture> texture;
    std::shared_ptr<SamplerState> samplerState;
};

// One render pass as encoded: the descriptor copied when the encoder opened, the encoder's label
// and the range of its calls in CommandBuffer::calls().
struct RecordedPass {
    RenderPassDescriptor descriptor;
    std::string label;
    std::size_t firstCall = 0;
    std::size_t callCount = 0;
    bool ended = false;
};

class RenderCommandEncoder {
public:
    RenderCommandEncoder(const RenderCommandEncoder&) = delete;
    RenderCommandEncoder& operator=(const RenderCommandEncoder&) = delete;

    const std::string& label() const;
    void setLabel(std::string_view label);

    void setFrontFacingWinding(Winding winding);
    void setCullMode(CullMode mode);
    void setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& state);
    void setDepthStencilState(const std::shared_ptr<DepthStencilState>& state);
    void setVertexBuffer(const std::shared_ptr<Buffer>& buffer, std::size_t offset, std::size_t index);
    void setVertexBytes(const void* bytes, std::size_t length, std::size_t index);
    void setFragmentBytes(const void* bytes, std::size_t length, std::size_t index);
    void setVertexTexture(const std::shared_ptr<Texture>& texture, std::size_t index);
    void setFragmentTexture(const std::shared_ptr<Texture>& texture, std::size_t index);
    void setFragmentSamplerState(const std::shared_ptr<SamplerState>& sampler, std::size_t index);
    void drawPrimitives(PrimitiveType type, std::size_t vertexStart, std::size_t vertexCount);
    void drawIndexedPrimitives(PrimitiveType type, std::size_t indexCount, IndexType indexType,
                               const std::shared_ptr<Buffer>& indexBuffer, std::size_t indexBufferOffset);
    void endEncoding();

    bool ended() const { return ended_; }

    // For CommandBuffer only.
    RenderCommandEncoder() = default;

private:
    friend class CommandBuffer;
    bool accept(std::string_view call);
    bool checkSlot(std::string_view call, std::size_t index);
    bool checkResource(std::string_view call, const Resource* resource);
    void reject(std::string message);
    void setBytes(CallKind kind, const void* bytes, std::size_t length, std::size_t index);
    void setTexture(CallKind kind, const std::shared_ptr<Texture>& texture, std::size_t index);
    bool checkDraw(CallKind kind, PrimitiveType type);
    bool checkVertexRange(std::size_t vertexStart, std::size_t vertexCount);
    RecordedCall& push(CallKind kind);

    CommandBuffer* commandBuffer_ = nullptr;
    std::size_t passIndex_ = 0;
    bool ended_ = true;
    // What a draw needs to be checked against.
    std::shared_ptr<RenderPipelineState> pipeline_;
    bool pipelineValid_ = false;
    // The bound vertex buffers (kept alive by their recorded calls) and their offsets.
    struct BoundVertexBuffer {
        const Buffer* buffer = nullptr;
        std::size_t offset = 0;
    };
    std::array<BoundVertexBuffer, MAX_SLOTS> vertexBuffers_{};
};

class CommandBuffer {
public:
    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;
    ~CommandBuffer();

    const std::string& label() const { return label_; }
    void setLabel(std::string_view label) { label_.assign(label); }
    CommandBufferStatus status() const { return status_; }
    Device& device() const { return *device_; }

    // Opens an encoder on a copy of the descriptor. Null (with a message in errors()) when the
    // descriptor is unusable: no attachment, attachments of different sizes, a memoryless target
    // that is loaded or stored, a resolve without a fitting resolve texture, another encoder still
    // open, or the buffer already committed.
    std::shared_ptr<RenderCommandEncoder> renderCommandEncoder(const RenderPassDescriptor& descriptor);
    // Presents the drawable after this buffer's passes have executed.
    void presentDrawable(const std::shared_ptr<Drawable>& drawable);
    // Replays the recorded passes on the device, then presents. An encoder still open is ended
    // first (with a message); a second commit does nothing (with a message).
    void commit();

    // The trace.
    std::span<const RecordedPass> passes() const { return {passes_.data(), passCount_}; }
    std::span<const RecordedCall> calls() const { return calls_; }
    std::span<const RecordedCall> calls(const RecordedPass& pass) const {
        return std::span<const RecordedCall>(calls_).subspan(pass.firstCall, pass.callCount);
    }
    std::span<const std::byte> bytes(const RecordedCall& call) const {
        return std::span<const std::byte>(arena_).subspan(call.bytesOffset, call.bytesLength);
    }
    std::span<const std::shared_ptr<Drawable>> presentedDrawables() const {
        return {drawables_.data(), drawableCount_};
    }
    // Messages of rejected calls, in order.
    const std::vector<std::string>& errors() const { return errors_; }

    // For CommandQueue only.
    CommandBuffer(std::shared_ptr<Device> device, std::weak_ptr<CommandQueue> queue)
        : device_(std::move(device)), queue_(std::move(queue)) {}
    void reset();

private:
    friend class RenderCommandEncoder;
    void reportError(std::string message);
    std::size_t storeBytes(const void* bytes, std::size_t length);
    bool checkPassDescriptor(const RenderPassDescriptor& d, std::string& message) const;

    std::shared_ptr<Device> device_;
    std::weak_ptr<CommandQueue> queue_;
    std::string label_;
    CommandBufferStatus status_ = CommandBufferStatus::NotEnqueued;
    std::vector<RecordedPass> passes_;  // slots reused; the first passCount_ are live
    std::size_t passCount_ = 0;
    std::vector<RecordedCall> calls_;
    std::vector<std::byte> arena_;
    std::vector<std::shared_ptr<Drawable>> drawables_;
    std::size_t drawableCount_ = 0;
    std::vector<std::shared_ptr<RenderCommandEncoder>> encoders_;
    RenderCommandEncoder* openEncoder_ = nullptr;
    std::vector<std::string> errors_;
};

class CommandQueue : public std::enable_shared_from_this<CommandQueue> {
public:
    explicit CommandQueue(std::shared_ptr<Device> device) : device_(std::move(device)) {}
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    const std::string& label() const { return label_; }
    void setLabel(std::string_view label) { label_.assign(label); }
    Device& device() const { return *device_; }

    // A fresh command buffer (pooled storage: one nobody holds any more is reused).
    std::shared_ptr<CommandBuffer> commandBuffer();
    // The most recently committed command buffer of this queue, for tests to read its trace.
    const std::shared_ptr<CommandBuffer>& lastCommittedCommandBuffer() const { return lastCommitted_; }
    // How many command buffers this queue has had committed.
    std::uint64_t committedCount() const { return committedCount_; }

private:
    friend class CommandBuffer;
    std::shared_ptr<Device> device_;
    std::string label_;
    std::vector<std::shared_ptr<CommandBuffer>> pool_;
    std::shared_ptr<CommandBuffer> lastCommitted_;
    std::uint64_t committedCount_ = 0;
};

}  // namespace mtl
