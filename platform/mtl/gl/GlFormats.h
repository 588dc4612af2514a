#pragma once
// Tables from the layer's enumerations to GL enums. Internal to the gl backend.

#include <epoxy/gl.h>

#include "platform/mtl/Types.h"

namespace mtl::gl {

struct GlPixelFormat {
    GLenum internalFormat = 0;  // storage (BGRA8 is stored as GL_RGBA8)
    GLenum format = 0;          // client-side layout of uploads and read-back
    GLenum type = 0;
    bool compressed = false;
};
// ASTC formats give their compressed GL format; the caller substitutes RGBA8 without the extension.
GlPixelFormat glPixelFormat(PixelFormat format);

struct GlVertexFormat {
    GLint size = 0;
    GLenum type = 0;
    bool normalized = false;
    bool integer = false;  // read as ivec/uvec (glVertexArrayAttribIFormat)
};
GlVertexFormat glVertexFormat(VertexFormat format);

GLenum glBlendFactor(BlendFactor factor);
GLenum glBlendOperation(BlendOperation operation);
GLenum glCompareFunction(CompareFunction function);
GLenum glAddressMode(SamplerAddressMode mode);
GLenum glMinFilter(SamplerMinMagFilter filter, SamplerMipFilter mip);
GLenum glPrimitive(PrimitiveType type);

}  // namespace mtl::gl
