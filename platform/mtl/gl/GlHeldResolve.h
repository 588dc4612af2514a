#pragma once
// The colour resolve the gl backend keeps back until its target's own texels are wanted. Internal
// to the gl backend.
// - A drawable is mostly read by the next presentation alone: presenting it goes from the
//   multisample source straight onto the screen, one copy instead of two, and the drawable never
//   needs storage of its own.
// - Until it is done the target reads as resolved and the source keeps its contents: every upload,
//   read, pass and present goes through this type first; in debug builds a pass that touches a
//   held texture without having asked is an assertion.
// - The next frame's pass over the same source and target drops it unseen.

#include <epoxy/gl.h>

#include <cstdint>
#include <optional>

namespace mtl {
class CommandBuffer;
struct RecordedPass;
}  // namespace mtl

namespace mtl::gl {

class GlCore;
class GlTexture;

class HeldResolve {
public:
    explicit HeldResolve(GlCore& core) : core_(core) {}
    HeldResolve(const HeldResolve&) = delete;
    HeldResolve& operator=(const HeldResolve&) = delete;

    // Holds the resolve of the pass's framebuffer `from` into `target`, doing the one held before.
    // invalidate: the source's contents go once resolved.
    void hold(GLuint from, const GlTexture& source, const GlTexture& target, GLint width, GLint height,
              bool invalidate);
    // Before the texels of the texture (any texture: 0) are uploaded, read or copied: does it now.
    void settle(std::uint64_t serial);
    // Before a pass: dropped when the pass draws the source anew and resolves it over the whole
    // target without sampling either, done when it touches either otherwise.
    void beforePass(const CommandBuffer& commandBuffer, const RecordedPass& pass);
    // The texture is being presented: the source's framebuffer when it is the held target, to
    // present from; 0 otherwise.
    GLuint presenting(std::uint64_t serial);
    // Whether the texture was the last one presented (a drawable, whose resolve is better held).
    bool presentedLast(std::uint64_t serial) const { return serial == lastPresented_; }
    // The texture goes: a target needs no resolve; a source whose framebuffer goes with it is done first.
    void forget(std::uint64_t serial, bool sourceFramebufferGoes);
    // The target of the resolve held from that source; null when none is. (The backend owns its
    // textures; the held record only points at them.)
    GlTexture* targetHeldFrom(std::uint64_t sourceSerial) const {
        return held_ && held_->source == sourceSerial ? const_cast<GlTexture*>(held_->to) : nullptr;
    }
    // The framebuffer of the source, while one is held.
    GLuint sourceFramebuffer() const { return held_ ? held_->from : 0; }

private:
    bool involves(std::uint64_t serial) const {
        return held_ && serial != 0 && (serial == held_->source || serial == held_->target);
    }

    struct Held {
        GLuint from = 0;                 // the pass's framebuffer
        const GlTexture* to = nullptr;   // its framebuffer is made when the resolve is done
        std::uint64_t source = 0, target = 0;
        GLint width = 0, height = 0;
        bool invalidate = false;
    };
    GlCore& core_;
    std::optional<Held> held_;
    std::uint64_t lastPresented_ = 0;
};

}  // namespace mtl::gl
