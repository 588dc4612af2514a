// Recording of encoder calls into pooled storage, with the checks that turn misuse into messages.
#include "platform/mtl/CommandBuffer.h"

#include <cstring>
#include <limits>

#include "platform/mtl/Device.h"

namespace mtl {

// Maps each kind to the name of the encoder method that records it. setBytes, setTexture and
// checkDraw use it to name the call in their messages. Every enumerator has a case, so the
// trailing "unknown" is reached only by a value cast from an integer outside the enum.
std::string_view name(CallKind kind) {
    switch (kind) {
        case CallKind::SetFrontFacingWinding: return "setFrontFacingWinding";
        case CallKind::SetCullMode: return "setCullMode";
        case CallKind::SetRenderPipelineState: return "setRenderPipelineState";
        case CallKind::SetDepthStencilState: return "setDepthStencilState";
        case CallKind::SetVertexBuffer: return "setVertexBuffer";
        case CallKind::SetVertexBytes: return "setVertexBytes";
        case CallKind::SetFragmentBytes: return "setFragmentBytes";
        case CallKind::SetVertexTexture: return "setVertexTexture";
        case CallKind::SetFragmentTexture: return "setFragmentTexture";
        case CallKind::SetFragmentSamplerState: return "setFragmentSamplerState";
        case CallKind::DrawPrimitives: return "drawPrimitives";
        case CallKind::DrawIndexedPrimitives: return "drawIndexedPrimitives";
    }
    return "unknown";
}

// --- encoder ---

const std::string& RenderCommandEncoder::label() const {
    // A static empty string lets label() return a reference even from a detached encoder, whose
    // commandBuffer_ was nulled by reset() or the buffer's destructor.
    static const std::string NONE;
    return commandBuffer_ ? commandBuffer_->passes_[passIndex_].label : NONE;
}

void RenderCommandEncoder::setLabel(std::string_view label) {
    // The label is stored in the pass record rather than the encoder, so it stays in the trace
    // after the encoder object is reused for a later pass.
    if (!accept("setLabel")) return;
    commandBuffer_->passes_[passIndex_].label.assign(label);
}

// Reached only after accept() has passed, so commandBuffer_ is non-null here; checkSlot and
// checkResource are always called after accept in the same condition.
void RenderCommandEncoder::reject(std::string message) { commandBuffer_->reportError(std::move(message)); }

// Gate for every encoder call. A detached encoder is refused silently because it has no buffer to
// report to. An ended one is refused with a message such as "setCullMode after endEncoding:
// ignored".
bool RenderCommandEncoder::accept(std::string_view call) {
    if (commandBuffer_ == nullptr) return false;  // its command buffer is gone
    if (!ended_) return true;
    reject(std::string(call) + " after endEncoding: ignored");
    return false;
}

bool RenderCommandEncoder::checkSlot(std::string_view call, std::size_t index) {
    // Valid slots are 0 to MAX_SLOTS - 1; an index equal to MAX_SLOTS is the first one refused.
    if (index < MAX_SLOTS) return true;
    reject(std::string(call) + " at index " + std::to_string(index) + ": slots are 0 to " +
           std::to_string(MAX_SLOTS - 1));
    return false;
}

bool RenderCommandEncoder::checkResource(std::string_view call, const Resource* resource) {
    // A null resource passes because null means unbinding. setRenderPipelineState and
    // drawIndexedPrimitives refuse null themselves afterwards.
    if (resource == nullptr || resource->deviceId() == commandBuffer_->device_->id()) return true;
    reject(std::string(call) + " with an object of another device: ignored");
    return false;
}

// Appends a default call, sets its kind and counts it in the current pass. The pass's range stays
// contiguous because only one encoder can be open at a time. The returned reference is invalidated
// by the next emplace_back, so callers fill it at once.
RecordedCall& RenderCommandEncoder::push(CallKind kind) {
    auto& calls = commandBuffer_->calls_;
    calls.emplace_back();
    RecordedCall& call = calls.back();
    call.kind = kind;
    ++commandBuffer_->passes_[passIndex_].callCount;
    return call;
}

void RenderCommandEncoder::setFrontFacingWinding(Winding winding) {
    if (!accept("setFrontFacingWinding")) return;
    // An enum class can still hold an out-of-range value cast from an integer, so the known values
    // are checked one by one.
    if (winding != Winding::Clockwise && winding != Winding::CounterClockwise) {
        reject("setFrontFacingWinding with an unknown winding");
        return;
    }
    push(CallKind::SetFrontFacingWinding).winding = winding;
}

void RenderCommandEncoder::setCullMode(CullMode mode) {
    if (!accept("setCullMode")) return;
    if (mode != CullMode::None && mode != CullMode::Front && mode != CullMode::Back) {
        reject("setCullMode with an unknown cull mode");
        return;
    }
    push(CallKind::SetCullMode).cullMode = mode;
}

void RenderCommandEncoder::setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& state) {
    if (!accept("setRenderPipelineState") || !checkResource("setRenderPipelineState", state.get())) return;
    if (!state) {
        reject("setRenderPipelineState with no state");
        return;
    }
    // The pipeline must fit the pass's attachments, as the draws that follow will use both.
    const RenderPassDescriptor& pass = commandBuffer_->passes_[passIndex_].descriptor;
    const RenderPipelineDescriptor& p = state->descriptor();
    const auto& colour = pass.colorAttachments[0].texture;
    const auto& depth = pass.depthAttachment.texture;
    const PixelFormat colourFormat = colour ? colour->pixelFormat() : PixelFormat::Invalid;
    const PixelFormat depthFormat = depth ? depth->pixelFormat() : PixelFormat::Invalid;
    // Samples come from the colour texture, else the depth texture. checkPassDescriptor ensures at
    // least one attachment exists and that both agree on sample count when both are present.
    const std::size_t samples = colour ? colour->sampleCount() : depth ? depth->sampleCount() : 1;
    std::string problem;
    // Only the first mismatch is reported, checked in this order: colour format, depth format,
    // sample count. A missing attachment counts as PixelFormat::Invalid, so the pipeline must also
    // leave that format Invalid.
    if (p.colorAttachments[0].pixelFormat != colourFormat) {
        problem = "colour format " + name(p.colorAttachments[0].pixelFormat) + " but the pass has " + name(colourFormat);
    } else if (p.depthAttachmentPixelFormat != depthFormat) {
        problem = "depth format " + name(p.depthAttachmentPixelFormat) + " but the pass has " + name(depthFormat);
    } else if (p.rasterSampleCount != samples) {
        problem = "sample count " + std::to_string(p.rasterSampleCount) + " but the pass has " + std::to_string(samples);
    }
    if (!problem.empty()) {
        // A refused pipeline is not recorded and leaves pipeline_ as it was; clearing
        // pipelineValid_ is what makes checkDraw refuse every draw until a fitting pipeline is
        // set.
        pipelineValid_ = false;
        reject("setRenderPipelineState \"" + state->label() + "\": the pipeline has " + problem +
               "; draws are ignored until a fitting pipeline is set");
        return;
    }
    pipeline_ = state;
    pipelineValid_ = true;
    push(CallKind::SetRenderPipelineState).pipelineState = state;
}

void RenderCommandEncoder::setDepthStencilState(const std::shared_ptr<DepthStencilState>& state) {
    if (!accept("setDepthStencilState") || !checkResource("setDepthStencilState", state.get())) return;
    // A null depth-stencil state passes checkResource and is recorded as an unbinding; there is no
    // fit check against the pass.
    push(CallKind::SetDepthStencilState).depthStencilState = state;
}

void RenderCommandEncoder::setVertexBuffer(const std::shared_ptr<Buffer>& buffer, std::size_t offset,
                                           std::size_t index) {
    if (!accept("setVertexBuffer") || !checkSlot("setVertexBuffer", index) ||
        !checkResource("setVertexBuffer", buffer.get())) {
        return;
    }
    // An offset equal to the length is allowed and leaves zero bytes available, which
    // checkVertexRange then catches. Refusing larger offsets keeps that method's length minus
    // offset from wrapping. A null buffer is recorded and clears the slot, so draws that need it
    // fail in checkDraw.
    if (buffer && offset > buffer->length()) {
        reject("setVertexBuffer offset " + std::to_string(offset) + " beyond the buffer's " +
               std::to_string(buffer->length()) + " bytes");
        return;
    }
    vertexBuffers_[index] = {buffer.get(), offset};
    RecordedCall& call = push(CallKind::SetVertexBuffer);
    call.buffer = buffer;
    call.offset = offset;
    call.index = index;
}

void RenderCommandEncoder::setBytes(CallKind kind, const void* bytes, std::size_t length, std::size_t index) {
    const std::string_view call = name(kind);
    if (!accept(call) || !checkSlot(call, index)) return;
    // Inline bytes must be 1 to MAX_INLINE_BYTES long and come from a non-null pointer.
    if (bytes == nullptr || length == 0 || length > MAX_INLINE_BYTES) {
        reject(std::string(call) + " of " + std::to_string(length) + " bytes at index " + std::to_string(index) +
               ": 1 to " + std::to_string(MAX_INLINE_BYTES) + " bytes are allowed");
        return;
    }
    // The bytes are copied at the call, so the caller may reuse its memory right away. The call
    // keeps an arena offset rather than a pointer because the arena may reallocate as it grows.
    const std::size_t at = commandBuffer_->storeBytes(bytes, length);
    RecordedCall& recorded = push(kind);
    recorded.index = index;
    recorded.bytesOffset = at;
    recorded.bytesLength = length;
}

void RenderCommandEncoder::setVertexBytes(const void* bytes, std::size_t length, std::size_t index) {
    setBytes(CallKind::SetVertexBytes, bytes, length, index);
}

void RenderCommandEncoder::setFragmentBytes(const void* bytes, std::size_t length, std::size_t index) {
    setBytes(CallKind::SetFragmentBytes, bytes, length, index);
}

void RenderCommandEncoder::setTexture(CallKind kind, const std::shared_ptr<Texture>& texture, std::size_t index) {
    const std::string_view call = name(kind);
    if (!accept(call) || !checkSlot(call, index) || !checkResource(call, texture.get())) return;
    if (texture) {
        std::string problem;
        // Memoryless is checked first, so a memoryless texture that also lacks shader read gets
        // the memoryless message. A null texture skips both checks and is recorded as an
        // unbinding.
        if (texture->storageMode() == StorageMode::Memoryless) {
            problem = "it is memoryless and can never be sampled";
        } else if ((texture->usage() & TextureUsageShaderRead) == 0) {
            problem = "its usage lacks shader read";
        }
        if (!problem.empty()) {
            reject(std::string(call) + " \"" + texture->label() + "\": " + problem);
            return;
        }
    }
    RecordedCall& recorded = push(kind);
    recorded.texture = texture;
    recorded.index = index;
}

void RenderCommandEncoder::setVertexTexture(const std::shared_ptr<Texture>& texture, std::size_t index) {
    setTexture(CallKind::SetVertexTexture, texture, index);
}

void RenderCommandEncoder::setFragmentTexture(const std::shared_ptr<Texture>& texture, std::size_t index) {
    setTexture(CallKind::SetFragmentTexture, texture, index);
}

void RenderCommandEncoder::setFragmentSamplerState(const std::shared_ptr<SamplerState>& sampler, std::size_t index) {
    if (!accept("setFragmentSamplerState") || !checkSlot("setFragmentSamplerState", index) ||
        !checkResource("setFragmentSamplerState", sampler.get())) {
        return;
    }
    // Samplers get only the slot and device checks; a null sampler is recorded.
    RecordedCall& call = push(CallKind::SetFragmentSamplerState);
    call.samplerState = sampler;
    call.index = index;
}

// Checks shared by both draw kinds, in this order: the call is accepted, a fitting pipeline is
// set, the primitive type is known, and every attribute the pipeline reads has a buffer bound.
// Passing the last check lets checkVertexRange dereference bound buffers without a null test.
bool RenderCommandEncoder::checkDraw(CallKind kind, PrimitiveType type) {
    const std::string_view call = name(kind);
    if (!accept(call)) return false;
    if (!pipelineValid_) {
        reject(std::string(call) + " without a fitting render pipeline state: ignored");
        return false;
    }
    // Values above TriangleStrip are refused, so this relies on TriangleStrip being the largest
    // primitive type.
    if (static_cast<std::uint32_t>(type) > static_cast<std::uint32_t>(PrimitiveType::TriangleStrip)) {
        reject(std::string(call) + " with an unknown primitive type");
        return false;
    }
    // pipeline_ is non-null here, because pipelineValid_ becomes true only where pipeline_ is
    // assigned, and both are cleared together at endEncoding and when an encoder opens.
    if (const auto& vd = pipeline_->descriptor().vertexDescriptor) {
        for (const auto& a : vd->attributes) {
            if (a.format != VertexFormat::Invalid && vertexBuffers_[a.bufferIndex].buffer == nullptr) {
                reject(std::string(call) + ": the pipeline reads vertex buffer " + std::to_string(a.bufferIndex) +
                       " but none is bound");
                return false;
            }
        }
    }
    return true;
}

// Vertices past the end of a bound buffer would be fetched from outside it.
bool RenderCommandEncoder::checkVertexRange(std::size_t vertexStart, std::size_t vertexCount) {
    // Only drawPrimitives calls this; indexed draws are checked against their index buffer alone.
    // A pipeline without a vertex descriptor fetches nothing from buffers, and a zero-count draw
    // fetches nothing, so both pass.
    const auto& vd = pipeline_->descriptor().vertexDescriptor;
    if (!vd || vertexCount == 0) return true;
    // If vertexStart + vertexCount would exceed the size_t range, the draw is refused below
    // regardless of buffer sizes.
    const bool wraps = vertexStart > std::numeric_limits<std::size_t>::max() - vertexCount;
    const std::size_t last = wraps ? std::numeric_limits<std::size_t>::max() : vertexStart + vertexCount - 1;
    for (std::size_t i = 0; i < vd->attributes.size(); ++i) {
        const VertexAttributeDescriptor& a = vd->attributes[i];
        if (a.format == VertexFormat::Invalid) continue;
        const BoundVertexBuffer& bound = vertexBuffers_[a.bufferIndex];
        // Cannot wrap, because setVertexBuffer refused offsets past the length, and checkDraw
        // ensured bound.buffer is non-null.
        const std::size_t available = bound.buffer->length() - bound.offset;
        const std::size_t end = a.offset + byteSize(a.format);
        const std::size_t stride = vd->layouts[a.bufferIndex].stride;
        // last * stride + end <= available, without overflow.
        if (wraps || end > available || (last != 0 && (available - end) / last < stride)) {
            reject("drawPrimitives of " + std::to_string(vertexCount) + " vertices from " + std::to_string(vertexStart) +
                   ": attribute " + std::to_string(i) + " reads past the " + std::to_string(available) +
                   " bytes of vertex buffer " + std::to_string(a.bufferIndex));
            return false;
        }
    }
    return true;
}

void RenderCommandEncoder::drawPrimitives(PrimitiveType type, std::size_t vertexStart, std::size_t vertexCount) {
    if (!checkDraw(CallKind::DrawPrimitives, type) || !checkVertexRange(vertexStart, vertexCount)) return;
    RecordedCall& call = push(CallKind::DrawPrimitives);
    call.primitiveType = type;
    call.vertexStart = vertexStart;
    call.vertexCount = vertexCount;
}

void RenderCommandEncoder::drawIndexedPrimitives(PrimitiveType type, std::size_t indexCount, IndexType indexType,
                                                 const std::shared_ptr<Buffer>& indexBuffer,
                                                 std::size_t indexBufferOffset) {
    // checkResource lets a null index buffer through; the explicit null check after the index-type
    // check refuses it.
    if (!checkDraw(CallKind::DrawIndexedPrimitives, type) ||
        !checkResource("drawIndexedPrimitives", indexBuffer.get())) {
        return;
    }
    if (indexType != IndexType::UInt16 && indexType != IndexType::UInt32) {
        reject("drawIndexedPrimitives with an unknown index type");
        return;
    }
    if (!indexBuffer) {
        reject("drawIndexedPrimitives without an index buffer");
        return;
    }
    const std::size_t indexSize = indexType == IndexType::UInt16 ? 2 : 4;
    // The offset must be a multiple of the index size and not past the end, and the count must fit
    // in the remaining bytes; dividing avoids overflowing indexCount * size. Example: UInt16,
    // length 100, offset 10 allows 90 / 2 = 45 indices, so 46 is refused, and offset 11 is refused
    // for alignment. A count of 0 passes.
    if (indexBufferOffset % indexSize != 0 || indexBufferOffset > indexBuffer->length() ||
        indexCount > (indexBuffer->length() - indexBufferOffset) / indexSize) {
        reject("drawIndexedPrimitives of " + std::to_string(indexCount) + " indices at offset " +
               std::to_string(indexBufferOffset) + " exceeds the index buffer of " +
               std::to_string(indexBuffer->length()) + " bytes");
        return;
    }
    RecordedCall& call = push(CallKind::DrawIndexedPrimitives);
    call.primitiveType = type;
    call.indexCount = indexCount;
    call.indexType = indexType;
    call.buffer = indexBuffer;
    call.offset = indexBufferOffset;
}

void RenderCommandEncoder::endEncoding() {
    if (!accept("endEncoding")) return;
    // The encoder stays attached, so later calls, including a second endEncoding, are refused
    // through accept with a message. openEncoder_ is cleared only if it points at this encoder.
    ended_ = true;
    commandBuffer_->passes_[passIndex_].ended = true;
    if (commandBuffer_->openEncoder_ == this) commandBuffer_->openEncoder_ = nullptr;
    // Drops the pipeline reference so an idle pooled encoder does not keep it alive; the recorded
    // call still holds it.
    pipeline_.reset();
    pipelineValid_ = false;
}

// --- command buffer ---

CommandBuffer::~CommandBuffer() {
    // Encoders that callers still hold outlive the buffer; nulling their pointer makes accept
    // refuse their calls instead of reaching a destroyed buffer.
    for (auto& e : encoders_) e->commandBuffer_ = nullptr;
}

void CommandBuffer::reportError(std::string message) {
    // The device receives a copy before the message is moved into errors_, so every message is
    // kept here whatever the device does with it.
    device_->reportMisuse(message);
    errors_.push_back(std::move(message));
}

std::size_t CommandBuffer::storeBytes(const void* bytes, std::size_t length) {
    constexpr std::size_t ALIGN = 16;
    // Offsets are rounded up to a multiple of 16 from the arena's start. For example, an arena of
    // 20 bytes puts the new bytes at 32, leaving 12 bytes of padding.
    const std::size_t at = (arena_.size() + ALIGN - 1) / ALIGN * ALIGN;
    arena_.resize(at + length);
    std::memcpy(arena_.data() + at, bytes, length);
    return at;
}

// Returns the buffer to an empty, uncommitted state while keeping vector capacity for reuse. Live
// pass descriptors, calls and drawables are cleared so that they drop their references to
// textures, buffers and drawables.
void CommandBuffer::reset() {
    label_.clear();
    status_ = CommandBufferStatus::NotEnqueued;
    for (std::size_t i = 0; i < passCount_; ++i) {
        passes_[i].descriptor = RenderPassDescriptor{};
        passes_[i].label.clear();
    }
    passCount_ = 0;
    calls_.clear();
    arena_.clear();
    for (std::size_t i = 0; i < drawableCount_; ++i) drawables_[i].reset();
    drawableCount_ = 0;
    openEncoder_ = nullptr;
    // An encoder a caller still holds from the previous use must not record into this one.
    for (auto& e : encoders_) {
        e->commandBuffer_ = nullptr;
        e->ended_ = true;
    }
    errors_.clear();
}

// Examines only colour attachment 0 and the depth attachment, and stops at the first problem,
// writing it to message. The order is: presence, device, each attachment's usage, format, level
// and slice, memoryless rules and resolve, then colour and depth agreement.
bool CommandBuffer::checkPassDescriptor(const RenderPassDescriptor& d, std::string& message) const {
    const auto& c = d.colorAttachments[0];
    const auto& z = d.depthAttachment;
    auto foreign = [&](const std::shared_ptr<Texture>& t) { return t && t->deviceId() != device_->id(); };
    if (!c.texture && !z.texture) {
        message = "the pass has neither a colour nor a depth attachment";
        return false;
    }
    if (foreign(c.texture) || foreign(c.resolveTexture) || foreign(z.texture) || foreign(z.resolveTexture)) {
        message = "an attachment belongs to another device";
        return false;
    }
    auto checkAttachment = [&](const RenderPassAttachmentDescriptor& a, const char* what, bool depth) {
        if (!a.texture) return true;
        const Texture& t = *a.texture;
        const PixelFormatInfo info = pixelFormatInfo(t.pixelFormat());
        if ((t.usage() & TextureUsageRenderTarget) == 0) {
            message = std::string(what) + " texture \"" + t.label() + "\" lacks render target usage";
            return false;
        }
        // A depth attachment needs a depth format; a colour attachment needs a colour-renderable
        // one.
        if (depth ? !info.depth : !info.colorRenderable) {
            message = std::string(what) + " texture \"" + t.label() + "\" has pixel format " + name(t.pixelFormat());
            return false;
        }
        if (a.level >= t.mipmapLevelCount() || a.slice >= t.sliceCount()) {
            message = std::string(what) + " level or slice is outside its texture";
            return false;
        }
        // A memoryless texture may not be loaded or stored, but MultisampleResolve alone is
        // allowed because its result goes to the resolve texture.
        if (t.storageMode() == StorageMode::Memoryless &&
            (a.loadAction == LoadAction::Load || a.storeAction == StoreAction::Store ||
             a.storeAction == StoreAction::StoreAndMultisampleResolve)) {
            message = std::string(what) + " texture \"" + t.label() +
                      "\" is memoryless: it cannot be loaded or stored";
            return false;
        }
        const bool resolves = a.storeAction == StoreAction::MultisampleResolve ||
                              a.storeAction == StoreAction::StoreAndMultisampleResolve;
        if (resolves) {
            const auto& r = a.resolveTexture;
            if (t.sampleCount() < 2) {
                message = std::string(what) + " resolves but its texture is not multisampled";
                return false;
            }
            // The resolve target must be single-sample, have the same format and the same size at
            // its resolve level, not be memoryless, and have the level and slice that are named.
            if (!r || r->sampleCount() != 1 || r->pixelFormat() != t.pixelFormat() ||
                r->levelWidth(a.resolveLevel) != t.levelWidth(a.level) ||
                r->levelHeight(a.resolveLevel) != t.levelHeight(a.level) ||
                r->storageMode() == StorageMode::Memoryless || a.resolveLevel >= r->mipmapLevelCount() ||
                a.resolveSlice >= r->sliceCount()) {
                message = std::string(what) + " resolves without a single-sample resolve texture of the same "
                          "format and size";
                return false;
            }
        }
        return true;
    };
    if (!checkAttachment(c, "colour attachment 0", false) || !checkAttachment(z, "depth attachment", true)) {
        return false;
    }
    // This agreement is why setRenderPipelineState can take the pass's sample count from whichever
    // attachment exists.
    if (c.texture && z.texture &&
        (c.texture->levelWidth(c.level) != z.texture->levelWidth(z.level) ||
         c.texture->levelHeight(c.level) != z.texture->levelHeight(z.level) ||
         c.texture->sampleCount() != z.texture->sampleCount())) {
        message = "colour and depth attachments differ in size or sample count";
        return false;
    }
    return true;
}

std::shared_ptr<RenderCommandEncoder> CommandBuffer::renderCommandEncoder(const RenderPassDescriptor& descriptor) {
    // The refusals come in this order: already committed, an encoder already open, then an
    // unusable descriptor. Nothing is recorded for any of them.
    if (status_ != CommandBufferStatus::NotEnqueued) {
        reportError("renderCommandEncoder on a committed command buffer: refused");
        return nullptr;
    }
    if (openEncoder_ != nullptr) {
        reportError("renderCommandEncoder while another encoder is open: refused");
        return nullptr;
    }
    std::string problem;
    if (!checkPassDescriptor(descriptor, problem)) {
        reportError("renderCommandEncoder refused: " + problem);
        return nullptr;
    }
    // Pass slots are reused, and a new one is added only when every existing slot is live.
    // firstCall is calls_.size() because passes run one after another and each appends its calls
    // at the end.
    if (passCount_ == passes_.size()) passes_.emplace_back();
    RecordedPass& pass = passes_[passCount_];
    pass.descriptor = descriptor;
    pass.label.clear();
    pass.firstCall = calls_.size();
    pass.callCount = 0;
    pass.ended = false;

    // Reuse an encoder that no caller holds any more.
    std::shared_ptr<RenderCommandEncoder>* slot = nullptr;
    for (auto& e : encoders_) {
        // A use count of 1 means only encoders_ holds it. No encoder is open at this point, so a
        // reused one is either ended or detached.
        if (e.use_count() == 1) {
            slot = &e;
            break;
        }
    }
    if (slot == nullptr) {
        encoders_.push_back(std::make_shared<RenderCommandEncoder>());
        slot = &encoders_.back();
    }
    RenderCommandEncoder& encoder = **slot;
    encoder.commandBuffer_ = this;
    encoder.passIndex_ = passCount_;
    encoder.ended_ = false;
    encoder.pipeline_.reset();
    encoder.pipelineValid_ = false;
    // Bindings from an earlier pass must not satisfy this pass's draw checks.
    encoder.vertexBuffers_.fill({});
    openEncoder_ = &encoder;
    ++passCount_;
    return *slot;
}

void CommandBuffer::presentDrawable(const std::shared_ptr<Drawable>& drawable) {
    if (status_ != CommandBufferStatus::NotEnqueued) {
        reportError("presentDrawable on a committed command buffer: refused");
        return;
    }
    if (!drawable) {
        reportError("presentDrawable with no drawable: ignored");
        return;
    }
    // Like passes, drawable slots grow only past the capacity already used; the same drawable can
    // be added more than once.
    if (drawableCount_ == drawables_.size()) drawables_.emplace_back();
    drawables_[drawableCount_++] = drawable;
}

// Commit runs synchronously: the status becomes Committed, the device replays the record,
// drawables are presented in the order added, then the status is Completed. An open encoder is
// ended through its own endEncoding, which also clears openEncoder_.
void CommandBuffer::commit() {
    if (status_ != CommandBufferStatus::NotEnqueued) {
        reportError("commit of a command buffer already committed: ignored");
        return;
    }
    if (openEncoder_ != nullptr) {
        reportError("commit with an encoder still open: it was ended");
        openEncoder_->endEncoding();
    }
    status_ = CommandBufferStatus::Committed;
    device_->execute(*this);
    for (std::size_t i = 0; i < drawableCount_; ++i) drawables_[i]->present();
    status_ = CommandBufferStatus::Completed;
    // If the queue is gone, the lastCommitted and count updates are skipped. The pool is searched
    // because only a raw this is at hand, and lastCommitted_ must share the pool's ownership.
    if (auto queue = queue_.lock()) {
        // Find the pooled pointer to this buffer so that lastCommitted shares ownership.
        for (auto& b : queue->pool_) {
            if (b.get() == this) {
                queue->lastCommitted_ = b;
                break;
            }
        }
        ++queue->committedCount_;
    }
}

// --- queue ---

std::shared_ptr<CommandBuffer> CommandQueue::commandBuffer() {
    // Because lastCommitted_ holds a reference, the most recently committed buffer is not reused
    // until a later commit replaces it, which keeps its trace readable. weak_from_this needs the
    // queue to be owned by a shared_ptr; otherwise the weak pointer is empty and commit skips the
    // queue's bookkeeping.
    for (auto& b : pool_) {
        // Free when only the pool holds it (lastCommitted_ counts as a holder).
        if (b.use_count() == 1) {
            b->reset();
            return b;
        }
    }
    pool_.push_back(std::make_shared<CommandBuffer>(device_, weak_from_this()));
    return pool_.back();
}

}  // namespace mtl
