#pragma once
// An OpenGL 4.5 core context for the gl backend: either its own EGL surfaceless context (made
// current on demand, so several headless devices can live on one thread) or the one current when
// the device was made (a window's; made current by its owner). Internal to the gl backend.

#include <cstdint>
#include <memory>
#include <string>

namespace mtl::gl {

class GlContext {
public:
    static std::shared_ptr<GlContext> createHeadless(std::string* error);
    static std::shared_ptr<GlContext> adoptCurrent(std::string* error);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Makes the own context current when another is; nothing for an adopted one. True when the
    // context is current afterwards: an adopted one only while its owner keeps it current, so a
    // GL object outliving its owner's context is left to that context's end instead of released
    // into whatever is current then (or, with nothing current, into a GL call that aborts).
    bool makeCurrent();
    // The surface (EGL) or drawable (GLX) drawn to on this thread now; 0 for none.
    std::uintptr_t currentSurface() const;

    const std::string& renderer() const { return renderer_; }
    const std::string& version() const { return version_; }
    bool hasAstc() const { return astc_; }
    bool hasAnisotropy() const { return anisotropy_; }
    bool hasPipelineStatistics() const { return pipelineStatistics_; }
    std::size_t uniformAlignment() const { return uniformAlignment_; }
    // The largest side of a texture, renderbuffer and framebuffer alike.
    std::size_t maxTargetSide() const { return maxTargetSide_; }

private:
    GlContext() = default;
    bool readCapabilities(std::string* error);

    void* display_ = nullptr;  // EGLDisplay
    void* context_ = nullptr;  // EGLContext; null when adopted
    void* adopted_ = nullptr;  // the EGL or GLX context that was current at adoption
    std::string renderer_;
    std::string version_;
    bool astc_ = false;
    bool anisotropy_ = false;
    bool pipelineStatistics_ = false;
    std::size_t uniformAlignment_ = 256;
    std::size_t maxTargetSide_ = 16384;
};

}  // namespace mtl::gl
