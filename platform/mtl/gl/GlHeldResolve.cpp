/*
 * Keeps back at most one multisample colour resolve, performed later as a framebuffer blit into
 * the target texture. hold records the source framebuffer, both serials and the size after
 * finishing any earlier hold. settle, beforePass and forget then do it, drop it or leave it
 * according to which serials upcoming work touches, and presenting hands out the source
 * framebuffer to show directly.
 */
#include "platform/mtl/gl/GlHeldResolve.h"

#include <cassert>

#include "platform/mtl/CommandBuffer.h"
#include "platform/mtl/gl/GlBackend.h"

namespace mtl::gl {

namespace {

// A null texture gives 0, which involves() never matches; non-null ones are cast to GlTexture
// unchecked.
std::uint64_t serialOf(const std::shared_ptr<Texture>& t) {
    return t ? static_cast<const GlTexture*>(t.get())->serial() : 0;
}

}  // namespace

void HeldResolve::hold(GLuint from, const GlTexture& source, const GlTexture& target, GLint width, GLint height,
                       bool invalidate) {
    // held_ fits only one resolve, so the earlier one is done, not overwritten.
    settle(0);
    held_ = Held{from, &target, source.serial(), target.serial(), width, height, invalidate};
}

void HeldResolve::settle(std::uint64_t serial) {
    // settle(0) does whatever is held; settle(7) acts only when 7 is the source or target serial.
    if (!held_ || (serial != 0 && !involves(serial))) return;
    const Held h = *held_;
    // Cleared before the blit, so the record is gone even when no target framebuffer comes back
    // and the copy is skipped.
    held_.reset();
    std::string problem;
    const GLuint to = core_.framebuffer(h.to, 0, 0, nullptr, 0, 0, problem);
    if (to != 0) {
        glBlitNamedFramebuffer(h.from, to, 0, 0, h.width, h.height, 0, 0, h.width, h.height, GL_COLOR_BUFFER_BIT,
                               GL_NEAREST);
        ++core_.counters.apiCalls;
    }
    if (h.invalidate) {
        const GLenum colour = GL_COLOR_ATTACHMENT0;
        glInvalidateNamedFramebufferData(h.from, 1, &colour);
        ++core_.counters.apiCalls;
    }
}

void HeldResolve::beforePass(const CommandBuffer& commandBuffer, const RecordedPass& pass) {
    if (!held_) return;
    const auto involved = [&](const std::shared_ptr<Texture>& t) { return involves(serialOf(t)); };
    bool sampled = false;
    for (const RecordedCall& call : commandBuffer.calls(pass)) {
        if (call.kind == CallKind::SetFragmentTexture || call.kind == CallKind::SetVertexTexture) {
            // A sampled source or target must show resolved contents, which forces the resolve
            // below.
            sampled = sampled || involved(call.texture);
        }
    }
    const auto& ca = pass.descriptor.colorAttachments[0];
    const auto& da = pass.descriptor.depthAttachment;
    // The pass replaces the source without loading it and resolves again into the same target at
    // level 0.
    const bool overwrites = serialOf(ca.texture) == held_->source && ca.loadAction != LoadAction::Load &&
                            serialOf(ca.resolveTexture) == held_->target && ca.resolveLevel == 0 &&
                            (ca.storeAction == StoreAction::MultisampleResolve ||
                             ca.storeAction == StoreAction::StoreAndMultisampleResolve);
    if (overwrites && !sampled) {
        held_.reset();
    } else if (sampled || involved(ca.texture) || involved(ca.resolveTexture) || involved(da.texture) ||
               involved(da.resolveTexture)) {
        settle(0);
    }
    // Anything still held is touched by none of the pass's attachments.
    assert(!held_ || (!involved(ca.texture) && !involved(ca.resolveTexture) && !involved(da.texture) &&
                      !involved(da.resolveTexture)));
}

GLuint HeldResolve::presenting(std::uint64_t serial) {
    lastPresented_ = serial;
    // lastPresented_ is recorded even when nothing is held.
    return held_ && held_->target == serial ? held_->from : 0;
}

void HeldResolve::forget(std::uint64_t serial, bool sourceFramebufferGoes) {
    if (!held_) return;
    // A dying target needs no resolve, so it is dropped. A source keeping its framebuffer stays
    // held.
    if (held_->target == serial) {
        held_.reset();
    } else if (sourceFramebufferGoes) {
        settle(0);
    }
}

}  // namespace mtl::gl
