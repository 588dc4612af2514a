// Pixels read back from the headless GL device.
#include <cmath>
#include <cstring>

#include "GlTestSupport.h"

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

struct PlainVertex {
    float x, y;
    std::uint8_t r, g, b, a;
};

class GlPixels : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = mtltest::headlessDevice();
        if (!device_) GTEST_SKIP() << "no headless OpenGL 4.5 context: skipping pixel tests";
        queue_ = device_->newCommandQueue();
        library_ = device_->newLibraryWithSource(COLOR_SHADERS);
    }

    std::shared_ptr<mtl::RenderPipelineState> plainPipeline(mtl::PixelFormat depth = mtl::PixelFormat::Invalid,
                                                            std::size_t samples = 1) {
        mtl::RenderPipelineDescriptor d;
        d.vertexFunction = library_->newFunctionWithName("vertexShaderPlain");
        d.fragmentFunction = library_->newFunctionWithName("fragmentShaderPlain");
        mtl::VertexDescriptor v;
        v.attributes[0] = {mtl::VertexFormat::Float2, 0, 0};
        v.attributes[1] = {mtl::VertexFormat::UChar4Normalized, 8, 0};
        v.layouts[0].stride = sizeof(PlainVertex);
        d.vertexDescriptor = v;
        d.colorAttachments[0].pixelFormat = mtl::PixelFormat::BGRA8Unorm;
        d.depthAttachmentPixelFormat = depth;
        d.rasterSampleCount = samples;
        std::string error;
        auto p = device_->newRenderPipelineState(d, &error);
        EXPECT_TRUE(p) << error;
        return p;
    }

    std::shared_ptr<mtl::Buffer> vertices(const std::vector<PlainVertex>& v) {
        return device_->newBuffer(v.data(), v.size() * sizeof(PlainVertex));
    }

    std::shared_ptr<mtl::Device> device_;
    std::shared_ptr<mtl::CommandQueue> queue_;
    std::shared_ptr<mtl::Library> library_;
};

TEST_F(GlPixels, ClearsColourAndReadsBackAsBgra) {
    auto target = mtltest::colourTarget(*device_, 8, 4);
    auto cb = queue_->commandBuffer();
    auto enc = cb->renderCommandEncoder(mtltest::clearingPass(target, {1.0, 0.5, 0.0, 1.0}));
    ASSERT_TRUE(enc);
    enc->endEncoding();
    cb->commit();
    EXPECT_TRUE(cb->errors().empty());
    const auto p = mtltest::readPixels(*target);
    // 0.5 of 255 rounds to 127 or 128 by implementation.
    EXPECT_PIXEL_NEAR(p, 8, 0, 0, (Rgba{255, 128, 0, 255}), 1);
    EXPECT_PIXEL_NEAR(p, 8, 7, 3, (Rgba{255, 128, 0, 255}), 1);
    EXPECT_EQ(p[0], 0);    // memory order B, G, R, A
    EXPECT_EQ(p[2], 255);
}

TEST_F(GlPixels, TriangleInTheUpperHalfLandsInTheTopRows) {
    auto target = mtltest::colourTarget(*device_, 16, 16);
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
    EXPECT_PIXEL_NEAR(p, 16, 8, 2, (Rgba{255, 0, 0, 255}), 0);
    EXPECT_PIXEL_NEAR(p, 16, 8, 13, (Rgba{0, 0, 0, 255}), 0);
}

// Counter-clockwise in clip space (y up) is counter-clockwise for the encoder, as in Metal.
TEST_F(GlPixels, CullingFollowsTheWinding) {
    struct Case {
        mtl::Winding winding;
        mtl::CullMode cull;
        bool visible;
    };
    const Case cases[] = {
        {mtl::Winding::CounterClockwise, mtl::CullMode::Back, true},
        {mtl::Winding::CounterClockwise, mtl::CullMode::Front, false},
        {mtl::Winding::Clockwise, mtl::CullMode::Back, false},
        {mtl::Winding::Clockwise, mtl::CullMode::Front, true},
        {mtl::Winding::Clockwise, mtl::CullMode::None, true},
    };
    // Counter-clockwise with y up: bottom left, bottom right, top.
    auto buffer = vertices({{-1, -1, 0, 255, 0, 255}, {1, -1, 0, 255, 0, 255}, {0, 1, 0, 255, 0, 255}});
    auto pipeline = plainPipeline();
    for (const Case& c : cases) {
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
        EXPECT_EQ(mtltest::bgraAt(p, 8, 4, 5).g, c.visible ? 255 : 0)
            << "winding " << static_cast<int>(c.winding) << " cull " << static_cast<int>(c.cull);
    }
}

}  // namespace
