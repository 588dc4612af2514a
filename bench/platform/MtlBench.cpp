// Encoding and committing a synthetic frame of 200 draws on the null and the headless gl device:
// time per frame and heap allocations per frame (0 once the pools are warm).
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "platform/mtl/Mtl.h"

namespace {

// Holds both stages, each under its own define. The slot numbers in the macros match the indices
// that frame() uses: attribute 0 for the position, bytes slot 1 for the vertex matrix and the
// fragment colour, and texture and sampler slot 0.
const char* const SHADERS = R"glsl(
#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec3 position;
VERTEX_BYTES(1) uniform Matrix { mat4 mvp; };
void vertexShaderBench() { gl_Position = mvp * vec4(position, 1.0); }
#endif
#ifdef FRAGMENT_SHADER
FRAGMENT_BYTES(1) uniform Colour { uvec2 colour; };
FRAGMENT_TEXTURE(0) uniform sampler2D image;
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderBench() { fragColor = mtlHalf4(colour) * texture(image, vec2(0.5)); }
#endif
)glsl";

// What one frame needs: a 4x multisample pass resolved into a drawable-like texture, 200 draws
// alternating over 4 pipelines and 3 textures, each with a matrix and a half-float colour.
struct Scene {
    std::shared_ptr<mtl::Device> device;
    std::shared_ptr<mtl::CommandQueue> queue;
    std::vector<std::shared_ptr<mtl::RenderPipelineState>> pipelines;
    std::vector<std::shared_ptr<mtl::Texture>> textures;
    std::shared_ptr<mtl::SamplerState> sampler;
    std::shared_ptr<mtl::DepthStencilState> depth;
    // One triangle and its three 16-bit indices, shared by all 200 draws.
    std::shared_ptr<mtl::Buffer> vertices, indices;
    // Built once in the constructor and reused by every frame().
    mtl::RenderPassDescriptor pass;

    // Creates every object up front, so frame() only encodes and commits.
    explicit Scene(std::shared_ptr<mtl::Device> d) : device(std::move(d)) {
        queue = device->newCommandQueue();
        auto library = device->newLibraryWithSource(SHADERS);
        // Four pipelines from the same pair of functions that differ only in blending: odd i turns
        // it on with destination factor One. All four match the pass: BGRA8Unorm colour, 4 samples
        // and Depth32Float depth.
        for (int i = 0; i < 4; ++i) {
            mtl::RenderPipelineDescriptor p;
            p.vertexFunction = library->newFunctionWithName("vertexShaderBench");
            p.fragmentFunction = library->newFunctionWithName("fragmentShaderBench");
            mtl::VertexDescriptor v;
            // Attribute 0 is Float3 at offset 0 in buffer 0. The stride of 12 is 3 floats of 4
            // bytes, which matches the triangle array below.
            v.attributes[0] = {mtl::VertexFormat::Float3, 0, 0};
            v.layouts[0].stride = 12;
            p.vertexDescriptor = v;
            p.colorAttachments[0].pixelFormat = mtl::PixelFormat::BGRA8Unorm;
            p.colorAttachments[0].blendingEnabled = i % 2 == 1;
            p.colorAttachments[0].destinationRGBBlendFactor = mtl::BlendFactor::One;
            p.rasterSampleCount = 4;
            p.depthAttachmentPixelFormat = mtl::PixelFormat::Depth32Float;
            pipelines.push_back(device->newRenderPipelineState(p));
        }
        for (int i = 0; i < 3; ++i) {
            // Each texture is 4x4 RGBA8 with no mipmaps, filled with zeros. That is 64 bytes (16
            // texels of 4 bytes each), with 16 bytes per row.
            auto t = device->newTexture(mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormat::RGBA8Unorm, 4, 4, false));
            const std::array<std::uint8_t, 64> texels{};
            t->replaceRegion(mtl::Region::make2D(0, 0, 4, 4), 0, texels.data(), 16);
            textures.push_back(t);
        }
        sampler = device->newSamplerState({});
        mtl::DepthStencilDescriptor ds;
        ds.depthCompareFunction = mtl::CompareFunction::Less;
        ds.depthWriteEnabled = true;
        depth = device->newDepthStencilState(ds);
        // All three vertices sit at z = 0.5.
        const float triangle[9] = {-0.1f, -0.1f, 0.5f, 0.1f, -0.1f, 0.5f, 0.0f, 0.1f, 0.5f};
        vertices = device->newBuffer(triangle, sizeof triangle);
        const std::uint16_t index[3] = {0, 1, 2};
        indices = device->newBuffer(index, sizeof index);

        // Makes 64x64 targets. Memoryless ones get only RenderTarget usage, the others add
        // ShaderRead, and more than one sample switches to the multisample texture type.
        auto target = [&](mtl::PixelFormat f, std::size_t samples, mtl::StorageMode mode) {
            auto t = mtl::TextureDescriptor::texture2DDescriptor(f, 64, 64, false);
            t.usage = mode == mtl::StorageMode::Memoryless
                          ? std::uint32_t{mtl::TextureUsageRenderTarget}
                          : std::uint32_t{mtl::TextureUsageRenderTarget | mtl::TextureUsageShaderRead};
            t.storageMode = mode;
            if (samples > 1) {
                t.textureType = mtl::TextureType::Type2DMultisample;
                t.sampleCount = samples;
            }
            return device->newTexture(t);
        };
        // The colour target is 4x multisample and memoryless; the MultisampleResolve store writes
        // it into the single-sample private texture. Depth is also memoryless with DontCare, so
        // its contents are dropped when the pass ends.
        pass.colorAttachments[0].texture = target(mtl::PixelFormat::BGRA8Unorm, 4, mtl::StorageMode::Memoryless);
        pass.colorAttachments[0].resolveTexture = target(mtl::PixelFormat::BGRA8Unorm, 1, mtl::StorageMode::Private);
        pass.colorAttachments[0].loadAction = mtl::LoadAction::Clear;
        pass.colorAttachments[0].storeAction = mtl::StoreAction::MultisampleResolve;
        pass.depthAttachment.texture = target(mtl::PixelFormat::Depth32Float, 4, mtl::StorageMode::Memoryless);
        pass.depthAttachment.loadAction = mtl::LoadAction::Clear;
        pass.depthAttachment.storeAction = mtl::StoreAction::DontCare;
    }

    void frame() {
        // Static, so they are built once. The matrix is the identity, and the colour is four
        // 16-bit values sent as fragment bytes.
        static const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        static const std::uint16_t colour[4] = {0x3C00, 0x3800, 0x3400, 0x3C00};
        auto cb = queue->commandBuffer();
        auto enc = cb->renderCommandEncoder(pass);
        enc->setLabel("Main Render Encoder");
        enc->setFrontFacingWinding(mtl::Winding::CounterClockwise);
        enc->setDepthStencilState(depth);
        enc->setFragmentSamplerState(sampler, 0);
        enc->setVertexBuffer(vertices, 0, 0);
        // The pipeline changes every 10 draws, giving 20 changes that cycle 0 to 3, and the cull
        // mode is set again with each change. The texture changes every 7 draws, at i = 0, 7, ...,
        // 196, giving 29 changes over the 3 textures. For example, at i = 70 the pipeline is 7 % 4
        // = 3 and the texture is 10 % 3 = 1. The matrix and colour bytes are sent on every draw.
        for (int i = 0; i < 200; ++i) {
            if (i % 10 == 0) {
                enc->setRenderPipelineState(pipelines[static_cast<std::size_t>(i / 10) % pipelines.size()]);
                enc->setCullMode(mtl::CullMode::Back);
            }
            if (i % 7 == 0) enc->setFragmentTexture(textures[static_cast<std::size_t>(i / 7) % textures.size()], 0);
            enc->setVertexBytes(matrix, sizeof matrix, 1);
            enc->setFragmentBytes(colour, sizeof colour, 1);
            enc->drawIndexedPrimitives(mtl::PrimitiveType::Triangle, 3, mtl::IndexType::UInt16, indices, 0);
        }
        enc->endEncoding();
        cb->commit();
    }
};

// A null device reaches here only when no device could be made; the benchmark is then marked
// skipped and runs no iterations.
void runFrames(benchmark::State& state, const std::shared_ptr<mtl::Device>& device) {
    if (!device) {
        state.SkipWithError("no headless OpenGL 4.5 context");
        return;
    }
    Scene scene(device);
    // Three frames are drawn before counting starts, so a frame that still fills the pools or
    // caches does not show up as a per-frame allocation.
    for (int i = 0; i < 3; ++i) scene.frame();  // warm the pools and caches
    std::uint64_t allocations = 0;
    // A new scope on each iteration covers only that frame; the totals are summed and then
    // averaged by kAvgIterations.
    for (auto _ : state) {
        alloc_counter::Scope scope;
        scene.frame();
        allocations += scope.allocations();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["draws_per_frame"] = 200;
}

void BM_MtlFrameNullDevice(benchmark::State& state) { runFrames(state, mtl::createNullDevice()); }
BENCHMARK(BM_MtlFrameNullDevice);

// A static, so the device is created at most once per process and shared by every run of this
// benchmark.
void BM_MtlFrameGlDevice(benchmark::State& state) {
    static std::shared_ptr<mtl::Device> device = mtl::createHeadlessDevice();
    runFrames(state, device);
    if (device) {
        // Read after runFrames, so it covers whatever the device has counted up to this point. For
        // example, 300 skipped calls and 700 issued calls give 300 / 1000 = 0.3.
        const mtl::DeviceCounters c = device->counters();
        state.counters["gl_calls_skipped_share"] =
            static_cast<double>(c.skippedCalls) / static_cast<double>(c.apiCalls + c.skippedCalls);
    }
}
BENCHMARK(BM_MtlFrameGlDevice)->Unit(benchmark::kMicrosecond);

}  // namespace
