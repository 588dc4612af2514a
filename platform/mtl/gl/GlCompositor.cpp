/*
 * Draws a texture over the default framebuffer as one quad, at a position given from the top-left,
 * blending with premultiplied-alpha "over". The shader program and an empty vertex array are built
 * on the first composite call; a build failure is remembered, and later calls fail at once. Each
 * piece of state goes through the core's shadow, so it stays in step with the scene's draws on the
 * same context.
 */
#include "platform/mtl/gl/GlCompositor.h"

#include <array>

namespace mtl::gl {
namespace {

// The backend's clip control puts clip y = +1 at the framebuffer's row 0, the bottom row of a
// default framebuffer: v = 0, the texture's top row, is therefore at clip y = -1.
const char* const COMPOSITE_VERTEX = R"(#version 450 core
out vec2 uv;
void main() {
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    uv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
})";
// The viewport is exactly the texture's size, so each fragment reads one texel with no filtering:
// a fragment centre at uv × width = 3.5 truncates to texel column 3.
const char* const COMPOSITE_FRAGMENT = R"(#version 450 core
layout(binding = 0) uniform sampler2D image;
in vec2 uv;
out vec4 colour;
void main() { colour = texelFetch(image, ivec2(uv * vec2(textureSize(image, 0))), 0); })";

// Returns the shader, or 0 with problem filled and the shader deleted; the log is cut to 511
// characters.
GLuint compile(GLenum type, const char* source, std::string& problem) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    char log[512] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    problem = std::string("the compositing shader does not compile: ") + log;
    glDeleteShader(shader);
    return 0;
}

}  // namespace

// The GL objects are deleted only when the context can be made current; otherwise the destructor
// leaves them.
GlCompositor::~GlCompositor() {
    if (!core_.makeCurrent()) return;
    if (program_ != 0) glDeleteProgram(program_);
    if (vertexArray_ != 0) glDeleteVertexArrays(1, &vertexArray_);
}

// The fragment shader is compiled only if the vertex shader compiled. The shaders are deleted
// after linking whether or not the link succeeded.
bool GlCompositor::build(std::string& problem) {
    const GLuint vs = compile(GL_VERTEX_SHADER, COMPOSITE_VERTEX, problem);
    const GLuint fs = vs != 0 ? compile(GL_FRAGMENT_SHADER, COMPOSITE_FRAGMENT, problem) : 0;
    if (fs != 0) {
        program_ = glCreateProgram();
        glAttachShader(program_, vs);
        glAttachShader(program_, fs);
        glLinkProgram(program_);
        GLint ok = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        if (!ok) {
            problem = "the compositing program does not link";
            glDeleteProgram(program_);
            program_ = 0;
        }
    }
    if (vs != 0) glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    if (program_ == 0) return false;
    // Attribute-free: its own vertex array, so the scene's enabled attributes are never fetched.
    glCreateVertexArrays(1, &vertexArray_);
    return true;
}

// x and y are measured from the top-left, but GL's viewport starts at the bottom-left: with
// framebufferHeight 600, y 100 and h 200, the box starts at 600 − 100 − 200 = 300.
bool GlCompositor::composite(const GlTexture& texture, GLint x, GLint y, GLint framebufferHeight, std::string& problem) {
    if (failed_) {
        problem = "the compositing program could not be built";
        return false;
    }
    if (program_ == 0 && !build(problem)) {
        // Keeps a failed build from being tried again on every call.
        failed_ = true;
        return false;
    }
    GlCore& c = core_;
    // Completes any held resolve into this texture before its texels are sampled.
    c.held.settle(texture.serial());
    const auto w = static_cast<GLint>(texture.width()), h = static_cast<GLint>(texture.height());
    const std::array<GLint, 4> box{x, framebufferHeight - y - h, w, h};
    c.update(c.state.drawFramebuffer, GLuint{0}, [] { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0); });
    c.update(c.state.viewport, box, [&] { glViewport(box[0], box[1], box[2], box[3]); });
    c.update(c.state.program, program_, [&] { glUseProgram(program_); });
    c.update(c.state.blend, true, [] { glEnablei(GL_BLEND, 0); });
    // Source is taken as premultiplied, and the destination is scaled by one minus source alpha.
    const std::array<GLenum, 4> funcs{GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    c.update(c.state.blendFunc, funcs, [&] { glBlendFuncSeparatei(0, funcs[0], funcs[1], funcs[2], funcs[3]); });
    const std::array<GLenum, 2> equations{GL_FUNC_ADD, GL_FUNC_ADD};
    c.update(c.state.blendEquation, equations, [&] { glBlendEquationSeparatei(0, GL_FUNC_ADD, GL_FUNC_ADD); });
    c.update(c.state.colorMask, std::uint32_t{ColorWriteMaskAll}, [] { glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); });
    // The depth test always passes and writes are off, so a bound depth buffer neither hides nor
    // records the quad.
    c.update(c.state.depthFunc, GLenum{GL_ALWAYS}, [] { glDepthFunc(GL_ALWAYS); });
    c.update(c.state.depthMask, false, [] { glDepthMask(GL_FALSE); });
    c.update(c.state.cull, false, [] { glDisable(GL_CULL_FACE); });
    const GLuint name = texture.name();
    c.update(c.state.textures[0], name, [&] { glBindTextureUnit(0, name); });
    // The vertex array is switched outside the shadow and put back to the core's afterwards; the 3
    // added to apiCalls counts bind, draw and rebind.
    glBindVertexArray(vertexArray_);
    // gl_VertexID 0 to 3 give corners (0,0), (1,0), (0,1), (1,1), which form the strip's two
    // triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(c.vertexArray);
    c.counters.apiCalls += 3;
    return true;
}

}  // namespace mtl::gl
