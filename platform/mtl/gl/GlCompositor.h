#pragma once
// The gl backend's compositing of a texture over an adopted context's default framebuffer, after
// the presented frame (Device::compositeTexture). Internal to the gl backend.
// - One program that fetches texels 1:1 (texelFetch, so no sampler or filter is involved), drawn
//   as one quad whose viewport is the texture's box on the framebuffer: only that box is touched.
// - Premultiplied "over" blending; every state it needs goes through the core's shadow, so the
//   scene's next frame sees exactly what was set.

#include <memory>
#include <string>

#include "platform/mtl/gl/GlBackend.h"

namespace mtl::gl {

class GlCompositor {
public:
    explicit GlCompositor(GlCore& core) : core_(core) {}
    ~GlCompositor();
    GlCompositor(const GlCompositor&) = delete;
    GlCompositor& operator=(const GlCompositor&) = delete;

    // The texture's top-left texel at (x, y) from the top-left of a default framebuffer
    // `framebufferHeight` rows high; false with the reason.
    bool composite(const GlTexture& texture, GLint x, GLint y, GLint framebufferHeight, std::string& problem);

private:
    bool build(std::string& problem);

    GlCore& core_;
    GLuint program_ = 0;
    GLuint vertexArray_ = 0;
    bool failed_ = false;
};

}  // namespace mtl::gl
