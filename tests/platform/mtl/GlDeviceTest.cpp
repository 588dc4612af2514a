// Pixels read back from the headless GL device.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include "MtlTestSupport.h"
#include "platform/system/process/UserLine.h"

namespace {

using mtltest::Rgba;

// A position (float2) and colour (uchar4 normalised) per vertex, straight to the target.
const char* const COLOR_SHADERS = R"glsl(
#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec2 position;
ATTRIBUTE(1) in vec4 colour;
out vec4 vColour;
void vertexShaderPlain() {
    vColour = colour;
    gl_Position = vec4(position, 0.5, 1.0);
}
#endif
#ifdef FRAGMENT_SHADER
in vec4 vColour;
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderPlain() { fragColor = vColour; }
#endif
)glsl";

// Twelve bytes per vertex: the float pair takes offsets 0 to 7 and the four colour bytes offsets 8
// to 11, which are the offsets plainPipeline gives its two attributes and why its stride is
// sizeof(PlainVertex).
struct PlainVertex {
    float x, y;
    std::uint8_t r, g, b, a;
};

// Base fixture for the pixel tests: each test gets the headless device, a queue and a library of
// COLOR_SHADERS; GlSolid and GlTextures swap library_ for their own shader text after calling this
// SetUp.
class GlPixels : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP inside SetUp only returns from SetUp, so subclasses and TearDown check
        // device_ again before using it.
        device_ = mtltest::headlessDevice();
        if (!device_) GTEST_SKIP() << "no headless OpenGL 4.5 context: skipping pixel tests";
        queue_ = device_->newCommandQueue();
        // Built before any test runs so that plainPipeline can look up vertexShaderPlain and
        // fragmentShaderPlain by name.
        library_ = device_->newLibraryWithSource(COLOR_SHADERS);
    }

    // Whatever a test replayed, the device's context holds no GL error afterwards (a small pass
    // makes that context current again).
    void TearDown() override {
        // A skipped test has no device, and there is no context to ask about GL errors.
        if (!device_) return;
        // A 1x1 clear on a fresh queue makes the device's context current again, since a test may
        // have left another one current; glGetError below reads whichever context is current.
        auto target = mtltest::colourTarget(*device_, 1, 1);
        auto cb = device_->newCommandQueue()->commandBuffer();
        cb->renderCommandEncoder(mtltest::clearingPass(target, {0, 0, 0, 1}))->endEncoding();
        cb->commit();
        // Without a current context glGetError reports nothing useful, so the check below would
        // prove nothing.
        ASSERT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
        // glGetError also clears the flag it returns, so a failing test does not leave an error
        // that would make the next test's TearDown fail.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a GL error after the test's passes";
    }

    // Defaults give a single-sample pipeline with no depth attachment, matching a plain
    // colourTarget.
    std::shared_ptr<mtl::RenderPipelineState> plainPipeline(mtl::PixelFormat depth = mtl::PixelFormat::Invalid,
                                                            std::size_t samples = 1) {
        mtl::RenderPipelineDescriptor d;
        d.vertexFunction = library_->newFunctionWithName("vertexShaderPlain");
        d.fragmentFunction = library_->newFunctionWithName("fragmentShaderPlain");
        mtl::VertexDescriptor v;
        // Position at byte 0 and colour at byte 8, both read from the buffer that the tests bind
        // at index 0 with setVertexBuffer(buffer, 0, 0).
        v.attributes[0] = {mtl::VertexFormat::Float2, 0, 0};
        // UChar4Normalized maps bytes to 0..1, so the byte 255 in a vertex becomes 1.0 and reads
        // back as 255.
        v.attributes[1] = {mtl::VertexFormat::UChar4Normalized, 8, 0};
        v.layouts[0].stride = sizeof(PlainVertex);
        d.vertexDescriptor = v;
        // Each pipeline here writes BGRA8Unorm targets, the byte order readPixels returns (B, G,
        // R, A in memory).
        d.colorAttachments[0].pixelFormat = mtl::PixelFormat::BGRA8Unorm;
        d.depthAttachmentPixelFormat = depth;
        d.rasterSampleCount = samples;
        std::string error;
        auto p = device_->newRenderPipelineState(d, &error);
        // EXPECT rather than ASSERT, so the test goes on and the caller receives the null pipeline
        // with the failure already recorded.
        EXPECT_TRUE(p) << error;
        return p;
    }

    std::shared_ptr<mtl::Buffer> vertices(const std::vector<PlainVertex>& v) {
        // Byte size is count times 12; for the six vertices of the upper-half quad that is 72
        // bytes.
        return device_->newBuffer(v.data(), v.size() * sizeof(PlainVertex));
    }

    std::shared_ptr<mtl::Device> device_;
    std::shared_ptr<mtl::CommandQueue> queue_;
    std::shared_ptr<mtl::Library> library_;
};

TEST_F(GlPixels, ClearsColourAndReadsBackAsBgra) {
    // An 8x4 target, checked at the opposite corners (0,0) and (7,3) so the whole clear is
    // covered.
    auto target = mtltest::colourTarget(*device_, 8, 4);
    auto cb = queue_->commandBuffer();
    // Clear colours are given as R, G, B, A, while the target stores B, G, R, A.
    auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, {1.0, 0.5, 0.0, 1.0}));
    ASSERT_TRUE(enc);
    enc->endEncoding();
    cb->commit();
    EXPECT_TRUE(cb->errors().empty());
    const auto p = mtltest::readPixels(*target);
    // 0.5 of 255 rounds to 127 or 128 by implementation.
    EXPECT_PIXEL_NEAR(p, 8, 0, 0, (Rgba{255, 128, 0, 255}), 1);
    EXPECT_PIXEL_NEAR(p, 8, 7, 3, (Rgba{255, 128, 0, 255}), 1);
    // Raw bytes of pixel (0,0): byte 0 is blue (0) and byte 2 is red (255), showing the memory
    // order regardless of how EXPECT_PIXEL_NEAR names channels.
    EXPECT_EQ(p[0], 0);    // memory order B, G, R, A
    EXPECT_EQ(p[2], 255);
}

TEST_F(GlPixels, TriangleInTheUpperHalfLandsInTheTopRows) {
    // In a 16x16 target the clip-space upper half (y from 0 to 1) is rows 0 to 7 when readPixels
    // puts the top row first.
    auto target = mtltest::colourTarget(*device_, 16, 16);
    // Two triangles spanning x from -1 to 1 and y from 0 to 1, all opaque red.
    auto buffer = vertices({{-1, 0, 255, 0, 0, 255}, {1, 0, 255, 0, 0, 255}, {-1, 1, 255, 0, 0, 255},
                            {1, 0, 255, 0, 0, 255}, {1, 1, 255, 0, 0, 255}, {-1, 1, 255, 0, 0, 255}});
    auto cb = queue_->commandBuffer();
    auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, {0, 0, 0, 1}));
    enc->setRenderPipelineState(plainPipeline());
    enc->setVertexBuffer(buffer, 0, 0);
    enc->drawPrimitives(mtl::PrimitiveType::Triangle, 0, 6);
    enc->endEncoding();
    cb->commit();
    EXPECT_TRUE(cb->errors().empty());
    const auto p = mtltest::readPixels(*target);
    // Pixel (8,2) sits well inside the top half and must be red exactly.
    EXPECT_PIXEL_NEAR(p, 16, 8, 2, (Rgba{255, 0, 0, 255}), 0);
    // Pixel (8,13) is in the bottom half, which only the black clear reaches.
    EXPECT_PIXEL_NEAR(p, 16, 8, 13, (Rgba{0, 0, 0, 255}), 0);
}

// Counter-clockwise in clip space (y up) is counter-clockwise for the encoder, as in Metal.
TEST_F(GlPixels, CullingFollowsTheWinding) {
    // One encoder state per case: which winding counts as front, which faces are culled, and
    // whether the triangle must still show.
    struct Case {
        mtl::Winding winding;
        mtl::CullMode cull;
        bool visible;
    };
    // The triangle is counter-clockwise, so it is a front face under CounterClockwise and a back
    // face under Clockwise; it vanishes exactly when its own side is culled, and None keeps it
    // either way.
    const Case cases[] = {
        {mtl::Winding::CounterClockwise, mtl::CullMode::Back, true},
        {mtl::Winding::CounterClockwise, mtl::CullMode::Front, false},
        {mtl::Winding::Clockwise, mtl::CullMode::Back, false},
        {mtl::Winding::Clockwise, mtl::CullMode::Front, true},
        {mtl::Winding::Clockwise, mtl::CullMode::None, true},
    };
    // Counter-clockwise with y up: bottom left, bottom right, top.
    auto buffer = vertices({{-1, -1, 0, 255, 0, 255}, {1, -1, 0, 255, 0, 255}, {0, 1, 0, 255, 0, 255}});
    // One pipeline serves every case because winding and cull mode are encoder state, not pipeline
    // state.
    auto pipeline = plainPipeline();
    for (const Case& c : cases) {
        // A fresh target per case so a triangle drawn in one case cannot show in the next.
        auto target = mtltest::colourTarget(*device_, 8, 8);
        auto cb = queue_->commandBuffer();
        auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, {0, 0, 0, 1}));
        enc->setRenderPipelineState(pipeline);
        enc->setFrontFacingWinding(c.winding);
        enc->setCullMode(c.cull);
        enc->setVertexBuffer(buffer, 0, 0);
        enc->drawPrimitives(mtl::PrimitiveType::Triangle, 0, 3);
        enc->endEncoding();
        cb->commit();
        const auto p = mtltest::readPixels(*target);
        // Pixel (4,5) has its centre at clip (0.125, -0.375); at y = -0.375 the triangle spans x
        // from -0.6875 to 0.6875, so the pixel is covered when drawn and its green byte is 255,
        // otherwise 0 from the black clear.
        EXPECT_EQ(mtltest::bgraAt(p, 8, 4, 5).g, c.visible ? 255 : 0)
            << "winding " << static_cast<int>(c.winding) << " cull " << static_cast<int>(c.cull);
    }
}


// --- shaders the further tests share ---

const char* const SOLID_SHADERS = R"glsl(
#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec3 position;
VERTEX_BYTES(1) uniform Shift { vec4 shift; };
void vertexShaderSolid() { gl_Position = vec4(position + shift.xyz, 1.0); }
#endif
#ifdef FRAGMENT_SHADER
FRAGMENT_BYTES(1) uniform Colour { vec4 colour; };
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderSolid() { fragColor = colour; }
// The same colour given as four 16-bit floats.
FRAGMENT_BYTES(2) uniform HalfColour { uvec2 halfColour; };
void fragmentShaderSolidHalf() { fragColor = mtlHalf4(halfColour); }
#endif
)glsl";

// Twelve bytes per position, used as the stride of every solid pipeline and as the element size of
// the quad buffers.
struct Float3 {
    float x, y, z;
};

// Two triangles covering the target at depth z.
std::vector<Float3> fullQuad(float z) {
    // Both triangles run counter-clockwise with y up, (-1,-1), (1,-1), (-1,1) and (1,-1), (1,1),
    // (-1,1), and together cover the whole target at the same depth z.
    return {{-1, -1, z}, {1, -1, z}, {-1, 1, z}, {1, -1, z}, {1, 1, z}, {-1, 1, z}};
}

// Fixture for draws with one flat colour per draw, passed as inline bytes instead of per vertex.
class GlSolid : public GlPixels {
protected:
    void SetUp() override {
        GlPixels::SetUp();
        // The base SetUp may have skipped for lack of a device; there is then no device to build a
        // library on.
        if (!device_) return;
        library_ = device_->newLibraryWithSource(SOLID_SHADERS);
    }

    // The blend descriptor is copied whole and then its pixel format is overwritten, so a caller
    // only chooses blending and write masks through it.
    std::shared_ptr<mtl::RenderPipelineState> solidPipeline(const mtl::RenderPipelineColorAttachmentDescriptor& blend,
                                                            mtl::PixelFormat depth = mtl::PixelFormat::Invalid,
                                                            const char* fragment = "fragmentShaderSolid",
                                                            std::size_t samples = 1) {
        mtl::RenderPipelineDescriptor d;
        d.vertexFunction = library_->newFunctionWithName("vertexShaderSolid");
        d.fragmentFunction = library_->newFunctionWithName(fragment);
        mtl::VertexDescriptor v;
        v.attributes[0] = {mtl::VertexFormat::Float3, 0, 0};
        v.layouts[0].stride = sizeof(Float3);
        d.vertexDescriptor = v;
        // Copied before the pixel format line below, which would otherwise be lost to this
        // assignment.
        d.colorAttachments[0] = blend;
        d.colorAttachments[0].pixelFormat = mtl::PixelFormat::BGRA8Unorm;
        d.depthAttachmentPixelFormat = depth;
        // Must equal the sample count of the pass's attachments; the multisample tests pass 4
        // together with 4-sample targets.
        d.rasterSampleCount = samples;
        std::string error;
        auto p = device_->newRenderPipelineState(d, &error);
        // As in plainPipeline, a failed build is recorded and the null pointer returned.
        EXPECT_TRUE(p) << error;
        return p;
    }

    // The buffer's first `vertices` (a quad's six by default) in one colour.
    void drawSolid(mtl::RenderCommandEncoder& enc, const std::shared_ptr<mtl::Buffer>& quad,
                   std::array<float, 4> colour, std::array<float, 4> shift = {0, 0, 0, 0}, std::size_t vertices = 6) {
        // Vertices come from index 0, as the pipeline's vertex descriptor expects.
        enc.setVertexBuffer(quad, 0, 0);
        // Sixteen bytes, a vec4, to index 1, the block VERTEX_BYTES(1) declares as Shift; the
        // vertex shader adds its xyz to each position.
        enc.setVertexBytes(shift.data(), 16, 1);
        // Sixteen bytes to index 1, the FRAGMENT_BYTES(1) block Colour that fragmentShaderSolid
        // writes out unchanged.
        enc.setFragmentBytes(colour.data(), 16, 1);
        // Drawing fewer than six vertices lets the three-vertex triangle buffers reuse this
        // helper.
        enc.drawPrimitives(mtl::PrimitiveType::Triangle, 0, vertices);
    }

    std::shared_ptr<mtl::Buffer> quadBuffer(float z) {
        // Six Float3 vertices, 72 bytes.
        const auto q = fullQuad(z);
        return device_->newBuffer(q.data(), q.size() * sizeof(Float3));
    }

public:
    // Public so the free function drawThreeLayers, which only has a GlSolid reference, can draw
    // through the protected drawSolid; always opaque white with no shift.
    void drawSolidQuad(mtl::RenderCommandEncoder& enc, const std::shared_ptr<mtl::Buffer>& quad) {
        drawSolid(enc, quad, {1, 1, 1, 1});
    }
};

// Source and destination factors apply to colour and alpha alike; every other field of the
// descriptor keeps its default.
mtl::RenderPipelineColorAttachmentDescriptor blending(mtl::BlendFactor source, mtl::BlendFactor destination) {
    mtl::RenderPipelineColorAttachmentDescriptor b;
    b.blendingEnabled = true;
    b.sourceRGBBlendFactor = b.sourceAlphaBlendFactor = source;
    b.destinationRGBBlendFactor = b.destinationAlphaBlendFactor = destination;
    return b;
}

TEST_F(GlSolid, BlendFactors) {
    struct Case {
        const char* what;
        mtl::RenderPipelineColorAttachmentDescriptor blend;
        mtl::ClearColor clear;
        std::array<float, 4> colour;
        Rgba expected;
    };
    // Expected bytes are the blend equation applied to clear and colour and scaled by 255, each
    // given as R, G, B, A.
    const Case cases[] = {
        {"no blending", {}, {0.2, 0.2, 0.2, 1}, {0.0f, 0.6f, 1.0f, 1.0f}, {0, 153, 255, 255}},
        {"additive", blending(mtl::BlendFactor::One, mtl::BlendFactor::One), {0.2, 0.2, 0.2, 0.5},
         {0.4f, 0.0f, 0.2f, 0.25f}, {153, 51, 102, 191}},
        // The vignette: destination times source colour.
        {"multiply", blending(mtl::BlendFactor::Zero, mtl::BlendFactor::SourceColor), {0.8, 0.4, 1.0, 1},
         {0.5f, 0.5f, 0.25f, 1.0f}, {102, 51, 64, 255}},
        {"alpha", blending(mtl::BlendFactor::SourceAlpha, mtl::BlendFactor::OneMinusSourceAlpha), {0, 0, 1, 1},
         {1.0f, 0.0f, 0.0f, 0.25f}, {64, 0, 191, 207}},
    };
    // One quad at depth 0.5 serves all cases, since none of them has a depth attachment.
    auto quad = quadBuffer(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto target = mtltest::colourTarget(*device_, 4, 4);
        auto cb = queue_->commandBuffer();
        auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, c.clear));
        // A new pipeline per case because the blend factors are pipeline state.
        enc->setRenderPipelineState(solidPipeline(c.blend));
        drawSolid(*enc, quad, c.colour);
        enc->endEncoding();
        cb->commit();
        EXPECT_TRUE(cb->errors().empty());
        const auto p = mtltest::readPixels(*target);
        // One step of 8-bit rounding either way.
        EXPECT_PIXEL_NEAR(p, 4, 1, 1, c.expected, 1);
    }
}

TEST_F(GlSolid, HalfFloatInlineBytes) {
    // A 4x4 target, checked at its middle pixel.
    auto target = mtltest::colourTarget(*device_, 4, 4);
    // 0.25, 0.5, 1.0, 1.0 as IEEE half floats.
    const std::uint16_t halves[4] = {0x3400, 0x3800, 0x3C00, 0x3C00};
    auto cb = queue_->commandBuffer();
    auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, {0, 0, 0, 1}));
    // The same vertex function with fragmentShaderSolidHalf, which reads its colour from bytes
    // index 2 instead of index 1.
    enc->setRenderPipelineState(solidPipeline({}, mtl::PixelFormat::Invalid, "fragmentShaderSolidHalf"));
    // The vertex shader still reads Shift, so zeros must be bound at index 1 even though nothing
    // moves.
    const float shift[4] = {0, 0, 0, 0};
    enc->setVertexBuffer(quadBuffer(0.5f), 0, 0);
    enc->setVertexBytes(shift, sizeof shift, 1);
    // Eight bytes to index 2, the HalfColour block, whose uvec2 holds the four halves two to a
    // word.
    enc->setFragmentBytes(halves, sizeof halves, 2);
    enc->drawPrimitives(mtl::PrimitiveType::Triangle, 0, 6);
    enc->endEncoding();
    cb->commit();
    EXPECT_TRUE(cb->errors().empty());
    // 0.25, 0.5 and 1.0 scaled by 255 round to 64, 128 and 255.
    EXPECT_PIXEL_NEAR(mtltest::readPixels(*target), 4, 2, 2, (Rgba{64, 128, 255, 255}), 1);
}

TEST_F(GlSolid, DepthTestAndWriteWithoutTest) {
    // Builds a depth-stencil state with the given compare function and write flag; stencil keeps
    // the descriptor's defaults.
    auto make = [&](mtl::CompareFunction f, bool write) {
        mtl::DepthStencilDescriptor d;
        d.depthCompareFunction = f;
        d.depthWriteEnabled = write;
        return device_->newDepthStencilState(d);
    };
    // The usual state: keep a fragment only if nearer than what is stored, and store its depth.
    auto less = make(mtl::CompareFunction::Less, true);
    // Passes every fragment and still writes its depth, which can move the stored depth away from
    // the viewer.
    auto alwaysWrite = make(mtl::CompareFunction::Always, true);
    const std::array<float, 4> red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    // One pipeline with a Depth32Float attachment for every case; only the depth-stencil state and
    // the quad change between steps.
    auto pipeline = solidPipeline({}, mtl::PixelFormat::Depth32Float);
    // Quads at 0.2, 0.5 and 0.8; smaller is nearer under Less.
    auto near = quadBuffer(0.2f), middle = quadBuffer(0.5f), far = quadBuffer(0.8f);

    // One draw: an optional state set first, then a full quad in one colour.
    struct Step {
        std::shared_ptr<mtl::DepthStencilState> state;  // null: the encoder's default
        std::shared_ptr<mtl::Buffer> quad;
        std::array<float, 4> colour;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Rgba expected;
        float depth;
    };
    // Expected colour and stored depth after the steps, read at pixel (1,2).
    const Case cases[] = {
        {"a nearer draw wins under less", {{less, near, green}, {less, far, red}}, {0, 255, 0, 255}, 0.2f},
        {"always with write replaces depth", {{less, near, green}, {alwaysWrite, far, blue}, {less, middle, red}},
         {255, 0, 0, 255}, 0.5f},
        {"the default state neither tests nor writes", {{nullptr, middle, green}, {less, far, red}},
         {255, 0, 0, 255}, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto target = mtltest::colourTarget(*device_, 4, 4);
        // A fresh depth target per case so depths from one case do not carry into the next.
        auto depth = mtltest::depthTarget(*device_, 4, 4);
        auto cb = queue_->commandBuffer();
        auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, {0, 0, 0, 1}, depth));
        enc->setRenderPipelineState(pipeline);
        for (const Step& s : c.steps) {
            // A null state sets nothing, which keeps whatever the encoder already has; as the
            // first step of the third case that is the encoder's default.
            if (s.state) enc->setDepthStencilState(s.state);
            drawSolid(*enc, s.quad, s.colour);
        }
        enc->endEncoding();
        cb->commit();
        EXPECT_TRUE(cb->errors().empty());
        EXPECT_PIXEL_NEAR(mtltest::readPixels(*target), 4, 1, 2, c.expected, 0);
        float z = 0;
        // Reads one float at (1,2) with a 4-byte row pitch, the same pixel the colour check used.
        ASSERT_TRUE(depth->getBytes(&z, 4, mtl::Region::make2D(1, 2, 1, 1), 0));
        EXPECT_NEAR(z, c.depth, 1e-6);
    }
}

TEST_F(GlSolid, ClearsDepth) {
    auto target = mtltest::colourTarget(*device_, 2, 2);
    auto depth = mtltest::depthTarget(*device_, 2, 2);
    auto pass = mtltest::clearingPass(target, {0, 0, 0, 1}, depth);
    // Overrides the clear depth that clearingPass set, so the value read back can only come from
    // this clear.
    pass.depthAttachment.clearDepth = 0.25;
    auto cb = queue_->commandBuffer();
    cb->renderCommandEncoder(pass)->endEncoding();
    cb->commit();
    // Four floats for the 2x2 target, 8 bytes per row.
    float z[4] = {};
    ASSERT_TRUE(depth->getBytes(z, 8, mtl::Region::make2D(0, 0, 2, 2), 0));
    // Every pixel, not just one, must hold the cleared depth.
    for (float v : z) EXPECT_FLOAT_EQ(v, 0.25f);
}

// A 4x multisample memoryless target with memoryless depth, resolved into a single-sample
// texture at the end of the pass, as the main pass does.
TEST_F(GlSolid, MultisampleResolve) {
    // Both the colour and depth attachments are memoryless 4-sample targets that only live inside
    // the pass; only the resolve target can be read afterwards.
    auto msaa = mtltest::colourTarget(*device_, 16, 16, mtl::PixelFormat::BGRA8Unorm, 4, mtl::StorageMode::Memoryless);
    auto depth = mtltest::depthTarget(*device_, 16, 16, 4, mtl::StorageMode::Memoryless);
    auto resolved = mtltest::colourTarget(*device_, 16, 16);
    // resolvingPass ties the multisample target, its resolve target and the depth target into one
    // pass descriptor.
    const mtl::RenderPassDescriptor pass = mtltest::resolvingPass(msaa, resolved, depth);
    // A triangle whose long edge is the diagonal of the target.
    const std::vector<Float3> triangle{{-1, -1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};
    // Three Float3 vertices, so drawSolid below is told to draw 3 instead of a quad's 6.
    auto buffer = device_->newBuffer(triangle.data(), triangle.size() * sizeof(Float3));
    auto cb = queue_->commandBuffer();
    auto enc = cb->renderCommandEncoder(pass);
    ASSERT_TRUE(enc);
    // Four samples and Depth32Float to match the pass's attachments.
    enc->setRenderPipelineState(solidPipeline({}, mtl::PixelFormat::Depth32Float, "fragmentShaderSolid", 4));
    drawSolid(*enc, buffer, {1, 1, 1, 1}, {0, 0, 0, 0}, 3);
    enc->endEncoding();
    cb->commit();
    EXPECT_TRUE(cb->errors().empty());
    const auto p = mtltest::readPixels(*resolved);
    // Pixel (14,12) has its centre at clip (0.8125, -0.5625), below the diagonal y = x, so every
    // sample is covered.
    EXPECT_PIXEL_NEAR(p, 16, 14, 12, (Rgba{255, 255, 255, 255}), 0);  // inside: row 12 is near the bottom
    // Pixel (1,12) has its centre at clip (-0.8125, -0.5625), above the diagonal, so no sample is
    // covered.
    EXPECT_PIXEL_NEAR(p, 16, 1, 12, (Rgba{0, 0, 0, 255}), 0);
    int partial = 0;  // diagonal pixels covered by some of the 4 samples
    // Pixel (i, 15 - i) has its centre at clip ((i - 7.5)/8, (i - 7.5)/8), exactly on the
    // triangle's long edge, so about half its samples are covered and the resolved value lies
    // strictly between 0 and 255.
    for (std::size_t i = 0; i < 16; ++i) {
        const int g = mtltest::bgraAt(p, 16, i, 15 - i).g;
        if (g > 0 && g < 255) ++partial;
    }
    // The image is written out only when no partial pixel was found, to show what the diagonal
    // looked like.
    if (partial == 0) mtltest::dumpImage("MultisampleResolve", p, 16, 16);
    // More than half of the 16 diagonal pixels must be partial; a single-sample render would give
    // none.
    EXPECT_GT(partial, 8) << "the diagonal shows no partial coverage: not multisampled";
}

// A resolve into a render-only texture (a drawable) waits for whoever reads the texture; whatever
// happens to the multisample source in between, the texture reads as resolved at the end of its pass.
TEST_F(GlSolid, RenderOnlyResolveTargetReadsAsResolved) {
    // A target that may only be rendered to, in private storage, so it can be read only through
    // readPixels' own path, as a drawable would be.
    const auto renderOnly = [&] {
        auto d = mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormat::BGRA8Unorm, 16, 16, false);
        d.usage = mtl::TextureUsageRenderTarget;
        d.storageMode = mtl::StorageMode::Private;
        return device_->newTexture(d);
    };
    const std::vector<Float3> triangle{{-1, -1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};
    auto buffer = device_->newBuffer(triangle.data(), triangle.size() * sizeof(Float3));
    // One 4-sample pipeline shared by all cases, matching the pass attachments created per case.
    auto pipeline = solidPipeline({}, mtl::PixelFormat::Depth32Float, "fragmentShaderSolid", 4);
    const Rgba white{255, 255, 255, 255}, black{0, 0, 0, 255}, green{0, 255, 0, 255};
    // Runs a pass that only clears, with the descriptor taken by value, so a case can change the
    // clear colour without touching the original pass.
    const auto clearOnly = [&](mtl::RenderPassDescriptor pass, mtl::ClearColor colour) {
        pass.colorAttachments[0].clearColor = colour;
        auto cb = queue_->commandBuffer();
        cb->renderCommandEncoder(pass)->endEncoding();
        cb->commit();
    };
    struct Case {
        const char* then;
        // Expected colours at the two pixels the MultisampleResolve test also uses.
        Rgba inside, outside;  // at (14, 12) under the triangle and at (1, 12) beside it
    };
    // After the white triangle is resolved, each case does something different to the source or to
    // another target before the first read of the render-only target.
    for (const Case& c : {Case{"nothing", white, black}, Case{"the source is cleared, not resolved", white, black},
                          Case{"the source is cleared and resolved again", green, green},
                          Case{"the source goes", white, black},
                          Case{"another render-only target is resolved", white, black}}) {
        SCOPED_TRACE(c.then);
        // Fresh multisample and depth attachments per case, since one case destroys them.
        auto msaa = mtltest::colourTarget(*device_, 16, 16, mtl::PixelFormat::BGRA8Unorm, 4, mtl::StorageMode::Memoryless);
        auto depth = mtltest::depthTarget(*device_, 16, 16, 4, mtl::StorageMode::Memoryless);
        auto target = renderOnly();
        ASSERT_TRUE(target);
        // The same pass descriptor is reused by the clear-and-resolve-again case, so that case
        // resolves into the same target.
        const mtl::RenderPassDescriptor pass = mtltest::resolvingPass(msaa, target, depth);
        auto cb = queue_->commandBuffer();
        auto enc = cb->renderCommandEncoder(pass);
        ASSERT_TRUE(enc);
        enc->setRenderPipelineState(pipeline);
        drawSolid(*enc, buffer, {1, 1, 1, 1}, {0, 0, 0, 0}, 3);
        enc->endEncoding();
        cb->commit();
        // ASSERT here, since a failed first pass would make the later comparisons meaningless.
        ASSERT_TRUE(cb->errors().empty());

        const std::string then = c.then;
        std::shared_ptr<mtl::Texture> other;
        if (then == "the source is cleared, not resolved") {
            mtl::RenderPassDescriptor again = pass;
            // Without a resolve texture and with DontCare storing, the red clear must not reach
            // the render-only target at all.
            again.colorAttachments[0].resolveTexture = nullptr;
            again.colorAttachments[0].storeAction = mtl::StoreAction::DontCare;
            clearOnly(again, {1, 0, 0, 1});
        } else if (then == "the source is cleared and resolved again") {
            // The whole pass runs again with green, and its resolve replaces the triangle
            // everywhere, hence green at both pixels.
            clearOnly(pass, {0, 1, 0, 1});
        } else if (then == "the source goes") {
            // Drops the test's references to the multisample source before the target is read.
            msaa.reset();
            depth.reset();
        } else if (then == "another render-only target is resolved") {
            other = renderOnly();
            // A second render-only target gets its own resolve, which must land there and not
            // disturb the first target.
            clearOnly(mtltest::resolvingPass(
                          mtltest::colourTarget(*device_, 16, 16, mtl::PixelFormat::BGRA8Unorm, 4, mtl::StorageMode::Memoryless),
                          other, mtltest::depthTarget(*device_, 16, 16, 4, mtl::StorageMode::Memoryless)),
                      {0, 1, 0, 1});
        }
        const auto p = mtltest::readPixels(*target);
        // The target's pixels are read only now, after whatever the case did in between.
        EXPECT_PIXEL_NEAR(p, 16, 14, 12, c.inside, 0);
        EXPECT_PIXEL_NEAR(p, 16, 1, 12, c.outside, 0);
        // Only the last case creates another target; it must show the green it was resolved with.
        if (other) EXPECT_PIXEL_NEAR(mtltest::readPixels(*other), 16, 1, 12, green, 0);
    }
}

// --- textures sampled by a fullscreen pass ---

const char* const TEXTURE_SHADERS = R"glsl(
#ifdef VERTEX_SHADER
void vertexShaderFullscreen() {
    // Two triangles from the vertex index; no vertex input.
    const vec2 corners[6] = vec2[](vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, -1), vec2(1, 1), vec2(-1, 1));
    gl_Position = vec4(corners[gl_VertexID], 0.5, 1.0);
}
void vertexShaderPoint() {
    gl_PointSize = 5.0;
    gl_Position = vec4(0.0, 0.0, 0.5, 1.0);
}
#endif
#ifdef FRAGMENT_SHADER
FRAGMENT_COLOR vec4 fragColor;
FRAGMENT_TEXTURE(0) uniform sampler2D image;
FRAGMENT_TEXTURE_FIXED(1) uniform sampler2D fixedImage;
FRAGMENT_TEXTURE(2) uniform samplerCube cube;
// Texel centres: texture coordinate v = 0 is the top row, as fragment row 0 is.
void fragmentShaderSample() {
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(image, 0));
    fragColor = texture(image, uv);
}
void fragmentShaderFetch() { fragColor = texelFetch(image, ivec2(gl_FragCoord.xy), 0); }
void fragmentShaderFixed() {
    // Halfway between texel 0 and 1 of a 2x1 texture: linear filtering mixes them.
    fragColor = texture(fixedImage, vec2(0.5, 0.5));
}
void fragmentShaderCube() {
    const vec3 directions[6] = vec3[](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0),
                                      vec3(0, 0, 1), vec3(0, 0, -1));
    fragColor = texture(cube, directions[int(gl_FragCoord.x)]);
}
void fragmentShaderWhite() { fragColor = vec4(1.0); }
#endif
)glsl";

// Fixture for sampling tests drawn as one full-target pass built from the vertex index alone.
class GlTextures : public GlPixels {
protected:
    void SetUp() override {
        GlPixels::SetUp();
        if (!device_) return;
        library_ = device_->newLibraryWithSource(TEXTURE_SHADERS);
    }

    // No vertex descriptor, since the vertex functions here take no vertex input.
    std::shared_ptr<mtl::RenderPipelineState> pipeline(mtl::Device& device, const mtl::Library& library,
                                                       const char* vertex, const char* fragment) {
        mtl::RenderPipelineDescriptor d;
        d.vertexFunction = library.newFunctionWithName(vertex);
        d.fragmentFunction = library.newFunctionWithName(fragment);
        d.colorAttachments[0].pixelFormat = mtl::PixelFormat::BGRA8Unorm;
        std::string error;
        auto p = device.newRenderPipelineState(d, &error);
        EXPECT_TRUE(p) << error;
        return p;
    }

    // Draws the fullscreen pass with fragment function `fragment` and texture t at slot `slot`.
    std::vector<std::uint8_t> render(mtl::Device& device, const char* fragment,
                                     const std::shared_ptr<mtl::Texture>& t, std::size_t slot, std::size_t w,
                                     std::size_t h, const std::shared_ptr<mtl::SamplerState>& sampler = nullptr,
                                     const char* vertex = "vertexShaderFullscreen",
                                     mtl::PrimitiveType primitive = mtl::PrimitiveType::Triangle,
                                     std::size_t count = 6) {
        // Library, target and queue all come from the device given, so render works for the second
        // device of the ASTC test as well as for device_.
        auto library = device.newLibraryWithSource(TEXTURE_SHADERS);
        auto target = mtltest::colourTarget(device, w, h);
        auto queue = device.newCommandQueue();
        auto cb = queue->commandBuffer();
        auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, {0, 0, 0, 1}));
        enc->setRenderPipelineState(pipeline(device, *library, vertex, fragment));
        // A null texture binds nothing, for fragment functions that sample no texture.
        if (t) enc->setFragmentTexture(t, slot);
        // The sampler goes to the same slot as the texture; without one the slot keeps whatever
        // sampler it has by default.
        if (sampler) enc->setFragmentSamplerState(sampler, slot);
        enc->drawPrimitives(primitive, 0, count);
        enc->endEncoding();
        cb->commit();
        // The first error is streamed only when the list is not empty, since gtest evaluates the
        // message only on failure.
        EXPECT_TRUE(cb->errors().empty()) << cb->errors().front();
        return mtltest::readPixels(*target);
    }
};

// An ASTC 4x4 block of one colour (a void-extent block; colours as 16-bit UNORM).
std::array<std::uint8_t, 16> solidAstcBlock(std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a) {
    // The first eight bytes are the block header exactly as written; the array's other bytes start
    // at zero and bytes 8 to 15 are filled below.
    std::array<std::uint8_t, 16> block{0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::uint16_t c[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) {
        // Channel i takes bytes 8 + 2i and 9 + 2i, low byte first, so 0xFFFF becomes 0xFF, 0xFF
        // and 0 becomes 0x00, 0x00.
        block[8 + 2 * i] = static_cast<std::uint8_t>(c[i] & 0xFF);
        block[9 + 2 * i] = static_cast<std::uint8_t>(c[i] >> 8);
    }
    return block;
}

// An 8x8 ASTC 4x4 image: red top left, green top right, blue bottom left, white bottom right, in
// file order (first row of blocks is the top). Sampled, the top stays at the top. Both the
// compressed upload and the CPU decode are checked (a second device without the extension).
TEST_F(GlTextures, AstcSampledTheRightWayUp) {
    std::vector<std::uint8_t> blocks;
    // Four 16-byte blocks in row order, top left to bottom right; an 8x8 image of 4x4 blocks has
    // two blocks per row, so each row of blocks is 32 bytes.
    for (const auto& b : {solidAstcBlock(0xFFFF, 0, 0, 0xFFFF), solidAstcBlock(0, 0xFFFF, 0, 0xFFFF),
                          solidAstcBlock(0, 0, 0xFFFF, 0xFFFF), solidAstcBlock(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF)}) {
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    // Set only while the second device is created, so that device reports no compressed ASTC
    // support, as the check below requires; unset right after so later devices are unaffected.
    setenv("VELTORA_MTL_NO_ASTC", "1", 1);
    std::string why;
    auto decoding = mtl::createHeadlessDevice(&why);
    unsetenv("VELTORA_MTL_NO_ASTC");
    ASSERT_TRUE(decoding) << why;
    EXPECT_FALSE(decoding->supportsCompressedAstc());
    // The same bytes go to both devices, one uploading them compressed and one decoding them on
    // the CPU, and both must sample the same way up.
    for (mtl::Device* device : {device_.get(), decoding.get()}) {
        SCOPED_TRACE(device->supportsCompressedAstc() ? "compressed upload" : "CPU decode");
        auto d = mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormat::ASTC_4x4_LDR, 8, 8, false);
        auto texture = device->newTexture(d);
        ASSERT_TRUE(texture);
        std::string error;
        // Row pitch 32 is one row of blocks, two blocks of 16 bytes.
        ASSERT_TRUE(texture->replaceRegion(mtl::Region::make2D(0, 0, 8, 8), 0, blocks.data(), 32, &error)) << error;
        // texelFetch reads texel (x, y) for pixel (x, y) with no filtering, so each pixel shows
        // exactly its block's colour.
        const auto p = render(*device, "fragmentShaderFetch", texture, 0, 8, 8);
        // Pixel (1,1) lies in the top-left block, (6,1) in the top-right, (1,6) in the bottom-left
        // and (6,6) in the bottom-right.
        EXPECT_PIXEL_NEAR(p, 8, 1, 1, (Rgba{255, 0, 0, 255}), 0);
        EXPECT_PIXEL_NEAR(p, 8, 6, 1, (Rgba{0, 255, 0, 255}), 0);
        EXPECT_PIXEL_NEAR(p, 8, 1, 6, (Rgba{0, 0, 255, 255}), 0);
        EXPECT_PIXEL_NEAR(p, 8, 6, 6, (Rgba{255, 255, 255, 255}), 0);
    }
}

TEST_F(GlTextures, CubeMapFaces) {
    // Faces in slice order +X, -X, +Y, -Y, +Z, -Z, the same order as the directions array of
    // fragmentShaderCube.
    const Rgba faces[6] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                           {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    auto cube = device_->newTexture(mtl::TextureDescriptor::textureCubeDescriptor(mtl::PixelFormat::RGBA8Unorm, 2, false));
    ASSERT_TRUE(cube);
    for (std::size_t face = 0; face < 6; ++face) {
        std::vector<std::uint8_t> texels;
        for (int i = 0; i < 4; ++i) {
            // Four texels of one colour fill a 2x2 face; alpha is always 255.
            texels.insert(texels.end(), {static_cast<std::uint8_t>(faces[face].r), static_cast<std::uint8_t>(faces[face].g),
                                         static_cast<std::uint8_t>(faces[face].b), 255});
        }
        std::string error;
        // Arguments after the region are the level, the face slice, the bytes, 8 bytes per row and
        // 16 bytes per face.
        ASSERT_TRUE(cube->replaceRegion(mtl::Region::make2D(0, 0, 2, 2), 0, face, texels.data(), 8, 16, &error)) << error;
    }
    // A 6x1 target: pixel x looks along direction x, so each pixel shows one face; slot 2 is where
    // FRAGMENT_TEXTURE(2) declares the cube.
    const auto p = render(*device_, "fragmentShaderCube", cube, 2, 6, 1);
    for (std::size_t face = 0; face < 6; ++face) {
        SCOPED_TRACE("face " + std::to_string(face));
        EXPECT_PIXEL_NEAR(p, 6, face, 0, faces[face], 0);
    }
}

// A 5x3 RGBA16F texture over a buffer whose rows are padded to the linear alignment.
TEST_F(GlTextures, RawHalfFloatTextureOverPaddedBuffer) {
    const std::size_t w = 5, h = 3;
    // The row pitch the device asks for; it may be larger than the 40 bytes a row of five RGBA16F
    // texels needs.
    const std::size_t pitch = device_->minimumLinearTextureAlignmentForPixelFormat(mtl::PixelFormat::RGBA16Float);
    // Five texels of 8 bytes each must fit in one pitch.
    ASSERT_GE(pitch, w * 8);
    auto buffer = device_->newBuffer(pitch * h);
    auto* rows = static_cast<std::uint8_t*>(buffer->contents());
    // Texel (x, y) = (x / 4, y / 2, 1, 1) as halves; the padding holds garbage.
    const std::uint16_t steps[5] = {0x0000, 0x3400, 0x3800, 0x3A00, 0x3C00};  // 0, .25, .5, .75, 1
    // Fills the padding with a non-zero pattern, so a texture that ignored the pitch would read
    // wrong values instead of zeros.
    std::memset(rows, 0x7B, pitch * h);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            // Red steps through x and green through y * 2, so rows 0, 1 and 2 get green 0, 0.5 and
            // 1.
            const std::uint16_t texel[4] = {steps[x], steps[y * 2], 0x3C00, 0x3C00};
            std::memcpy(rows + y * pitch + x * 8, texel, 8);
        }
    }
    auto d = mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormat::RGBA16Float, w, h, false);
    std::string error;
    // The texture views the buffer's memory from offset 0 with the padded pitch instead of copying
    // into its own storage.
    auto texture = buffer->newTexture(d, 0, pitch, &error);
    ASSERT_TRUE(texture) << error;
    EXPECT_EQ(texture->buffer(), buffer);
    EXPECT_EQ(texture->bufferBytesPerRow(), pitch);
    std::vector<std::uint16_t> back(w * h * 4);
    // Read back with a tight pitch of 40 bytes, so back holds the five texels of each row with no
    // padding.
    ASSERT_TRUE(texture->getBytes(back.data(), w * 8, mtl::Region::make2D(0, 0, w, h), 0));
    // Texel (3,2) has red steps[3] = 0.75 and green steps[2 * 2] = 1.
    EXPECT_EQ(back[(2 * w + 3) * 4 + 0], steps[3]);
    EXPECT_EQ(back[(2 * w + 3) * 4 + 1], steps[4]);
    const auto p = render(*device_, "fragmentShaderFetch", texture, 0, w, h);
    // Pixel (3,2) is 0.75, 1, 1, that is 191, 255, 255.
    EXPECT_PIXEL_NEAR(p, w, 3, 2, (Rgba{191, 255, 255, 255}), 1);
    // Pixel (0,1) is 0, 0.5, 1, that is 0, 128, 255.
    EXPECT_PIXEL_NEAR(p, w, 0, 1, (Rgba{0, 128, 255, 255}), 1);
}

TEST_F(GlTextures, PointSizeFromTheVertexProgram) {
    // One point at the centre of a 16x16 target, with its size set by the vertex function through
    // gl_PointSize.
    const auto p = render(*device_, "fragmentShaderWhite", nullptr, 0, 16, 16, nullptr, "vertexShaderPoint",
                          mtl::PrimitiveType::Point, 1);
    int lit = 0;
    // Counts pixels whose first byte, blue in BGRA order, is 255; the clear is black.
    for (std::size_t i = 0; i < 16 * 16; ++i) lit += p[i * 4] == 255 ? 1 : 0;
    EXPECT_EQ(lit, 25) << "a 5-pixel point covers 5x5 pixels";
    EXPECT_PIXEL_NEAR(p, 16, 8, 8, (Rgba{255, 255, 255, 255}), 0);
}

// A fixed-sampler unit filters linearly even while the slot's own sampler is nearest.
TEST_F(GlTextures, FixedSamplerUnitIgnoresTheSlotSampler) {
    auto texture = device_->newTexture(mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormat::RGBA8Unorm, 2, 1, false));
    // A 2x1 RGBA8 texture, black at texel 0 and white at texel 1.
    const std::uint8_t texels[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    ASSERT_TRUE(texture->replaceRegion(mtl::Region::make2D(0, 0, 2, 1), 0, texels, 8));
    mtl::SamplerDescriptor nearest;
    // A default sampler descriptor, nearest as the test's comment has it, bound to the same slot
    // as the texture.
    auto sampler = device_->newSamplerState(nearest);
    // Slot 1 is the FRAGMENT_TEXTURE_FIXED unit; u = 0.5 sits halfway between the texel centres
    // 0.25 and 0.75, so linear filtering gives 0.5 of white, about 128.
    const auto p = render(*device_, "fragmentShaderFixed", texture, 1, 2, 2, sampler);
    const int g = mtltest::bgraAt(p, 2, 0, 0).g;
    EXPECT_NEAR(g, 128, 2) << "linear filtering halfway between black and white";
}

// --- vertex formats ---

const char* const FORMAT_SHADERS = R"glsl(
#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec2 position;   // Half2
ATTRIBUTE(1) in vec4 colour;     // UChar4Normalized
ATTRIBUTE(2) in ivec2 shift;     // Char2, read as integers
ATTRIBUTE(3) in float brightness; // ShortNormalized
out vec4 vColour;
void vertexShaderFormats() {
    vColour = vec4(colour.rgb * brightness, colour.a);
    gl_Position = vec4(position + vec2(shift), 0.5, 1.0);
}
#endif
#ifdef FRAGMENT_SHADER
in vec4 vColour;
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderFormats() { fragColor = vColour; }
#endif
)glsl";

#pragma pack(push, 1)
// Byte layout: x at 0, y at 2, colour bytes 4 to 7, dx and dy at 8 and 9, brightness at 10 and
// padding at 12, for 14 bytes in total, which the static_assert checks.
struct PackedVertex {
    std::uint16_t x, y;          // halves
    std::uint8_t r, g, b, a;     // normalised bytes
    std::int8_t dx, dy;          // integer bytes
    std::int16_t brightness;     // normalised short
    std::uint16_t pad;
};
#pragma pack(pop)

// A quad of the left half, shifted right by one half-screen through the integer attribute, drawn
// with 16-bit indices: it lands in the right half with its colour scaled by the normalised short.
TEST_F(GlPixels, IndexedDrawThroughHalfByteAndNormalizedFormats) {
    // Half-float bit patterns for -1, 0 and 1, as the names say.
    const std::uint16_t minus1 = 0xBC00, zero = 0x0000, plus1 = 0x3C00;
    // 16384 / 32767 is just over 0.5, which still rounds to 128 after scaling 255.
    const std::int16_t half = 16384;  // 0.5 as SHORT_NORMALIZED (16384 / 32767)
    // All four corners span x from -1 to 0 (the left half) and carry yellow, dx = 1 and brightness
    // 0.5.
    const PackedVertex v[4] = {{minus1, minus1, 255, 255, 0, 255, 1, 0, half, 0},
                               {zero, minus1, 255, 255, 0, 255, 1, 0, half, 0},
                               {minus1, plus1, 255, 255, 0, 255, 1, 0, half, 0},
                               {zero, plus1, 255, 255, 0, 255, 1, 0, half, 0}};
    static_assert(sizeof(PackedVertex) == 14);
    // Stride must be a multiple of 4: copy into 16-byte slots.
    std::vector<std::uint8_t> bytes(4 * 16);
    for (int i = 0; i < 4; ++i) std::memcpy(&bytes[static_cast<std::size_t>(i) * 16], &v[i], sizeof(PackedVertex));
    // Vertices 0 to 3 are bottom left, bottom right, top left and top right, so these two
    // triangles cover the quad.
    const std::uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    auto library = device_->newLibraryWithSource(FORMAT_SHADERS);
    mtl::RenderPipelineDescriptor d;
    d.vertexFunction = library->newFunctionWithName("vertexShaderFormats");
    d.fragmentFunction = library->newFunctionWithName("fragmentShaderFormats");
    mtl::VertexDescriptor vd;
    // Offsets 0, 4, 8 and 10 match the fields of PackedVertex.
    vd.attributes[0] = {mtl::VertexFormat::Half2, 0, 0};
    vd.attributes[1] = {mtl::VertexFormat::UChar4Normalized, 4, 0};
    // Char2 feeds the ivec2 attribute as integers, so dx = 1 moves x by a whole clip unit, from
    // -1..0 to 0..1.
    vd.attributes[2] = {mtl::VertexFormat::Char2, 8, 0};
    vd.attributes[3] = {mtl::VertexFormat::ShortNormalized, 10, 0};
    // The stride of the 16-byte slots, not sizeof(PackedVertex).
    vd.layouts[0].stride = 16;
    d.vertexDescriptor = vd;
    d.colorAttachments[0].pixelFormat = mtl::PixelFormat::BGRA8Unorm;
    std::string error;
    auto pipeline = device_->newRenderPipelineState(d, &error);
    ASSERT_TRUE(pipeline) << error;
    auto target = mtltest::colourTarget(*device_, 8, 8);
    auto cb = queue_->commandBuffer();
    auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, {0, 0, 0, 1}));
    enc->setRenderPipelineState(pipeline);
    enc->setVertexBuffer(device_->newBuffer(bytes.data(), bytes.size()), 0, 0);
    // Six 16-bit indices read from the start of their own buffer.
    enc->drawIndexedPrimitives(mtl::PrimitiveType::Triangle, 6, mtl::IndexType::UInt16,
                               device_->newBuffer(indices, sizeof indices), 0);
    enc->endEncoding();
    cb->commit();
    EXPECT_TRUE(cb->errors().empty());
    const auto p = mtltest::readPixels(*target);
    // Pixel (6,4) is in the right half where the shifted quad lands: yellow scaled by 0.5 is 128,
    // 128, 0.
    EXPECT_PIXEL_NEAR(p, 8, 6, 4, (Rgba{128, 128, 0, 255}), 1);  // 8-bit rounding of 0.5
    // Pixel (1,4), in the left half where the quad was before the shift, stays the black clear.
    EXPECT_PIXEL_NEAR(p, 8, 1, 4, (Rgba{0, 0, 0, 255}), 0);
}

// Metal keeps the vertex buffer bound when the pipeline changes; so does the layer.
TEST_F(GlSolid, VertexBufferStaysBoundAcrossPipelineChanges) {
    auto target = mtltest::colourTarget(*device_, 4, 4);
    auto cb = queue_->commandBuffer();
    auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, {0, 0, 0, 1}));
    // First draw: red, opaque, no blending.
    enc->setRenderPipelineState(solidPipeline({}));
    const std::array<float, 4> red{1, 0, 0, 1};
    drawSolid(*enc, quadBuffer(0.5f), red);
    // Additive blending from now on, with the same vertex function, which still reads the buffer
    // and Shift bound before.
    enc->setRenderPipelineState(solidPipeline(blending(mtl::BlendFactor::One, mtl::BlendFactor::One)));
    const std::array<float, 4> blue{0, 0, 1, 0};
    // Only the colour is replaced: blue with alpha 0.
    enc->setFragmentBytes(blue.data(), 16, 1);
    enc->drawPrimitives(mtl::PrimitiveType::Triangle, 0, 6);  // no new vertex buffer or vertex bytes
    enc->endEncoding();
    cb->commit();
    EXPECT_TRUE(cb->errors().empty());
    // Red plus blue gives 255, 0, 255, and alpha 1 + 0 stays 255; a lost vertex buffer would leave
    // the red alone.
    EXPECT_PIXEL_NEAR(mtltest::readPixels(*target), 4, 2, 2, (Rgba{255, 0, 255, 255}), 0);
}

// On a context of its own (adopted, as a window's), the state shadow holds from one command buffer
// to the next, as nothing else draws there: a repeated frame issues fewer GL calls than the first
// and skips what it left. Another surface made current starts it afresh.
TEST(GlAdoptedContext, TheStateShadowHoldsAcrossCommandBuffersUntilAnotherSurfaceIsCurrent) {
    if (!mtltest::headlessDevice()) GTEST_SKIP() << "no headless OpenGL 4.5 context";
    // A Mesa surfaceless display, so the context needs no window.
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    ASSERT_TRUE(eglInitialize(display, nullptr, nullptr));
    ASSERT_TRUE(eglBindAPI(EGL_OPENGL_API));
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // A context made without a config, which the surfaceless make-current below needs.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    ASSERT_NE(context, EGL_NO_CONTEXT);
    // Made current with no surface at all; the device below adopts this context.
    ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context));
    // A pbuffer is only tried when a config for one exists; otherwise the part with another
    // surface is skipped.
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    EGLSurface pbuffer = EGL_NO_SURFACE;
    if (eglChooseConfig(display, wanted, &config, 1, &configs) && configs > 0) {
        const EGLint size[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
        pbuffer = eglCreatePbufferSurface(display, config, size);
    }
    {
        std::string error;
        // Adopts the context current on this thread instead of creating one.
        auto device = mtl::createDeviceOnCurrentContext(&error);
        ASSERT_TRUE(device) << error;
        auto queue = device->newCommandQueue();
        auto library = device->newLibraryWithSource(SOLID_SHADERS);
        mtl::RenderPipelineDescriptor d;
        d.vertexFunction = library->newFunctionWithName("vertexShaderSolid");
        d.fragmentFunction = library->newFunctionWithName("fragmentShaderSolid");
        mtl::VertexDescriptor v;
        v.attributes[0] = {mtl::VertexFormat::Float3, 0, 0};
        v.layouts[0].stride = sizeof(Float3);
        d.vertexDescriptor = v;
        d.colorAttachments[0].pixelFormat = mtl::PixelFormat::BGRA8Unorm;
        // Blending with a destination factor of One; over the black clear the destination adds
        // nothing, so the colour comes out as given.
        d.colorAttachments[0].blendingEnabled = true;
        d.colorAttachments[0].destinationRGBBlendFactor = mtl::BlendFactor::One;
        auto pipeline = device->newRenderPipelineState(d, &error);
        ASSERT_TRUE(pipeline) << error;
        const auto q = fullQuad(0.5f);
        auto quad = device->newBuffer(q.data(), q.size() * sizeof(Float3));
        auto target = mtltest::colourTarget(*device, 8, 8);
        // Issued and skipped GL calls of one frame.
        const auto frame = [&] {
            // Counters are sampled before and after each frame so each frame's own counts can be
            // compared.
            const mtl::DeviceCounters before = device->counters();
            auto cb = queue->commandBuffer();
            auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, {0, 0, 0, 1}));
            enc->setRenderPipelineState(pipeline);
            enc->setVertexBuffer(quad, 0, 0);
            const std::array<float, 4> shift{0, 0, 0, 0}, colour{0.5f, 0.25f, 1, 1};
            enc->setVertexBytes(shift.data(), 16, 1);
            enc->setFragmentBytes(colour.data(), 16, 1);
            enc->drawPrimitives(mtl::PrimitiveType::Triangle, 0, 6);
            enc->endEncoding();
            cb->commit();
            EXPECT_TRUE(cb->errors().empty());
            const mtl::DeviceCounters after = device->counters();
            // First: GL calls issued during the frame; second: calls skipped because the state
            // shadow already had that value.
            return std::pair{after.apiCalls - before.apiCalls, after.skippedCalls - before.skippedCalls};
        };
        // The three frames are the same commands, so any difference comes from state kept between
        // command buffers.
        const auto first = frame(), second = frame(), third = frame();
        EXPECT_LT(second.first, first.first) << "the second frame sets again what the first left";
        EXPECT_GT(second.second, first.second);
        // Equality of pairs compares issued and skipped counts together.
        EXPECT_EQ(third, second) << "steady frames issue the same calls";
        if (pbuffer != EGL_NO_SURFACE) {
            ASSERT_TRUE(eglMakeCurrent(display, pbuffer, pbuffer, context));
            // With a different surface current, the shadow must not be trusted, so the frame
            // issues and skips exactly what the first did.
            EXPECT_EQ(frame(), first) << "on another surface, everything is set again";
        }
        // 0.5, 0.25 and 1 scaled by 255 are 128, 64 and 255.
        EXPECT_PIXEL_NEAR(mtltest::readPixels(*target), 8, 4, 4, (Rgba{128, 64, 255, 255}), 1);
    }
    // Unbinds before destroying the pbuffer and context, which EGL does not delete while current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (pbuffer != EGL_NO_SURFACE) eglDestroySurface(display, pbuffer);
    eglDestroyContext(display, context);
}

// The system default device never adopts the context of a headless device (two devices would
// then share one GL state); it makes a device of its own.
TEST_F(GlPixels, SystemDefaultDeviceDoesNotAdoptAHeadlessContext) {
    auto target = mtltest::colourTarget(*device_, 1, 1);  // makes the shared headless context current
    std::string error;
    // Adopting fails because the current context belongs to the headless device.
    EXPECT_FALSE(mtl::createDeviceOnCurrentContext(&error));
    // The reason must be given in the error text, not only by the null result.
    EXPECT_NE(error.find("belongs to a headless device"), std::string::npos) << error;
    auto system = mtl::createSystemDefaultDevice();
    ASSERT_TRUE(system);
    EXPECT_FALSE(system->isNull());
    // The system device is a distinct object, not the headless device handed back.
    EXPECT_NE(system, device_);
}

// The blur's shape: one pass renders into a texture, the next pass of the same command buffer
// samples it through a fixed-sampler unit.
TEST_F(GlTextures, LaterPassSamplesAnEarlierPassTarget) {
    // A 2x1 target cleared green in the first pass, then sampled in the second.
    auto first = mtltest::colourTarget(*device_, 2, 1);
    auto second = mtltest::colourTarget(*device_, 2, 2);
    auto cb = queue_->commandBuffer();
    cb->renderCommandEncoder(mtltest::clearingPass(first, {0.0, 1.0, 0.0, 1.0}))->endEncoding();
    auto enc = cb->renderCommandEncoder(mtltest::clearingPass(second, {0, 0, 0, 1}));
    // fragmentShaderFixed samples (0.5, 0.5), halfway between two green texels, so the result is
    // green whatever the filter.
    enc->setRenderPipelineState(pipeline(*device_, *library_, "vertexShaderFullscreen", "fragmentShaderFixed"));
    // Slot 1 is the fixed-sampler unit; no sampler state is bound for it.
    enc->setFragmentTexture(first, 1);
    enc->drawPrimitives(mtl::PrimitiveType::Triangle, 0, 6);
    enc->endEncoding();
    cb->commit();
    EXPECT_TRUE(cb->errors().empty());
    // The command buffer records the two passes separately: the clear and the pass that samples
    // it.
    EXPECT_EQ(cb->passes().size(), 2u);
    EXPECT_PIXEL_NEAR(mtltest::readPixels(*second), 2, 1, 1, (Rgba{0, 255, 0, 255}), 0);
}

}  // namespace

namespace {

// Inline bytes of one command buffer must stay intact until the GPU has drawn with them, even when
// the next command buffers wrap the bytes ring over them before anything waits for the GPU. Each
// frame fills most of the ring, so every frame's bytes land on the previous frame's.
TEST_F(GlSolid, InlineBytesSurviveTheNextFramesReusingTheRing) {
    auto pipeline = solidPipeline({});
    auto quad = quadBuffer(0.5f);
    // Six frames of 200 blocks each; each block is one full MAX_INLINE_BYTES upload, enough for a
    // frame to wrap over the previous one.
    constexpr std::size_t FRAMES = 6, BLOCKS = 200;
    std::vector<std::shared_ptr<mtl::Texture>> targets;
    // Floats 0 to 3 of the block are read as the colour; the rest only fills space.
    std::vector<float> block(mtl::MAX_INLINE_BYTES / sizeof(float), 0.0f);
    const std::array<float, 4> shift{0, 0, 0, 0};
    for (std::size_t f = 0; f < FRAMES; ++f) {
        // One target per frame, all read only after every frame has been committed.
        targets.push_back(mtltest::colourTarget(*device_, 64, 64));
        auto cb = queue_->commandBuffer();
        auto enc = cb->renderCommandEncoder(mtltest::clearingPass(targets.back(), {0, 0, 0, 1}));
        enc->setRenderPipelineState(pipeline);
        enc->setVertexBuffer(quad, 0, 0);
        enc->setVertexBytes(shift.data(), 16, 1);
        // Frame f's colour: red f/5; the blocks before the last one only take ring space.
        for (std::size_t b = 0; b < BLOCKS; ++b) {
            // Frame 5 gives red 1.0, and frame 1 gives 0.2, which is 51 after scaling.
            block[0] = static_cast<float>(f) / 5.0f;
            // Green is 1 only in the last block, so a draw that read an earlier block's bytes
            // would show green 0.
            block[1] = b + 1 == BLOCKS ? 1.0f : 0.0f;
            block[3] = 1.0f;
            enc->setFragmentBytes(block.data(), mtl::MAX_INLINE_BYTES, 1);
            // Blocks before the last draw zero vertices, which uses their bytes' ring space
            // without drawing anything.
            enc->drawPrimitives(mtl::PrimitiveType::Triangle, 0, b + 1 == BLOCKS ? 6 : 0);
        }
        enc->endEncoding();
        cb->commit();
        EXPECT_TRUE(cb->errors().empty());
    }
    for (std::size_t f = 0; f < FRAMES; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        // Expected red is f/5 times 255, that is 51f: 0, 51, 102, 153, 204, 255.
        EXPECT_PIXEL_NEAR(mtltest::readPixels(*targets[f]), 64, 32, 32,
                          (Rgba{static_cast<int>(std::lround(f * 51.0)), 255, 0, 255}), 1);
    }
}

}  // namespace

namespace {

// Clears are not held back by the write masks a previous draw left: a pass that drew with colour
// writes off and depth writes off is followed by clears of both, in the same and the next command
// buffer.
TEST_F(GlSolid, ClearsIgnoreTheMasksOfEarlierDraws) {
    mtl::RenderPipelineColorAttachmentDescriptor noWrites;
    // With no colour writes, the draw below leaves the colour target as cleared.
    noWrites.writeMask = mtl::ColorWriteMaskNone;
    auto masked = solidPipeline(noWrites, mtl::PixelFormat::Depth32Float);
    mtl::DepthStencilDescriptor lessNoWrite;
    // Only the compare is set, and the write flag keeps its default, leaving depth writes off as
    // the test's comment requires.
    lessNoWrite.depthCompareFunction = mtl::CompareFunction::Less;
    auto depthState = device_->newDepthStencilState(lessNoWrite);
    auto colour = mtltest::colourTarget(*device_, 4, 4);
    auto depth = mtltest::depthTarget(*device_, 4, 4);
    auto quad = quadBuffer(0.5f);
    // A pass that only clears colour and depth, added to the given command buffer without
    // committing it.
    auto clearTo = [&](mtl::CommandBuffer& cb, mtl::ClearColor c, double z) {
        auto pass = mtltest::clearingPass(colour, c, depth);
        pass.depthAttachment.clearDepth = z;
        cb.renderCommandEncoder(pass)->endEncoding();
    };
    auto cb = queue_->commandBuffer();
    // The masked draw goes first, so the clear passes that follow find those masks as the last GL
    // state.
    auto enc = cb->renderCommandEncoder(mtltest::clearingPass(colour, {0, 0, 0, 1}, depth));
    enc->setRenderPipelineState(masked);
    enc->setDepthStencilState(depthState);
    drawSolid(*enc, quad, {1, 1, 1, 1});
    enc->endEncoding();
    // A second pass in the same command buffer: green and depth 0.25 must both land.
    clearTo(*cb, {0, 1, 0, 1}, 0.25);
    cb->commit();
    EXPECT_TRUE(cb->errors().empty());
    float z = 0;
    EXPECT_PIXEL_NEAR(mtltest::readPixels(*colour), 4, 2, 2, (Rgba{0, 255, 0, 255}), 0);
    ASSERT_TRUE(depth->getBytes(&z, 4, mtl::Region::make2D(2, 2, 1, 1), 0));
    EXPECT_FLOAT_EQ(z, 0.25f);

    // A new command buffer, for masks that might have been kept from the previous commit.
    auto next = queue_->commandBuffer();
    clearTo(*next, {0, 0, 1, 1}, 0.75);
    next->commit();
    EXPECT_PIXEL_NEAR(mtltest::readPixels(*colour), 4, 2, 2, (Rgba{0, 0, 255, 255}), 0);
    ASSERT_TRUE(depth->getBytes(&z, 4, mtl::Region::make2D(2, 2, 1, 1), 0));
    EXPECT_FLOAT_EQ(z, 0.75f);
}

// Built as its own library by the two tests below, so it carries its own copy of the fullscreen
// vertex function.
const char* const LOOKUP_SHADERS = R"glsl(
#ifdef VERTEX_SHADER
void vertexShaderFullscreen() {
    const vec2 corners[6] = vec2[](vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, -1), vec2(1, 1), vec2(-1, 1));
    gl_Position = vec4(corners[gl_VertexID], 0.5, 1.0);
}
#endif
#ifdef FRAGMENT_SHADER
FRAGMENT_COLOR vec4 fragColor;
FRAGMENT_TEXTURE(0) uniform sampler2D image;
FRAGMENT_TEXTURE(1) uniform samplerCube cube;
// Pixel x samples level x of the image.
void fragmentShaderLevels() { fragColor = textureLod(image, vec2(0.5), floor(gl_FragCoord.x)); }
// Pixel 0 looks along the edge between +X and +Z, pixel 1 at the corner of +X, +Y and +Z.
void fragmentShaderCubeEdges() {
    fragColor = texture(cube, gl_FragCoord.x < 1.0 ? vec3(1.0, 0.0, 1.0) : vec3(1.0, 1.0, 1.0));
}
#endif
)glsl";

// Every level of a partial mip chain is sampled as uploaded: the texture is complete with the
// levels it has, and a mip-filtered sampler reaches each of them.
TEST_F(GlTextures, EachMipLevelOfAPartialChainIsSampled) {
    auto library = device_->newLibraryWithSource(LOOKUP_SHADERS);
    // An 8x8 texture whose levels are 8, 4 and 2 wide; the 1x1 level of a full chain is left out.
    auto d = mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormat::RGBA8Unorm, 8, 8, false);
    d.mipmapLevelCount = 3;  // of a full chain of 4
    auto texture = device_->newTexture(d);
    ASSERT_TRUE(texture);
    const Rgba levels[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (std::size_t level = 0; level < 3; ++level) {
        // levelWidth gives 8, 4 and 2 for levels 0, 1 and 2.
        const std::size_t side = texture->levelWidth(level);
        std::vector<std::uint8_t> texels;
        for (std::size_t i = 0; i < side * side; ++i) {
            const Rgba& c = levels[level];
            texels.insert(texels.end(), {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                         static_cast<std::uint8_t>(c.b), static_cast<std::uint8_t>(c.a)});
        }
        // Each level has rows of side * 4 bytes and is filled with its own colour.
        ASSERT_TRUE(texture->replaceRegion(mtl::Region::make2D(0, 0, side, side), level, texels.data(), side * 4));
    }
    mtl::SamplerDescriptor mipmapped;
    // Nearest filtering in every direction, so each pixel shows one level's colour exactly instead
    // of a mix.
    mipmapped.minFilter = mipmapped.magFilter = mtl::SamplerMinMagFilter::Nearest;
    mipmapped.mipFilter = mtl::SamplerMipFilter::Nearest;
    // A 3x1 target: pixel x asks for level floor(x) through textureLod, so pixels 0, 1 and 2 show
    // levels 0, 1 and 2.
    auto target = mtltest::colourTarget(*device_, 3, 1);
    auto cb = queue_->commandBuffer();
    // Clears to alpha 0 so an unwritten pixel would not match any level's colour.
    auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, {0, 0, 0, 0}));
    enc->setRenderPipelineState(pipeline(*device_, *library, "vertexShaderFullscreen", "fragmentShaderLevels"));
    enc->setFragmentTexture(texture, 0);
    enc->setFragmentSamplerState(device_->newSamplerState(mipmapped), 0);
    enc->drawPrimitives(mtl::PrimitiveType::Triangle, 0, 6);
    enc->endEncoding();
    cb->commit();
    EXPECT_TRUE(cb->errors().empty());
    const auto p = mtltest::readPixels(*target);
    for (std::size_t level = 0; level < 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_PIXEL_NEAR(p, 3, level, 0, levels[level], 0);
    }
}

// Cube maps are seamless: filtering across a face edge mixes the faces that meet there.
TEST_F(GlTextures, CubeMapFilteringCrossesFaceEdges) {
    auto library = device_->newLibraryWithSource(LOOKUP_SHADERS);
    auto cube = device_->newTexture(mtl::TextureDescriptor::textureCubeDescriptor(mtl::PixelFormat::RGBA8Unorm, 2, false));
    ASSERT_TRUE(cube);
    // +X red, +Y green, +Z blue; the others black.
    const std::uint8_t colours[6][3] = {{255, 0, 0}, {0, 0, 0}, {0, 255, 0}, {0, 0, 0}, {0, 0, 255}, {0, 0, 0}};
    for (std::size_t face = 0; face < 6; ++face) {
        std::vector<std::uint8_t> texels;
        for (int i = 0; i < 4; ++i) texels.insert(texels.end(), {colours[face][0], colours[face][1], colours[face][2], 255});
        ASSERT_TRUE(cube->replaceRegion(mtl::Region::make2D(0, 0, 2, 2), 0, face, texels.data(), 8, 16));
    }
    auto target = mtltest::colourTarget(*device_, 2, 1);
    auto cb = queue_->commandBuffer();
    auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, {0, 0, 0, 0}));
    enc->setRenderPipelineState(pipeline(*device_, *library, "vertexShaderFullscreen", "fragmentShaderCubeEdges"));
    // Slot 1 is where FRAGMENT_TEXTURE(1) declares the cube in LOOKUP_SHADERS.
    enc->setFragmentTexture(cube, 1);
    enc->drawPrimitives(mtl::PrimitiveType::Triangle, 0, 6);
    enc->endEncoding();
    cb->commit();
    EXPECT_TRUE(cb->errors().empty());
    const auto p = mtltest::readPixels(*target);
    // Halves of red and blue at the edge, thirds of red, green and blue at the corner (one step
    // of rounding either way).
    EXPECT_PIXEL_NEAR(p, 2, 0, 0, (Rgba{128, 0, 128, 255}), 2);
    // At the corner of +X, +Y and +Z, a third each of red, green and blue: 85 per channel.
    EXPECT_PIXEL_NEAR(p, 2, 1, 0, (Rgba{85, 85, 85, 255}), 2);
}

// Each encoder starts from Metal's defaults (no culling, clockwise front faces, depth always
// without writes), whatever the previous encoder of the same command buffer set.
TEST_F(GlSolid, EncoderStateDoesNotLeakIntoTheNextPass) {
    auto pipeline = solidPipeline({}, mtl::PixelFormat::Depth32Float);
    mtl::DepthStencilDescriptor lessWrite;
    lessWrite.depthCompareFunction = mtl::CompareFunction::Less;
    lessWrite.depthWriteEnabled = true;
    auto depthState = device_->newDepthStencilState(lessWrite);
    // Counter-clockwise, so they are front faces under the first encoder's winding and its front
    // culling removes them.
    auto quad = quadBuffer(0.5f);  // counter-clockwise triangles
    auto colour = mtltest::colourTarget(*device_, 4, 4);
    auto depth = mtltest::depthTarget(*device_, 4, 4);
    auto cb = queue_->commandBuffer();
    auto first = cb->renderCommandEncoder(mtltest::clearingPass(colour, {0, 0, 0, 1}, depth));
    first->setRenderPipelineState(pipeline);
    first->setFrontFacingWinding(mtl::Winding::CounterClockwise);
    first->setCullMode(mtl::CullMode::Front);
    first->setDepthStencilState(depthState);
    drawSolid(*first, quad, {1, 0, 0, 1});  // culled
    first->endEncoding();
    auto pass = mtltest::clearingPass(colour, {0, 0, 0, 1}, depth);
    // With Less and depth cleared to 0, a leaked depth state would reject the quad at 0.5.
    pass.depthAttachment.clearDepth = 0.0;  // "less" would reject everything
    // A second encoder of the same command buffer, given only the pipeline: if cull mode, winding
    // or depth state carried over, the green quad would not be drawn.
    auto second = cb->renderCommandEncoder(pass);
    second->setRenderPipelineState(pipeline);
    drawSolid(*second, quad, {0, 1, 0, 1});
    second->endEncoding();
    cb->commit();
    EXPECT_TRUE(cb->errors().empty());
    // Green at (1,1) shows the quad was drawn under the defaults.
    EXPECT_PIXEL_NEAR(mtltest::readPixels(*colour), 4, 1, 1, (Rgba{0, 255, 0, 255}), 0);
    float z = 1;
    ASSERT_TRUE(depth->getBytes(&z, 4, mtl::Region::make2D(1, 1, 1, 1), 0));
    // Depth stays at the cleared 0 instead of 0.5, showing the default state does not write.
    EXPECT_EQ(z, 0.0f) << "the default depth state does not write";
}

// GLSL that does not compile or link still gives a pipeline, as a precompiled library would have
// failed at build time instead: its draws are skipped, and the compiler's log, naming the
// functions, is said once however many pipelines are made of them.
TEST_F(GlSolid, AShaderThatDoesNotBuildIsSaidOnceAndItsDrawsAreSkipped) {
    // A fragment function name, its GLSL text and the start of the message that follows the common
    // prefix.
    struct Case {
        const char* fragment;
        const char* source;
        const char* log;
    } cases[] = {
        {"fragmentShaderBroken", "FRAGMENT_COLOR vec4 fragColor;\nvoid fragmentShaderBroken() { fragColor = undeclaredThing; }",
         "fragmentShaderBroken does not compile: "},
        {"fragmentShaderUnlinked",
         "FRAGMENT_COLOR vec4 fragColor;\nlayout(location = 3) in vec4 neverWritten;\n"
         "void fragmentShaderUnlinked() { fragColor = neverWritten; }",
         "the program does not link: "},
    };
    auto target = mtltest::colourTarget(*device_, 4, 4);
    auto quad = quadBuffer(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        // Starts from a working pipeline's descriptor, so only the fragment function differs from
        // a pipeline that builds.
        mtl::RenderPipelineDescriptor d = solidPipeline({})->descriptor();
        d.fragmentFunction = device_->newLibraryWithSource(c.source)->newFunctionWithName(c.fragment);
        // The function is still found by name in a library that fails to compile or link.
        ASSERT_TRUE(d.fragmentFunction);
        ::testing::internal::CaptureStderr();
        std::string error;
        // Two pipelines from the same descriptor; the check below counts how often the message was
        // printed for both.
        auto first = device_->newRenderPipelineState(d, &error);
        auto second = device_->newRenderPipelineState(d, &error);
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(first && second);
        // The error string stays empty because a pipeline is still returned; the problem is only
        // printed.
        EXPECT_TRUE(error.empty()) << error;
        // rfind with position 0 only matches at the start, so the message must begin with the
        // program name and this prefix.
        EXPECT_EQ(said.rfind(std::string(sys::programName()) + ": the shader vertexShaderSolid and " + c.fragment +
                                 " does not build, its draws are skipped: " + c.log, 0), 0u) << said;
        // Exactly one newline: the second pipeline prints nothing more.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

        auto cb = queue_->commandBuffer();
        auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, {0, 0, 1, 1}));
        enc->setRenderPipelineState(second);
        drawSolid(*enc, quad, {1, 0, 0, 1});
        enc->endEncoding();
        cb->commit();
        EXPECT_TRUE(cb->errors().empty());
        // The red quad is skipped, so the blue clear remains.
        EXPECT_PIXEL_NEAR(mtltest::readPixels(*target), 4, 1, 1, (Rgba{0, 0, 255, 255}), 0);  // nothing drawn
    }
}

// Pipelines differ in blending and formats, which GL keeps outside the program: every pipeline of
// one shader pair shares one linked program, kept on the device once its pipelines are gone (a
// renderer made again compiles nothing), and drawing with it as before.
TEST_F(GlSolid, OneProgramPerDistinctShaderPair) {
    // A text of its own, whose programs the shared device has not built for other tests.
    library_ = device_->newLibraryWithSource(std::string(SOLID_SHADERS) + "\n// one program per pair\n");
    // Counts programs linked on this device; only differences from start matter.
    const auto programs = [&] { return device_->counters().programs; };
    const auto start = programs();
    {
        auto plain = solidPipeline({});
        auto additive = solidPipeline(blending(mtl::BlendFactor::One, mtl::BlendFactor::One));
        // Different blending, depth format and sample count, but the same vertex and fragment
        // functions.
        auto deep = solidPipeline({}, mtl::PixelFormat::Depth32Float, "fragmentShaderSolid", 4);
        // Three pipelines of one shader pair link one program.
        EXPECT_EQ(programs() - start, 1u) << "one shader pair";
        auto half = solidPipeline({}, mtl::PixelFormat::Invalid, "fragmentShaderSolidHalf");
        // A second fragment function makes a second pair and a second program.
        EXPECT_EQ(programs() - start, 2u) << "another fragment function";
    }
    // The pipelines above are gone with their scope; making them again must not link anything new.
    auto again = solidPipeline({});
    auto halfAgain = solidPipeline({}, mtl::PixelFormat::Invalid, "fragmentShaderSolidHalf");
    EXPECT_EQ(programs() - start, 2u) << "kept once its pipelines are gone";
    ASSERT_TRUE(again);
    auto target = mtltest::colourTarget(*device_, 4, 4);
    auto cb = queue_->commandBuffer();
    auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, {0, 0, 0, 1}));
    enc->setRenderPipelineState(again);
    drawSolid(*enc, quadBuffer(0.5f), {1.0f, 0.0f, 0.0f, 1.0f});
    enc->endEncoding();
    cb->commit();
    EXPECT_TRUE(cb->errors().empty());
    // The kept program still draws: opaque red over black.
    EXPECT_PIXEL_NEAR(mtltest::readPixels(*target), 4, 1, 1, (Rgba{255, 0, 0, 255}), 0);
}

// With a first-draw budget, a command buffer draws one program new to the device and holds back
// the draws of further new ones (a budget of 0 is spent at once); drawn again, it draws them.
TEST_F(GlSolid, FirstDrawBudgetHoldsBackTheDrawsOfFurtherNewPrograms) {
    // Its own text, so both programs are new to the device when the budget is set.
    library_ = device_->newLibraryWithSource(std::string(SOLID_SHADERS) + "\n// first draws\n");
    auto solid = solidPipeline({});
    auto half = solidPipeline({}, mtl::PixelFormat::Invalid, "fragmentShaderSolidHalf");
    ASSERT_TRUE(solid && half);
    auto target = mtltest::colourTarget(*device_, 4, 4);
    const auto quad = quadBuffer(0.5f);
    // Red, then green over it: 0.0, 1.0, 0.0, 1.0 as IEEE half floats.
    const std::uint16_t green[4] = {0x0000, 0x3C00, 0x0000, 0x3C00};
    const auto frame = [&] {
        auto cb = queue_->commandBuffer();
        auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, {0, 0, 0, 1}));
        // First draw: red with the solid program.
        enc->setRenderPipelineState(solid);
        drawSolid(*enc, quad, {1.0f, 0.0f, 0.0f, 1.0f});
        // Second draw: green with the half program; the vertex buffer and shift from the first
        // draw stay bound.
        enc->setRenderPipelineState(half);
        enc->setFragmentBytes(green, sizeof green, 2);
        enc->drawPrimitives(mtl::PrimitiveType::Triangle, 0, 6);
        enc->endEncoding();
        cb->commit();
        EXPECT_TRUE(cb->errors().empty());
        return mtltest::readPixels(*target);
    };
    const auto heldBack = [&] { return device_->counters().heldBackDraws; };
    const auto start = heldBack();
    // A budget of 0: the command buffer draws one new program and holds back draws of any further
    // new one.
    device_->setFirstDrawBudget(0.0);
    {
        SCOPED_TRACE("the second new program held back");
        // The first program is drawn and the second held back, so red shows where green would
        // otherwise be.
        EXPECT_PIXEL_NEAR(frame(), 4, 1, 1, (Rgba{255, 0, 0, 255}), 0);
    }
    // One held-back draw, the green one.
    EXPECT_EQ(heldBack() - start, 1u);
    {
        SCOPED_TRACE("drawn the next time");
        // On the next frame nothing is held back, so green covers the red.
        EXPECT_PIXEL_NEAR(frame(), 4, 1, 1, (Rgba{0, 255, 0, 255}), 0);
    }
    // Still 1: the second frame added no held-back draws.
    EXPECT_EQ(heldBack() - start, 1u);
    // Sets the budget to -1.0 after the checks, so 0 applied only to the two frames above.
    device_->setFirstDrawBudget(-1.0);
}

// An error in an included library file is said with that file's name and its own line.
TEST_F(GlSolid, AnErrorInAnIncludedFileNamesThatFileAndItsLine) {
    // A directory named after this process, so concurrent runs of the test do not share files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("mtl-include-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // library reads it.
    std::ofstream(dir / "Including.glsl") << "// first\n#include \"helpers.glsl\"\nFRAGMENT_COLOR vec4 fragColor;\n"
                                          "void fragmentShaderIncluding() { fragColor = helper(); }\n";
    std::ofstream(dir / "helpers.glsl") << "// helpers\n\nvec4 helper() { return undeclaredThing; }\n";
    mtl::RenderPipelineDescriptor d = solidPipeline({})->descriptor();
    d.fragmentFunction = device_->newLibraryWithDirectory(dir.string())->newFunctionWithName("fragmentShaderIncluding");
    // Removed right after the library is made, so the check below relies on the library having
    // already read both files.
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(d.fragmentFunction);
    ::testing::internal::CaptureStderr();
    // The pipeline is still made, as with other shaders that do not build; only the printed text
    // is checked.
    ASSERT_TRUE(device_->newRenderPipelineState(d));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("fragmentShaderIncluding does not compile: "), std::string::npos) << said;
    EXPECT_NE(said.find("\n" + std::string(sys::programName()) + ": helpers.glsl:3("), std::string::npos) << said;
}

#ifndef NDEBUG
// Debug builds: GL's own messages about misuse come on standard error, and a pass's attachment
// carries its texture's label for a GL debugger's captures.
TEST_F(GlPixels, DebugBuildsSayGlErrorsAndLabelTextures) {
    auto target = mtltest::colourTarget(*device_, 4, 4);
    // The label the attachment must carry in GL.
    target->setLabel("Probe target");
    auto cb = queue_->commandBuffer();
    cb->renderCommandEncoder(mtltest::clearingPass(target, {0, 0, 0, 1}))->endEncoding();
    cb->commit();
    GLint framebuffer = 0, texture = 0;
    // Reads the framebuffer the clear pass left bound, then the texture attached to its first
    // colour attachment.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetNamedFramebufferAttachmentParameteriv(static_cast<GLuint>(framebuffer), GL_COLOR_ATTACHMENT0,
                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &texture);
    char label[64] = {};
    // The GL object label of that texture, read into a 64-byte buffer.
    glGetObjectLabel(GL_TEXTURE, static_cast<GLuint>(texture), sizeof label, nullptr, label);
    EXPECT_STREQ(label, "Probe target");

    ::testing::internal::CaptureStderr();
    // Binding a texture name that glGenTextures never returned raises GL_INVALID_OPERATION, which
    // debug output reports as it happens.
    glBindTexture(GL_TEXTURE_2D, 0xFFFFFFu);  // a name GL never made
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Reading the error also clears it, so TearDown's no-error check still passes.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    // The debug message must begin with the program name and the GL error prefix.
    EXPECT_EQ(said.rfind(std::string(sys::programName()) + ": GL error: ", 0), 0u) << said;
}
#endif

// Presenting needs a default framebuffer, which a surfaceless context lacks: the call fails with
// a message instead of reporting success over a GL error (TearDown checks the error state).
TEST_F(GlPixels, PresentTextureRefusesWhatItCannotShow) {
    auto colour = mtltest::colourTarget(*device_, 4, 4);
    // A 4-sample target, which presentTexture must refuse.
    auto msaa = mtltest::colourTarget(*device_, 4, 4, mtl::PixelFormat::BGRA8Unorm, 4);
    auto memoryless = mtltest::colourTarget(*device_, 4, 4, mtl::PixelFormat::BGRA8Unorm, 1, mtl::StorageMode::Memoryless);
    struct Case {
        const char* what;
        std::shared_ptr<mtl::Texture> texture;
        std::size_t width, height;
        const char* message;
    };
    // Each case names the text the refusal's error must contain.
    const Case cases[] = {
        {"no default framebuffer", colour, 4, 4, "no default framebuffer"},
        {"a multisample texture", msaa, 4, 4, "single-sample 2D texture"},
        {"a memoryless texture", memoryless, 4, 4, "single-sample 2D texture"},
        {"an empty framebuffer size", colour, 0, 4, "framebuffer size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // Each case must return false and explain why; TearDown then checks that no GL error was
        // left behind.
        EXPECT_FALSE(device_->presentTexture(*c.texture, c.width, c.height, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// A pass may target one face and level of a mipmapped cube map; the others keep their contents.
TEST_F(GlPixels, ClearsOneFaceAndLevelOfACubeMap) {
    // An 8-wide cube with a full mip chain, so level 1 is 4 wide.
    auto d = mtl::TextureDescriptor::textureCubeDescriptor(mtl::PixelFormat::RGBA8Unorm, 8, true);
    // Render target so a pass can clear it, shader read alongside.
    d.usage = mtl::TextureUsageRenderTarget | mtl::TextureUsageShaderRead;
    auto cube = device_->newTexture(d);
    ASSERT_TRUE(cube);
    auto clear = [&](std::size_t level, std::size_t face, mtl::ClearColor colour) {
        mtl::RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = cube;
        pass.colorAttachments[0].level = level;
        // The slice of a cube texture is its face, in +X, -X, +Y, -Y, +Z, -Z order.
        pass.colorAttachments[0].slice = face;
        pass.colorAttachments[0].loadAction = mtl::LoadAction::Clear;
        pass.colorAttachments[0].clearColor = colour;
        auto cb = queue_->commandBuffer();
        cb->renderCommandEncoder(pass)->endEncoding();
        cb->commit();
        EXPECT_TRUE(cb->errors().empty());
    };
    // Level 1 of faces 2 and 3, then level 0 of face 3; level 1 of face 3 must keep its green
    // after level 0 of the same face is cleared.
    clear(1, 2, {0, 0, 1, 1});
    clear(1, 3, {0, 1, 0, 1});
    clear(0, 3, {1, 0, 0, 1});
    const struct {
        std::size_t level, face;
        std::uint8_t r, g, b;
    } expected[] = {{1, 2, 0, 0, 255}, {1, 3, 0, 255, 0}, {0, 3, 255, 0, 0}};
    for (const auto& e : expected) {
        SCOPED_TRACE("level " + std::to_string(e.level) + " face " + std::to_string(e.face));
        const std::size_t side = cube->levelWidth(e.level);
        std::vector<std::uint8_t> texels(side * side * 4);
        std::string error;
        // Reads a whole level of one face: rows of side * 4 bytes and side * side * 4 bytes per
        // face.
        ASSERT_TRUE(cube->getBytes(texels.data(), side * 4, side * side * 4, mtl::Region::make2D(0, 0, side, side),
                                   e.level, e.face, &error))
            << error;
        // Offset of the bottom-right texel, the last four bytes of the level.
        const std::size_t last = texels.size() - 4;
        EXPECT_EQ((std::array<int, 3>{texels[last], texels[last + 1], texels[last + 2]}),
                  (std::array<int, 3>{e.r, e.g, e.b}));
    }
}

}  // namespace

// --- GPU work counted with queries ---

namespace {

// One 4-sample pass of three full-target quads: in front, hidden behind the first, in front again.
void drawThreeLayers(GlSolid& t, mtl::Device& device, mtl::CommandQueue& queue,
                     const std::shared_ptr<mtl::RenderPipelineState>& pipeline,
                     const std::shared_ptr<mtl::DepthStencilState>& depthState,
                     const std::array<std::shared_ptr<mtl::Buffer>, 3>& quads) {
    // 16x8 pixels at 4 samples make 512 samples per full-target quad.
    auto msaa = mtltest::colourTarget(device, 16, 8, mtl::PixelFormat::BGRA8Unorm, 4, mtl::StorageMode::Memoryless);
    auto depth = mtltest::depthTarget(device, 16, 8, 4, mtl::StorageMode::Memoryless);
    auto resolved = mtltest::colourTarget(device, 16, 8);
    const mtl::RenderPassDescriptor pass = mtltest::resolvingPass(msaa, resolved, depth);
    auto cb = queue.commandBuffer();
    auto enc = cb->renderCommandEncoder(pass);
    ASSERT_TRUE(enc);
    // The label appears in the collected statistics for this pass.
    enc->setLabel("layers");
    enc->setRenderPipelineState(pipeline);
    // Less with writes: 0.5 passes over the clear, 0.7 is behind 0.5 and fails, 0.3 is in front
    // and passes.
    enc->setDepthStencilState(depthState);
    // Goes through the public drawSolidQuad because drawSolid is protected.
    for (const auto& quad : quads) t.drawSolidQuad(*enc, quad);
    enc->endEncoding();
    cb->commit();
    EXPECT_TRUE(cb->errors().empty());
}

}  // namespace

TEST_F(GlSolid, CountsFragmentWorkPerPassAndPerDraw) {
    // A device starts with statistics off, so nothing is counted until setGpuStatistics is called.
    EXPECT_EQ(device_->gpuStatistics(), mtl::GpuStatistics::Off) << "counting must be asked for";
    mtl::DepthStencilDescriptor dd;
    dd.depthCompareFunction = mtl::CompareFunction::Less;
    dd.depthWriteEnabled = true;
    auto depthState = device_->newDepthStencilState(dd);
    auto pipeline = solidPipeline({}, mtl::PixelFormat::Depth32Float, "fragmentShaderSolid", 4);
    // Depths in drawing order 0.5, 0.7 and 0.3: visible, hidden behind the first, visible again.
    const std::array<std::shared_ptr<mtl::Buffer>, 3> quads{quadBuffer(0.5f), quadBuffer(0.7f), quadBuffer(0.3f)};
    // 16 by 8 pixels times 4 samples is 512.
    constexpr std::uint64_t SAMPLES = 16 * 8 * 4;

    std::string why;
    // Skipped when the device cannot count, with the reason it gives.
    if (!device_->setGpuStatistics(mtl::GpuStatistics::Passes, &why)) GTEST_SKIP() << why;
    drawThreeLayers(*this, *device_, *queue_, pipeline, depthState, quads);
    std::vector<mtl::PassStatistics> passes;
    ASSERT_TRUE(device_->readGpuStatistics(passes, &why)) << why;
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].label, "layers");
    EXPECT_EQ(passes[0].width, 16u);
    EXPECT_EQ(passes[0].height, 8u);
    EXPECT_EQ(passes[0].sampleCount, 4u);
    EXPECT_TRUE(passes[0].resolves);
    EXPECT_EQ(passes[0].draws, 3u);
    // The first and third quads pass all 512 samples each and the second none: 1024.
    EXPECT_EQ(passes[0].samplesPassed, 2 * SAMPLES) << "the hidden quad passes no sample";
    // Shaded once per pixel, not per sample; a rasteriser may shade whole blocks, hidden or not.
    EXPECT_GE(passes[0].fragmentShaderInvocations, 2u * 16 * 8);
    // At most twice the pixel count for all three quads, 768, leaving room for the block shading
    // the comment mentions.
    EXPECT_LE(passes[0].fragmentShaderInvocations, 3u * 16 * 8 * 2);
    // Per-pass counting fills no per-draw entries.
    EXPECT_TRUE(passes[0].perDraw.empty());

    ASSERT_TRUE(device_->setGpuStatistics(mtl::GpuStatistics::Draws, &why)) << why;
    drawThreeLayers(*this, *device_, *queue_, pipeline, depthState, quads);
    ASSERT_TRUE(device_->readGpuStatistics(passes, &why)) << why;
    ASSERT_EQ(passes.size(), 1u);
    // Per-draw counting gives one entry per draw, in drawing order.
    ASSERT_EQ(passes[0].perDraw.size(), 3u);
    EXPECT_EQ(passes[0].perDraw[0].samplesPassed, SAMPLES);
    EXPECT_EQ(passes[0].perDraw[1].samplesPassed, 0u);
    EXPECT_EQ(passes[0].perDraw[2].samplesPassed, SAMPLES);
    std::uint64_t invocations = 0;
    for (const auto& d : passes[0].perDraw) invocations += d.fragmentShaderInvocations;
    // The per-draw invocations add up to the pass total.
    EXPECT_EQ(passes[0].fragmentShaderInvocations, invocations);
    EXPECT_EQ(passes[0].samplesPassed, 2 * SAMPLES);

    // Switched off, commits are not counted; what was counted last stays readable.
    ASSERT_TRUE(device_->setGpuStatistics(mtl::GpuStatistics::Off));
    // All three draws use the quad at 0.5; this pass is drawn while counting is off.
    drawThreeLayers(*this, *device_, *queue_, pipeline, depthState, {quads[0], quads[0], quads[0]});
    ASSERT_TRUE(device_->readGpuStatistics(passes));
    // The value read here is the one counted in the per-draw run above.
    EXPECT_EQ(passes[0].perDraw[1].samplesPassed, 0u);
}

TEST_F(GlPixels, TellsASoftwareRenderer) {
    const std::string name = device_->name();
    // Matched only by the names of the two Mesa software rasterisers.
    const bool software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
    // Only a name that shows a software rasteriser is checked; another name may or may not be one.
    if (software) {
        EXPECT_TRUE(device_->isSoftwareRenderer()) << name;
    }
    // A null device renders nothing, so it is never a software renderer.
    EXPECT_FALSE(mtl::createNullDevice()->isSoftwareRenderer());
}
