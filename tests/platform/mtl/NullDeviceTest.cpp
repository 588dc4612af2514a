// The recorded stream and object properties on the null device.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>

#include "AllocCounter.h"
#include "MtlTestSupport.h"
#include "platform/mtl/Mtl.h"
#include "platform/mtl/ShaderIncludes.h"
#include "tests/platform/system/process/UnreadableFiles.h"

namespace {

// Defines one vertex and one fragment function, each behind its stage macro, so a library built
// from it has both names the fixture's pipeline asks for.
const char* const SOURCE = R"glsl(
#ifdef VERTEX_SHADER
void vertexShaderA() {}
#endif
#ifdef FRAGMENT_SHADER
void fragmentShaderA() {}
#endif
)glsl";

// Each test gets a fresh null device and a valid 4-sample pass. Its memoryless colour target is
// resolved into a single-sample private texture, and its memoryless depth target is cleared and
// discarded.
class NullStream : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = mtl::createNullDevice();
        queue_ = device_->newCommandQueue();
        library_ = device_->newLibraryWithSource(SOURCE);
        // All three targets are 32x16, so the attachments agree in size. Only the resolve texture
        // is single-sample and keeps its contents.
        colour_ = target(mtl::PixelFormat::BGRA8Unorm, 4, mtl::StorageMode::Memoryless);
        depth_ = target(mtl::PixelFormat::Depth32Float, 4, mtl::StorageMode::Memoryless);
        resolve_ = target(mtl::PixelFormat::BGRA8Unorm, 1, mtl::StorageMode::Private);
        pass_.colorAttachments[0].texture = colour_;
        pass_.colorAttachments[0].resolveTexture = resolve_;
        pass_.colorAttachments[0].loadAction = mtl::LoadAction::Clear;
        // MultisampleResolve is what makes the resolve texture required. The descriptor cases
        // further down break this pairing one part at a time.
        pass_.colorAttachments[0].storeAction = mtl::StoreAction::MultisampleResolve;
        pass_.depthAttachment.texture = depth_;
        pass_.depthAttachment.loadAction = mtl::LoadAction::Clear;
        pass_.depthAttachment.storeAction = mtl::StoreAction::DontCare;
        // A sample count of 4 and a Depth32Float depth format match the attachments. A pipeline
        // built with a different count is refused when bound.
        pipeline_ = pipeline(4, mtl::PixelFormat::Depth32Float);
        // The trailing true asks for a mipmapped 4x4 texture. It is the texture the tests sample,
        // not a render target.
        sampled_ = device_->newTexture(mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormat::RGBA8Unorm, 4, 4, true));
    }

    std::shared_ptr<mtl::Texture> target(mtl::PixelFormat format, std::size_t samples, mtl::StorageMode mode) {
        // Only Depth32Float goes to the depth helper; every other format goes to the colour helper
        // at the same 32x16 size.
        return format == mtl::PixelFormat::Depth32Float ? mtltest::depthTarget(*device_, 32, 16, samples, mode)
                                                        : mtltest::colourTarget(*device_, 32, 16, format, samples, mode);
    }

    // Builds from library_, so SetUp must create the library before its first call.
    std::shared_ptr<mtl::RenderPipelineState> pipeline(std::size_t samples, mtl::PixelFormat depth) {
        mtl::RenderPipelineDescriptor d;
        d.vertexFunction = library_->newFunctionWithName("vertexShaderA");
        d.fragmentFunction = library_->newFunctionWithName("fragmentShaderA");
        d.colorAttachments[0].pixelFormat = mtl::PixelFormat::BGRA8Unorm;
        d.rasterSampleCount = samples;
        d.depthAttachmentPixelFormat = depth;
        std::string error;
        auto p = device_->newRenderPipelineState(d, &error);
        // EXPECT rather than ASSERT because the helper returns a value. On failure the error text
        // is printed and a null pipeline reaches the caller.
        EXPECT_TRUE(p) << error;
        return p;
    }

    std::shared_ptr<mtl::Device> device_;
    std::shared_ptr<mtl::CommandQueue> queue_;
    std::shared_ptr<mtl::Library> library_;
    std::shared_ptr<mtl::Texture> colour_, depth_, resolve_, sampled_;
    std::shared_ptr<mtl::RenderPipelineState> pipeline_;
    mtl::RenderPassDescriptor pass_;
};

// The pass is recorded when the encoder opens; the calls below are checked in the order they were
// made.
TEST_F(NullStream, RecordsPassesAndCallsInOrder) {
    auto cb = queue_->commandBuffer();
    auto enc = cb->renderCommandEncoder(pass_);
    ASSERT_TRUE(enc);
    enc->setLabel("Main Render Encoder");
    enc->setFrontFacingWinding(mtl::Winding::CounterClockwise);
    enc->setRenderPipelineState(pipeline_);
    enc->setCullMode(mtl::CullMode::Back);
    enc->setFragmentTexture(sampled_, 3);
    // Two and six are vertexStart and vertexCount, read back below from the fifth recorded call.
    enc->drawPrimitives(mtl::PrimitiveType::Point, 2, 6);
    enc->endEncoding();
    // The descriptor was copied: changing it afterwards changes nothing recorded.
    pass_.colorAttachments[0].loadAction = mtl::LoadAction::DontCare;
    cb->commit();

    ASSERT_EQ(cb->passes().size(), 1u);
    const mtl::RecordedPass& pass = cb->passes()[0];
    EXPECT_EQ(pass.label, "Main Render Encoder");
    EXPECT_TRUE(pass.ended);
    EXPECT_EQ(pass.descriptor.colorAttachments[0].loadAction, mtl::LoadAction::Clear);
    EXPECT_EQ(pass.descriptor.colorAttachments[0].resolveTexture, resolve_);
    // Five entries, not seven: setLabel and endEncoding leave nothing in the trace, while the four
    // setters and the draw each leave one.
    const auto calls = cb->calls(pass);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, mtl::CallKind::SetFrontFacingWinding);
    EXPECT_EQ(calls[0].winding, mtl::Winding::CounterClockwise);
    EXPECT_EQ(calls[1].pipelineState, pipeline_);
    EXPECT_EQ(calls[2].cullMode, mtl::CullMode::Back);
    EXPECT_EQ(calls[3].kind, mtl::CallKind::SetFragmentTexture);
    EXPECT_EQ(calls[3].texture, sampled_);
    EXPECT_EQ(calls[3].index, 3u);
    EXPECT_EQ(calls[4].kind, mtl::CallKind::DrawPrimitives);
    EXPECT_EQ(calls[4].primitiveType, mtl::PrimitiveType::Point);
    EXPECT_EQ(calls[4].vertexStart, 2u);
    EXPECT_EQ(calls[4].vertexCount, 6u);
    EXPECT_TRUE(cb->errors().empty());
    // The device counts the draw once the buffer is committed, and the queue then reports this
    // buffer as its last committed one.
    EXPECT_EQ(device_->counters().draws, 1u);
    EXPECT_EQ(queue_->lastCommittedCommandBuffer(), cb);
}

TEST_F(NullStream, InlineBytesAreCopiedAtTheCall) {
    auto cb = queue_->commandBuffer();
    auto enc = cb->renderCommandEncoder(pass_);
    float values[4] = {1, 2, 3, 4};
    // 16 bytes covers all four floats. The bytes are taken at the call, so the later write of 99
    // does not reach this entry.
    enc->setVertexBytes(values, 16, 1);
    values[0] = 99;
    // 8 bytes covers values[0] and values[1], so this copy starts with 99.
    enc->setFragmentBytes(values, 8, 2);
    enc->endEncoding();
    cb->commit();
    const auto calls = cb->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, mtl::CallKind::SetVertexBytes);
    EXPECT_EQ(calls[0].index, 1u);
    // bytes() returns the stored copy for an inline-bytes call, and its size equals the length
    // passed.
    ASSERT_EQ(cb->bytes(calls[0]).size(), 16u);
    float first[4];
    std::memcpy(first, cb->bytes(calls[0]).data(), 16);
    EXPECT_EQ(first[0], 1.0f);
    EXPECT_EQ(first[3], 4.0f);
    ASSERT_EQ(cb->bytes(calls[1]).size(), 8u);
    float second[2];
    std::memcpy(second, cb->bytes(calls[1]).data(), 8);
    EXPECT_EQ(second[0], 99.0f);
}

// Misuse is rejected with a message and leaves no call in the trace.
TEST_F(NullStream, MisuseIsRejectedWithAMessage) {
    // colour_ was made memoryless in SetUp, so binding it for sampling is misuse.
    auto memoryless = colour_;
    auto buffer = device_->newBuffer(64);
    // A second null device; its texture may not be bound on an encoder of device_.
    auto other = mtl::createNullDevice();
    auto foreignTexture = other->newTexture(mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormat::RGBA8Unorm, 1, 1, false));
    // One byte over MAX_INLINE_BYTES, which the "4096 bytes" messages tie to 4 KiB.
    std::vector<std::uint8_t> big(mtl::MAX_INLINE_BYTES + 1);
    struct Case {
        const char* what;
        std::function<void(mtl::RenderCommandEncoder&)> call;
        const char* message;
    };
    // Each case makes one bad call on a valid open encoder, preceded in one case by a valid
    // binding. The case also names a fragment that the single error message must contain.
    const Case cases[] = {
        {"vertex bytes at slot 8", [&](auto& e) { e.setVertexBytes(big.data(), 4, 8); }, "slots are 0 to 7"},
        {"fragment texture at slot 8", [&](auto& e) { e.setFragmentTexture(sampled_, 8); }, "slots are 0 to 7"},
        {"vertex texture at slot 9", [&](auto& e) { e.setVertexTexture(sampled_, 9); }, "slots are 0 to 7"},
        {"sampler at slot 8", [&](auto& e) { e.setFragmentSamplerState(nullptr, 8); }, "slots are 0 to 7"},
        {"vertex buffer at slot 8", [&](auto& e) { e.setVertexBuffer(buffer, 0, 8); }, "slots are 0 to 7"},
        {"bytes over 4 KiB", [&](auto& e) { e.setFragmentBytes(big.data(), big.size(), 1); }, "4096 bytes"},
        {"no bytes", [&](auto& e) { e.setVertexBytes(nullptr, 0, 1); }, "4096 bytes"},
        {"sampling a memoryless texture", [&](auto& e) { e.setFragmentTexture(memoryless, 0); }, "memoryless"},
        {"a vertex texture of another device", [&](auto& e) { e.setVertexTexture(foreignTexture, 0); }, "another device"},
        {"a vertex buffer offset past its end", [&](auto& e) { e.setVertexBuffer(buffer, 65, 0); }, "beyond"},
        {"a draw without pipeline", [&](auto& e) { e.drawPrimitives(mtl::PrimitiveType::Triangle, 0, 3); },
         "without a fitting render pipeline state"},
        {"a pipeline of another sample count",
         [&](auto& e) { e.setRenderPipelineState(pipeline(1, mtl::PixelFormat::Depth32Float)); }, "sample count 1"},
        {"an indexed draw past the index buffer",
         [&](auto& e) {
             // The pipeline is bound first so that only the index range is wrong: 33 UInt16
             // indices need 66 bytes, two past the 64-byte buffer.
             e.setRenderPipelineState(pipeline_);
             e.drawIndexedPrimitives(mtl::PrimitiveType::Triangle, 33, mtl::IndexType::UInt16, buffer, 0);
         },
         "exceeds the index buffer"},
        {"a call after endEncoding",
         [&](auto& e) {
             // Ending here makes the following setCullMode the only misuse, and the loop then
             // skips its own endEncoding.
             e.endEncoding();
             e.setCullMode(mtl::CullMode::Back);
         },
         "after endEncoding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new command buffer per case keeps each case's calls and errors apart.
        auto cb = queue_->commandBuffer();
        auto enc = cb->renderCommandEncoder(pass_);
        ASSERT_TRUE(enc);
        c.call(*enc);
        // Ending twice would add a second message and break the exactly-one-error check below.
        if (!enc->ended()) enc->endEncoding();
        cb->commit();
        for (const auto& call : cb->calls()) {
            EXPECT_NE(call.kind, mtl::CallKind::DrawPrimitives);
            EXPECT_NE(call.kind, mtl::CallKind::DrawIndexedPrimitives);
            EXPECT_NE(call.kind, mtl::CallKind::SetCullMode);
        }
        // The indexed-draw case records its pipeline binding before its draw is refused. That case
        // alone may leave a call behind.
        if (std::string(c.what) != std::string("an indexed draw past the index buffer")) {
            EXPECT_TRUE(cb->calls().empty());
        }
        ASSERT_EQ(cb->errors().size(), 1u);
        // Matched by substring, so the wording around the fragment may change.
        EXPECT_NE(cb->errors()[0].find(c.message), std::string::npos) << cb->errors()[0];
    }
}

TEST_F(NullStream, UnusablePassDescriptorsOpenNoEncoder) {
    // A valid single-sample target. Pairing it with MultisampleResolve is what the single-sample
    // case breaks.
    auto plain = target(mtl::PixelFormat::BGRA8Unorm, 1, mtl::StorageMode::Private);
    // 8x8 with render-target usage, so in its case only its size differs from the 32x16 depth
    // target.
    auto small = device_->newTexture([] {
        auto d = mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormat::BGRA8Unorm, 8, 8, false);
        d.usage = mtl::TextureUsageRenderTarget;
        return d;
    }());
    struct Case {
        const char* what;
        std::function<void(mtl::RenderPassDescriptor&)> change;
        const char* message;
    };
    // Each change turns the fixture's valid pass into one with a single defect, and the fragment
    // names that defect.
    const Case cases[] = {
        {"no attachment",
         [](auto& d) {
             // With both textures gone, the pass has nothing to render into.
             d.colorAttachments[0].texture = nullptr;
             d.depthAttachment.texture = nullptr;
         },
         "neither"},
        {"memoryless loaded", [](auto& d) { d.colorAttachments[0].loadAction = mtl::LoadAction::Load; }, "memoryless"},
        {"memoryless depth stored", [](auto& d) { d.depthAttachment.storeAction = mtl::StoreAction::Store; },
         "memoryless"},
        {"resolve without resolve texture", [](auto& d) { d.colorAttachments[0].resolveTexture = nullptr; },
         "resolve texture"},
        {"resolve of a single-sample texture",
         [&](auto& d) {
             // A single-sample colour target under MultisampleResolve has nothing to resolve. The
             // depth target is dropped so that a size mismatch is not what fails.
             d.colorAttachments[0].texture = plain;
             d.depthAttachment.texture = nullptr;
         },
         "not multisampled"},
        {"attachments of different sizes",
         [&](auto& d) {
             // Store replaces MultisampleResolve, so the 8x8 texture fails only on its size
             // against the 32x16 depth target.
             d.colorAttachments[0].texture = small;
             d.colorAttachments[0].storeAction = mtl::StoreAction::Store;
         },
         "differ"},
        {"a sampled-only texture as target",
         [&](auto& d) {
             // sampled_ was made without render-target usage. Depth is removed and Store is used,
             // so neither size nor resolve is what fails.
             d.colorAttachments[0].texture = sampled_;
             d.depthAttachment.texture = nullptr;
             d.colorAttachments[0].storeAction = mtl::StoreAction::Store;
         },
         "render target usage"},
        {"a resolve level past any chain", [](auto& d) { d.colorAttachments[0].resolveLevel = 64; }, "resolve texture"},
        {"a level past any chain", [](auto& d) { d.depthAttachment.level = 200; }, "outside its texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of the fixture's descriptor, so every case starts from the same valid pass.
        mtl::RenderPassDescriptor d = pass_;
        c.change(d);
        auto cb = queue_->commandBuffer();
        // A refused descriptor yields a null encoder and one error, and committing afterwards
        // records no pass.
        EXPECT_FALSE(cb->renderCommandEncoder(d));
        ASSERT_EQ(cb->errors().size(), 1u);
        EXPECT_NE(cb->errors()[0].find(c.message), std::string::npos) << cb->errors()[0];
        cb->commit();
        EXPECT_TRUE(cb->passes().empty());
    }
}

TEST_F(NullStream, CountsNoGpuWork) {
    std::string why;
    // The null device has no GPU counters. Asking for pass statistics fails with a reason and the
    // setting stays Off, while turning them off succeeds.
    EXPECT_FALSE(device_->setGpuStatistics(mtl::GpuStatistics::Passes, &why));
    EXPECT_EQ(why, "this device cannot count GPU work");
    EXPECT_EQ(device_->gpuStatistics(), mtl::GpuStatistics::Off);
    EXPECT_TRUE(device_->setGpuStatistics(mtl::GpuStatistics::Off));
    std::vector<mtl::PassStatistics> passes(2);
    EXPECT_FALSE(device_->readGpuStatistics(passes, &why));
    EXPECT_EQ(why, "no GPU work was counted");
    EXPECT_EQ(passes.size(), 2u) << "a refused read leaves the caller's entries";
}

TEST_F(NullStream, EncoderAndCommitOrder) {
    auto cb = queue_->commandBuffer();
    auto first = cb->renderCommandEncoder(pass_);
    // Only one encoder may be open on a command buffer at a time.
    EXPECT_FALSE(cb->renderCommandEncoder(pass_)) << "a second encoder while the first is open";
    cb->commit();  // ends the open encoder, with a message
    EXPECT_TRUE(first->ended());
    EXPECT_TRUE(cb->passes()[0].ended);
    cb->commit();
    EXPECT_FALSE(cb->renderCommandEncoder(pass_));
    // One message each for the second encoder, the commit that closed the open one, the repeated
    // commit, and the encoder requested after commit. The device counts only the first commit.
    EXPECT_EQ(cb->errors().size(), 4u);
    EXPECT_EQ(device_->counters().commits, 1u);
}

TEST_F(NullStream, PresentsDrawablesAfterTheirPasses) {
    // A drawable that records how often it was presented and how many commits the device had
    // counted at that moment.
    struct Recorder : mtl::Drawable {
        std::shared_ptr<mtl::Texture> t;
        std::shared_ptr<mtl::Device> device;
        int presented = 0;
        std::uint64_t commitsSeen = 0;
        std::shared_ptr<mtl::Texture> texture() const override { return t; }
        void present() override {
            ++presented;
            // Reading the counter inside present() shows whether presenting came before or after
            // the commit was counted.
            commitsSeen = device->counters().commits;
        }
    };
    auto drawable = std::make_shared<Recorder>();
    drawable->t = resolve_;
    drawable->device = device_;
    auto cb = queue_->commandBuffer();
    // Registering presents nothing yet; presentation happens during commit.
    cb->presentDrawable(drawable);
    EXPECT_EQ(drawable->presented, 0);
    cb->commit();
    EXPECT_EQ(drawable->presented, 1);
    EXPECT_EQ(drawable->commitsSeen, 1u) << "presented after the device executed the buffer";
    ASSERT_EQ(cb->presentedDrawables().size(), 1u);
}

// A steady frame of the renderer's shape allocates nothing once the pools are warm.
TEST_F(NullStream, SteadyFrameAllocatesNothing) {
    // 300 UInt16 indices are exactly 600 bytes, so each draw uses the whole index buffer without
    // reading past it.
    auto vertices = device_->newBuffer(4096);
    auto indices = device_->newBuffer(600);
    auto sampler = device_->newSamplerState({});
    auto depthState = device_->newDepthStencilState({});
    const float matrix[16] = {};
    // Fifty draws per frame, each rebinding every resource, as the renderer does.
    auto frame = [&] {
        auto cb = queue_->commandBuffer();
        auto enc = cb->renderCommandEncoder(pass_);
        enc->setLabel("Main Render Encoder");
        enc->setFrontFacingWinding(mtl::Winding::CounterClockwise);
        for (int i = 0; i < 50; ++i) {
            enc->setRenderPipelineState(pipeline_);
            enc->setDepthStencilState(depthState);
            enc->setVertexBuffer(vertices, 0, 0);
            enc->setVertexBytes(matrix, sizeof matrix, 1);
            enc->setFragmentSamplerState(sampler, 0);
            enc->setFragmentTexture(sampled_, 0);
            enc->drawIndexedPrimitives(mtl::PrimitiveType::Triangle, 300, mtl::IndexType::UInt16, indices, 0);
        }
        enc->endEncoding();
        cb->commit();
    };
    // Three warm-up frames let the command-buffer pool and recording storage reach their steady
    // size. Only the fourth frame is counted.
    for (int i = 0; i < 3; ++i) frame();
    alloc_counter::Scope scope;
    frame();
    EXPECT_EQ(scope.allocations(), 0u);
    // A frame that failed validation might also allocate nothing, so the frame must also be free
    // of errors.
    EXPECT_TRUE(queue_->lastCommittedCommandBuffer()->errors().empty());
}

TEST_F(NullStream, CommandBuffersAreReusedOnlyWhenReleased) {
    // a is still referenced here, so the queue cannot hand it out again.
    auto a = queue_->commandBuffer();
    a->commit();
    auto b = queue_->commandBuffer();
    EXPECT_NE(a, b) << "a is still held (and is the last committed)";
    b->commit();
    // Releasing a lets the next request reuse it. A reused buffer starts fresh: NotEnqueued and
    // with no passes.
    a.reset();
    auto c = queue_->commandBuffer();
    EXPECT_EQ(c->status(), mtl::CommandBufferStatus::NotEnqueued);
    EXPECT_TRUE(c->passes().empty());
    // Reuse does not lower the queue's count; a and b were each committed once.
    EXPECT_EQ(queue_->committedCount(), 2u);
}

// A draw whose vertices run past the bound vertex buffer is refused before anything fetches them;
// the last vertex may end exactly at the buffer's end.
TEST_F(NullStream, DrawsPastTheVertexBufferAreRefused) {
    // Starts from the fixture pipeline's descriptor, so only the vertex layout differs.
    mtl::RenderPipelineDescriptor d = pipeline_->descriptor();
    mtl::VertexDescriptor v;
    // Float3 at byte 0 takes 12 bytes and Half2 at byte 12 takes 4. A vertex's data therefore ends
    // at byte 16, though the stride is 20.
    v.attributes[0] = {mtl::VertexFormat::Float3, 0, 0};
    v.attributes[1] = {mtl::VertexFormat::Half2, 12, 0};
    v.layouts[0].stride = 20;
    d.vertexDescriptor = v;
    auto withVertices = device_->newRenderPipelineState(d);
    ASSERT_TRUE(withVertices);
    // Vertex 4 starts at byte 80 and its data ends at 96. Vertex 5 would end at 116, past the 100
    // bytes.
    auto buffer = device_->newBuffer(100);  // vertices 0 to 4 at offset 0
    const std::size_t huge = std::numeric_limits<std::size_t>::max();
    struct Case {
        std::size_t offset, start, count;
        bool drawn;
    };
    // Traced: offset 84 with one vertex ends at 84+16=100 and is drawn; offset 88 ends at 104 and
    // is refused. Offset 20 with five vertices ends at 20+80+16=116 and is refused. A count of 0
    // reads nothing and is drawn. The huge values, multiplied by the stride of 20 or added to a
    // start, exceed a size_t and are still refused.
    const Case cases[] = {
        {0, 0, 5, true},         {0, 4, 1, true},         {0, 0, 6, false},     {0, 5, 1, false},
        {20, 0, 4, true},        {20, 0, 5, false},       {84, 0, 1, true},     {88, 0, 1, false},
        {0, 3, 0, true},         {0, huge, 2, false},     {0, 1, huge, false},  {0, huge / 20, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + " vertices " + std::to_string(c.start) + " + " +
                     std::to_string(c.count));
        auto cb = queue_->commandBuffer();
        auto enc = cb->renderCommandEncoder(pass_);
        enc->setRenderPipelineState(withVertices);
        enc->setVertexBuffer(buffer, c.offset, 0);
        enc->drawPrimitives(mtl::PrimitiveType::Triangle, c.start, c.count);
        enc->endEncoding();
        cb->commit();
        // When the draw is refused, the last recorded call is the vertex-buffer binding.
        EXPECT_EQ(cb->calls().back().kind == mtl::CallKind::DrawPrimitives, c.drawn);
        if (c.drawn) {
            EXPECT_TRUE(cb->errors().empty());
        } else {
            ASSERT_EQ(cb->errors().size(), 1u);
            EXPECT_NE(cb->errors()[0].find("reads past the"), std::string::npos) << cb->errors()[0];
        }
    }
}

// An encoder kept after its command buffer was dropped unended must not write into the next
// frame that reuses that command buffer: its calls would land in another pass's range.
TEST_F(NullStream, StaleEncoderOfAReusedCommandBufferRecordsNothing) {
    // Declared outside the block so the encoder outlives its command buffer's handle.
    std::shared_ptr<mtl::RenderCommandEncoder> stale;
    const mtl::CommandBuffer* dropped = nullptr;
    {
        auto cb = queue_->commandBuffer();
        // Only the address is kept, to check later that the pool hands out the same object.
        dropped = cb.get();
        stale = cb->renderCommandEncoder(pass_);
        ASSERT_TRUE(stale);
        // The encoder is still open when the block drops the last handle to its buffer.
        stale->setRenderPipelineState(pipeline_);
    }
    auto cb = queue_->commandBuffer();
    ASSERT_EQ(cb.get(), dropped) << "the pool reuses the dropped buffer";
    // The first pass on the reused buffer is opened and ended with no calls. The second stays open
    // while the stale encoder acts.
    cb->renderCommandEncoder(pass_)->endEncoding();
    auto second = cb->renderCommandEncoder(pass_);
    ASSERT_TRUE(second);
    second->setCullMode(mtl::CullMode::Back);
    // All three stale calls must be ignored: no draw is counted, no Front cull mode is recorded,
    // and the open second encoder is not ended.
    stale->drawPrimitives(mtl::PrimitiveType::Triangle, 0, 3);
    stale->setCullMode(mtl::CullMode::Front);
    stale->endEncoding();
    EXPECT_FALSE(second->ended()) << "the stale encoder ended the open one";
    second->endEncoding();
    cb->commit();
    ASSERT_EQ(cb->passes().size(), 2u);
    EXPECT_EQ(cb->passes()[0].callCount, 0u);
    ASSERT_EQ(cb->calls().size(), 1u);
    EXPECT_EQ(cb->calls()[0].cullMode, mtl::CullMode::Back);
    EXPECT_EQ(device_->counters().draws, 0u);
}

// --- object properties ---

TEST(NullObjects, TextureDescriptorHelpers) {
    // A full chain halves the larger side down to 1. For 1024 that gives 11 levels; for 100 it
    // gives 100, 50, 25, 12, 6, 3, 1, which is 7 levels.
    EXPECT_EQ(mtl::fullMipChainLength(1, 1), 1u);
    EXPECT_EQ(mtl::fullMipChainLength(1024, 512), 11u);
    EXPECT_EQ(mtl::fullMipChainLength(100, 3), 7u);
    // With mipmapped false, the cube helper gives one level and Shared storage.
    const auto cube = mtl::TextureDescriptor::textureCubeDescriptor(mtl::PixelFormat::ASTC_8x8_LDR, 64, false);
    EXPECT_EQ(cube.textureType, mtl::TextureType::TypeCube);
    EXPECT_EQ(cube.mipmapLevelCount, 1u);
    EXPECT_EQ(cube.storageMode, mtl::StorageMode::Shared);
    // astcPixelFormat returns Invalid for a width and height pair it has no format for, such as
    // 8x7.
    EXPECT_EQ(mtl::astcPixelFormat(8, 7), mtl::PixelFormat::Invalid);
    EXPECT_EQ(mtl::astcPixelFormat(12, 10), mtl::PixelFormat::ASTC_12x10_LDR);
    EXPECT_EQ(static_cast<int>(mtl::PixelFormat::BGRA8Unorm), 80);
    EXPECT_EQ(static_cast<int>(mtl::VertexFormat::Half), 53);
    // Half3 is three 2-byte halves, 6 bytes.
    EXPECT_EQ(mtl::byteSize(mtl::VertexFormat::Half3), 6u);
    EXPECT_EQ(mtl::name(mtl::VertexFormat::UCharNormalized), "UCharNormalized");
}

TEST(NullObjects, TextureCreationFailuresNameTheProblem) {
    auto device = mtl::createNullDevice();
    // Starts from a valid 16x16 BGRA8 descriptor and applies one change, so each case has exactly
    // one defect.
    auto with = [](auto change) {
        auto d = mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormat::BGRA8Unorm, 16, 16, false);
        change(d);
        return d;
    };
    struct Case {
        const char* what;
        mtl::TextureDescriptor d;
        const char* message;
    };
    const Case cases[] = {
        {"empty", with([](auto& d) { d.width = 0; }), "size 0x16"},
        {"too many levels", with([](auto& d) { d.mipmapLevelCount = 6; }), "mipmap levels"},
        {"cube not square", with([](auto& d) { d.textureType = mtl::TextureType::TypeCube; d.height = 8; }), "square"},
        {"multisample 2D type", with([](auto& d) { d.sampleCount = 4; }), "needs texture type 2D multisample"},
        {"sample count 2",
         with([](auto& d) { d.textureType = mtl::TextureType::Type2DMultisample; d.sampleCount = 2; }), "not supported"},
        {"memoryless sampled",
         with([](auto& d) { d.storageMode = mtl::StorageMode::Memoryless; d.usage = mtl::TextureUsageShaderRead; }),
         "render target usage only"},
        {"compressed target",
         with([](auto& d) { d.pixelFormat = mtl::PixelFormat::ASTC_4x4_LDR; d.usage = mtl::TextureUsageRenderTarget; }),
         "cannot be a render target"},
        {"3D", with([](auto& d) { d.textureType = mtl::TextureType::Type3D; }), "not supported"},
        {"unknown format", with([](auto& d) { d.pixelFormat = static_cast<mtl::PixelFormat>(999); }), "999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // Every case must fail creation, and its error text must name the defect.
        EXPECT_FALSE(device->newTexture(c.d, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(NullObjects, UploadsReadBackAndOutOfRangeRegionsAreRefused) {
    auto device = mtl::createNullDevice();
    // An 8x8 cube in 4x4 blocks of 16 bytes. The mip chain for 8 is 8, 4, 2, 1: four levels.
    auto cube = device->newTexture(mtl::TextureDescriptor::textureCubeDescriptor(mtl::PixelFormat::ASTC_4x4_LDR, 8, true));
    ASSERT_TRUE(cube);
    std::vector<std::uint8_t> blocks(64);
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<std::uint8_t>(i);
    // The 8x8 region is 2x2 blocks: 32 bytes per block row and 64 in all, written to face 4 of
    // level 0.
    ASSERT_TRUE(cube->replaceRegion(mtl::Region::make2D(0, 0, 8, 8), 0, 4, blocks.data(), 32, 64));
    std::vector<std::uint8_t> back(64);
    ASSERT_TRUE(cube->getBytes(back.data(), 32, 64, mtl::Region::make2D(0, 0, 8, 8), 0, 4));
    EXPECT_EQ(back, blocks);
    // Level 2 is 2x2: one block.
    EXPECT_TRUE(cube->replaceRegion(mtl::Region::make2D(0, 0, 2, 2), 2, 5, blocks.data(), 16, 16));
    std::string error;
    // A cube's faces are slices 0 to 5, so slice 6 is refused.
    EXPECT_FALSE(cube->replaceRegion(mtl::Region::make2D(0, 0, 8, 8), 0, 6, blocks.data(), 32, 64, &error));
    EXPECT_NE(error.find("slice 6"), std::string::npos) << error;
    // An origin of 4 plus a width of 8 reaches 12, past the 8-texel level.
    EXPECT_FALSE(cube->replaceRegion(mtl::Region::make2D(4, 4, 8, 8), 0, 0, blocks.data(), 32, 64, &error));
    EXPECT_NE(error.find("outside"), std::string::npos) << error;
    // An origin of 2 falls inside a 4x4 block, so the region is not block-aligned.
    EXPECT_FALSE(cube->replaceRegion(mtl::Region::make2D(2, 0, 4, 4), 0, 0, blocks.data(), 32, 64, &error));
    EXPECT_NE(error.find("aligned"), std::string::npos) << error;
    // Two blocks per row need 32 bytes, so a bytesPerRow of 16 is refused.
    EXPECT_FALSE(cube->replaceRegion(mtl::Region::make2D(0, 0, 8, 8), 0, 0, blocks.data(), 16, 64, &error));
    EXPECT_NE(error.find("bytesPerRow"), std::string::npos) << error;
    // Levels far past the chain, as wide as a size_t and wider, are refused like any other.
    for (std::size_t level : {std::size_t{4}, std::size_t{63}, std::size_t{64}, std::size_t{200}}) {
        SCOPED_TRACE("level " + std::to_string(level));
        // levelWidth stays at 1 for levels past the chain, even at 63, 64 and 200. Uploads and
        // reads at those levels are still refused.
        EXPECT_EQ(cube->levelWidth(level), 1u);
        EXPECT_FALSE(cube->replaceRegion(mtl::Region::make2D(0, 0, 1, 1), level, 0, blocks.data(), 16, 16, &error));
        EXPECT_NE(error.find("mipmap level " + std::to_string(level)), std::string::npos) << error;
        EXPECT_FALSE(cube->getBytes(back.data(), 16, 16, mtl::Region::make2D(0, 0, 1, 1), level, 0, &error));
    }

    auto d = mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormat::BGRA8Unorm, 4, 4, false);
    d.storageMode = mtl::StorageMode::Memoryless;
    d.usage = mtl::TextureUsageRenderTarget;
    auto memoryless = device->newTexture(d);
    // A memoryless texture has no contents to read back.
    EXPECT_FALSE(memoryless->getBytes(back.data(), 16, mtl::Region::make2D(0, 0, 4, 4), 0, &error));
    EXPECT_NE(error.find("memoryless"), std::string::npos) << error;
    // setPurgeableState returns the state held before the call. KeepCurrent changes nothing and
    // reports Volatile, set on the previous line.
    EXPECT_EQ(memoryless->setPurgeableState(mtl::PurgeableState::Volatile), mtl::PurgeableState::NonVolatile);
    EXPECT_EQ(memoryless->setPurgeableState(mtl::PurgeableState::KeepCurrent), mtl::PurgeableState::Volatile);
}

TEST(NullObjects, LinearTextureSharesItsBuffer) {
    auto device = mtl::createNullDevice();
    // This alignment, 256 bytes, is used as the row pitch; the 3x2 texture uses 24 bytes of each
    // row.
    const std::size_t pitch = device->minimumLinearTextureAlignmentForPixelFormat(mtl::PixelFormat::RGBA16Float);
    EXPECT_EQ(pitch, 256u);
    auto buffer = device->newBuffer(pitch * 2);
    auto d = mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormat::RGBA16Float, 3, 2, false);
    auto texture = buffer->newTexture(d, 0, pitch);
    ASSERT_TRUE(texture);
    // RGBA16Float texels are 8 bytes, so texel (1, 1) starts one pitch plus 8 bytes into the
    // buffer. Writing the buffer changes what the texture reads.
    static_cast<std::uint8_t*>(buffer->contents())[pitch + 8] = 0x42;  // texel (1, 1)
    std::uint8_t texel[8] = {};
    ASSERT_TRUE(texture->getBytes(texel, 8, mtl::Region::make2D(1, 1, 1, 1), 0));
    EXPECT_EQ(texel[0], 0x42);
    std::string error;
    EXPECT_FALSE(buffer->newTexture(d, 0, 16, &error));
    EXPECT_NE(error.find("bytesPerRow 16"), std::string::npos) << error;
    // Starting at 256 with a pitch of 256, the second row would begin at 512, the end of the
    // 512-byte buffer.
    EXPECT_FALSE(buffer->newTexture(d, 256, pitch, &error));
    EXPECT_NE(error.find("exceeds the buffer"), std::string::npos) << error;
}

TEST(NullObjects, BuffersSamplersAndPipelinesRefuseBadDescriptors) {
    auto device = mtl::createNullDevice();
    std::string error;
    EXPECT_FALSE(device->newBuffer(0, mtl::ResourceOptionsDefault, &error));
    EXPECT_NE(error.find("0 bytes"), std::string::npos);
    auto filled = device->newBuffer("abc", 3);
    ASSERT_TRUE(filled);
    EXPECT_EQ(std::memcmp(filled->contents(), "abc", 3), 0);
    // A buffer made without data reads back as zeros.
    EXPECT_EQ(static_cast<const std::uint8_t*>(device->newBuffer(8)->contents())[7], 0);

    mtl::SamplerDescriptor s;
    s.maxAnisotropy = 17;
    EXPECT_FALSE(device->newSamplerState(s, &error));
    EXPECT_NE(error.find("anisotropy 17"), std::string::npos);

    auto library = device->newLibraryWithSource(SOURCE);
    mtl::RenderPipelineDescriptor p;
    p.colorAttachments[0].pixelFormat = mtl::PixelFormat::BGRA8Unorm;
    EXPECT_FALSE(device->newRenderPipelineState(p, &error));
    // The reason alone: the renderer's message puts "Cannot create render pipeline state: " first.
    EXPECT_EQ(error, "no vertex function");
    // A fragment function placed in the vertex slot is refused by its type.
    p.vertexFunction = library->newFunctionWithName("fragmentShaderA");
    EXPECT_FALSE(device->newRenderPipelineState(p, &error));
    EXPECT_NE(error.find("is not a vertex function"), std::string::npos);
    p.vertexFunction = library->newFunctionWithName("vertexShaderA");
    mtl::VertexDescriptor v;
    // Half3 is 6 bytes, so at offset 8 it ends at 14, past the stride of 12. At offset 6, set
    // further down, it ends exactly at 12 and fits.
    v.attributes[0] = {mtl::VertexFormat::Half3, 8, 0};
    v.layouts[0].stride = 12;
    p.vertexDescriptor = v;
    EXPECT_FALSE(device->newRenderPipelineState(p, &error));
    EXPECT_NE(error.find("does not fit the stride 12"), std::string::npos) << error;
    // A stride the GL backend cannot bind is refused rather than left to a GL error.
    p.vertexDescriptor->layouts[0].stride = 2052;
    EXPECT_FALSE(device->newRenderPipelineState(p, &error));
    EXPECT_NE(error.find("stride 2052 is not a positive multiple of 4 up to 2048"), std::string::npos) << error;
    p.vertexDescriptor->layouts[0].stride = 12;
    p.vertexDescriptor->attributes[0].offset = 6;
    p.label = "Blur Pass bloom PipelineState";
    auto pipeline = device->newRenderPipelineState(p, &error);
    ASSERT_TRUE(pipeline) << error;
    EXPECT_EQ(pipeline->label(), "Blur Pass bloom PipelineState");
    // The created pipeline keeps its descriptor, including the vertex layout.
    EXPECT_EQ(pipeline->descriptor().vertexDescriptor->attributes[0].format, mtl::VertexFormat::Half3);
}

// --- shader library ---

class LibraryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture's address keeps the folder names of fixtures alive at the same time apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("mtl-library-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir_);
        // Building.glsl includes common.glsl and defines both stages. Half.glsl defines only a
        // vertex function, and common.glsl defines none.
        write("Building.glsl", "#include \"common.glsl\"\nvoid vertexShaderBuilding() {}\nvoid fragmentShaderBuilding(){}\n");
        write("Half.glsl", "void vertexShaderHalf() {}\n");
        write("common.glsl", "float shared_value;\n");
    }
    // Removes the folder and everything the test wrote into it.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Overwrites an existing file, so a test may change shaders after the library exists.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

    std::filesystem::path dir_;
};

TEST_F(LibraryFolder, FunctionsByName) {
    auto device = mtl::createNullDevice();
    auto library = device->newLibraryWithDirectory(dir_.string());
    ASSERT_TRUE(library);
    auto vertex = library->newFunctionWithName("vertexShaderBuilding");
    ASSERT_TRUE(vertex);
    EXPECT_EQ(vertex->functionType(), mtl::FunctionType::Vertex);
    // The included file's text appears in the function's source.
    EXPECT_NE(vertex->source().find("float shared_value;"), std::string::npos) << "the include is expanded";
    EXPECT_TRUE(library->newFunctionWithName("fragmentShaderBuilding"));
    EXPECT_TRUE(library->newFunctionWithName("vertexShaderHalf"));
    // The part after vertexShader or fragmentShader names the .glsl file. Each name here is
    // refused, whether its file lacks the function, it has no prefix, it carries a path step, or
    // it points at a file with no functions.
    for (const char* missing : {"fragmentShaderHalf", "vertexShaderMissing", "Building", "vertexShader",
                                "vertexShader../Building", "vertexShadercommon"}) {
        EXPECT_FALSE(library->newFunctionWithName(missing)) << missing;
    }
    // The sorted names of the folder's functions; common.glsl contributes none.
    EXPECT_EQ(library->functionNames(),
              (std::vector<std::string>{"fragmentShaderBuilding", "vertexShaderBuilding", "vertexShaderHalf"}));
    // Includes stay inside the folder: a parent step or an absolute path names no file.
    for (const std::string& outside : {std::string("../") + dir_.filename().string() + "/common.glsl",
                                       (dir_ / "common.glsl").string()}) {
        SCOPED_TRACE(outside);
        // Written after the library was made, yet found by name, so files are read when a function
        // is asked for.
        write("Outside.glsl", "#include \"" + outside + "\"\nvoid vertexShaderOutside() {}\n");
        auto function = library->newFunctionWithName("vertexShaderOutside");
        ASSERT_TRUE(function);
        EXPECT_EQ(function->source().find("shared_value"), std::string::npos);
        // The refused include becomes a #error line in the source; the lookup itself still
        // succeeds.
        EXPECT_NE(function->source().find("#error cannot include"), std::string::npos);
    }
    std::string error;
    // A missing folder fails library creation with a message.
    EXPECT_FALSE(device->newLibraryWithDirectory((dir_ / "nothing").string(), &error));
    EXPECT_NE(error.find("no folder"), std::string::npos);
}

// A library file that is no regular file, or one of gigabytes, neither blocks the lookup nor is read:
// the shader's own file fails the lookup with the file and the reason, an included one becomes the
// #error line that fails the pipeline with them.
TEST_F(LibraryFolder, FilesThatAreNoShaderFilesAreRefusedWithoutBlocking) {
    auto library = mtl::createNullDevice()->newLibraryWithDirectory(dir_.string());
    // Each case replaces both the shader's own file and its include with a file that is not
    // readable shader text. c.why is the reason the library reports.
    for (const auto& c : testfiles::unreadableFiles(mtl::MAX_EXPANDED_SHADER_SOURCE)) {
        SCOPED_TRACE(c.what);
        for (const char* file : {"Building.glsl", "common.glsl"}) {
            std::filesystem::remove(dir_ / file);
            c.make(dir_ / file);
        }
        std::string error;
        EXPECT_FALSE(library->newFunctionWithName("vertexShaderBuilding", &error));
        // The shader's own file fails the lookup, and the error names its full path and the
        // reason.
        EXPECT_EQ(error, "cannot read " + (dir_ / "Building.glsl").string() + " (" + c.why + ")");
        // An unreadable Building.glsl also drops its functions from the list.
        EXPECT_EQ(library->functionNames(), std::vector<std::string>{"vertexShaderHalf"});

        std::filesystem::remove(dir_ / "Building.glsl");
        // Only Building.glsl is made readable again; common.glsl stays unreadable, so now only the
        // include fails.
        write("Building.glsl", "#include \"common.glsl\"\nvoid vertexShaderBuilding() {}\n");
        auto function = library->newFunctionWithName("vertexShaderBuilding", &error);
        ASSERT_TRUE(function) << error;
        // The failed include turns into a #error line naming the file and the same reason, and the
        // function is still created.
        EXPECT_NE(function->source().find(std::string("#error cannot include \"common.glsl\": ") + c.why + "\n"),
                  std::string::npos)
            << function->source().substr(0, 200);
    }
    std::string error;
    EXPECT_FALSE(library->newFunctionWithName("fragmentShaderHalf", &error));
    // The file was read, so the message names the absent function rather than a read failure.
    EXPECT_EQ(error, "Half.glsl defines no function fragmentShaderHalf");
    EXPECT_FALSE(library->newFunctionWithName("vertexShaderMissing", &error));
    // A missing file is reported like an unreadable one, with the system's reason.
    EXPECT_EQ(error, "cannot read " + (dir_ / "Missing.glsl").string() + " (No such file or directory)");
}

// The compiler numbers an included file's lines as its own, under a number that names the file.
TEST_F(LibraryFolder, IncludedFilesKeepTheirNamesAndLines) {
    write("inner.glsl", "float inner_value;");
    write("outer.glsl", "// outer\n#include \"inner.glsl\"\nfloat outer_value;\n");
    // Nested includes outer, which includes inner, and then includes inner again directly.
    write("Nested.glsl", "#include \"outer.glsl\"\nvoid vertexShaderNested() {}\n#include \"inner.glsl\"\n");
    auto function = mtl::createNullDevice()->newLibraryWithDirectory(dir_.string())->newFunctionWithName("vertexShaderNested");
    ASSERT_TRUE(function);
    EXPECT_EQ(function->source(),
              "#line 1 1\n// outer\n#line 1 2\nfloat inner_value;\n#line 3 1\nfloat outer_value;\n#line 2 0\n"
              "void vertexShaderNested() {}\n#line 1 2\nfloat inner_value;\n#line 4 0\n");
    EXPECT_EQ(function->sourceFiles(), (std::vector<std::string>{"Nested.glsl", "outer.glsl", "inner.glsl"}));
    // A library built from a string has no files to name.
    EXPECT_TRUE(mtl::createNullDevice()->newLibraryWithSource("void vertexShaderA() {}")->newFunctionWithName("vertexShaderA")->sourceFiles().empty());
}

TEST(ShaderIncludes, CompilerLogsNameTheFiles) {
    const std::vector<std::string> files{"Building.glsl", "Common.glsl"};
    struct Case {
        const char* log;
        const char* named;
    };
    // The number before the first colon indexes files: 0 becomes Building.glsl and 1 Common.glsl.
    // An index of 2, past the list, a number in another position, and one too large to parse are
    // all left unchanged.
    const Case cases[] = {
        {"1:12(3): error: `x' undeclared\n", "Common.glsl:12(3): error: `x' undeclared\n"},
        {"0:4(1): error: a\n1:2(5): warning: b", "Building.glsl:4(1): error: a\nCommon.glsl:2(5): warning: b"},
        {"ERROR: 1:7: 'x' : undeclared identifier\n", "ERROR: Common.glsl:7: 'x' : undeclared identifier\n"},
        {"2:1(1): error: no such file\n", "2:1(1): error: no such file\n"},
        {"error: 1 is not a position\n12 errors\n", "error: 1 is not a position\n12 errors\n"},
        {"99999999999:1(1): error\n", "99999999999:1(1): error\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(mtl::nameSourceFiles(c.log, files), c.named) << c.log;
}

TEST(ShaderIncludes, DirectiveIsRecognisedByHand) {
    struct Case {
        const char* line;
        std::optional<std::string_view> name;
    };
    // Spaces and tabs may surround the # and follow include, and text after the closing quote is
    // ignored. Angle brackets, a longer keyword, an empty or unterminated name, and a directive
    // not opening the line give no name.
    const Case cases[] = {
        {"#include \"Common.glsl\"", "Common.glsl"},
        {" \t# \tinclude \t\"Common.glsl\" // the rest is ignored\r", "Common.glsl"},
        {"#include\"a b.glsl\"", "a b.glsl"},
        {"#include <Common.glsl>", std::nullopt},
        {"#includes \"Common.glsl\"", std::nullopt},
        {"#include \"\"", std::nullopt},
        {"#include \"Common.glsl", std::nullopt},
        {"// #include \"Common.glsl\"", std::nullopt},
        {"#define include \"Common.glsl\"", std::nullopt},
        {"#", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(mtl::includedFileName(c.line), c.name) << c.line;
}

// Includes and function heads are found without a matcher that recurses once per character.
TEST_F(LibraryFolder, LinesOfHundredsOfKilobytes) {
    // A 200000-character include name, 200000 spaces before a quoted include, and a function head
    // padded with spaces and tabs.
    const std::string longName(200000, 'x');
    write("Long.glsl", "#include \"" + longName + "\"\n#include " + std::string(200000, ' ') +
                           "\"common.glsl\"\nvoid" + std::string(200000, ' ') + "vertexShaderLong(" +
                           std::string(200000, '\t') + ") {}\n");
    auto library = mtl::createNullDevice()->newLibraryWithDirectory(dir_.string());
    // The padded head is still recognised as vertexShaderLong.
    EXPECT_EQ(library->functionNames(),
              (std::vector<std::string>{"fragmentShaderBuilding", "vertexShaderBuilding", "vertexShaderHalf",
                                        "vertexShaderLong"}));
    auto function = library->newFunctionWithName("vertexShaderLong");
    ASSERT_TRUE(function);
    // The over-long name fails with the system's reason, while the padded include of common.glsl
    // still expands.
    EXPECT_NE(function->source().find("#error cannot include \"" + longName + "\": File name too long\n"), std::string::npos);
    EXPECT_NE(function->source().find("float shared_value;"), std::string::npos);
}

TEST_F(LibraryFolder, IncludeCyclesDepthAndSizeAreBounded) {
    // Six includes of the file itself, each met as a cycle.
    const std::string sixSelf = [] {
        std::string s;
        for (int i = 0; i < 6; ++i) s += "#include \"Self.glsl\"\n";
        return s;
    }();
    write("Self.glsl", sixSelf + "void vertexShaderSelf() {}\n");
    write("Ping.glsl", "#include \"pong.glsl\"\nvoid vertexShaderPing() {}\n");
    // Ping includes pong, which includes Ping back: a cycle through two files.
    write("pong.glsl", "#include \"Ping.glsl\"\n");
    // Including one file twice without a cycle is allowed and expands it twice.
    write("Twice.glsl", "#include \"common.glsl\"\n#include \"common.glsl\"\nvoid vertexShaderTwice() {}\n");
    // d0 includes d1, and so on up to d9: a chain of ten.
    for (int i = 0; i < 9; ++i) write("d" + std::to_string(i) + ".glsl", "#include \"d" + std::to_string(i + 1) + ".glsl\"\n");
    write("d9.glsl", "float deepest;\n");
    write("Deep.glsl", "#include \"d0.glsl\"\nvoid vertexShaderDeep() {}\n");
    // No cycle, but twenty copies of twenty copies of a 4 KB line.
    write("leaf.glsl", "// " + std::string(4096, 'l') + "\n");
    std::string twenty, twentyWide;
    for (int i = 0; i < 20; ++i) {
        twenty += "#include \"leaf.glsl\"\n";
        twentyWide += "#include \"wide.glsl\"\n";
    }
    write("wide.glsl", twenty);
    write("Wide.glsl", twentyWide + "void vertexShaderWide() {}\n");

    struct Case {
        const char* function;
        std::string expected;
        std::size_t copiesOfSharedValue;
    };
    // Deep including d0 is the first level, and d7 including d8 would be the ninth, past the limit
    // of 8.
    const Case cases[] = {
        {"vertexShaderSelf", "#error cannot include \"Self.glsl\" in \"Self.glsl\": an include cycle\n", 0},
        {"vertexShaderPing", "#error cannot include \"Ping.glsl\" in \"pong.glsl\": an include cycle\n", 0},
        {"vertexShaderTwice", "#line 1 1\nfloat shared_value;\n#line 2 0\n#line 1 1\nfloat shared_value;\n#line 3 0\n", 2},
        {"vertexShaderDeep", "#error cannot include \"d8.glsl\": includes nested deeper than 8\n", 0},
        {"vertexShaderWide", "#error the source of \"Wide.glsl\" expands beyond 1048576 bytes (at \"leaf.glsl\")\n", 0},
    };
    auto library = mtl::createNullDevice()->newLibraryWithDirectory(dir_.string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        auto function = library->newFunctionWithName(c.function);
        ASSERT_TRUE(function);
        const std::string& source = function->source();
        EXPECT_NE(source.find(c.expected), std::string::npos) << source.substr(0, 400);
        // Whatever is refused, the expanded source stays within MAX_EXPANDED_SHADER_SOURCE.
        EXPECT_LE(source.size(), mtl::MAX_EXPANDED_SHADER_SOURCE);
        std::size_t copies = 0;
        // Counts the occurrences of common.glsl's declaration in the result.
        for (auto at = source.find("shared_value"); at != std::string::npos; at = source.find("shared_value", at + 1)) ++copies;
        EXPECT_EQ(copies, c.copiesOfSharedValue);
    }
    // Six self-includes are one error line each, not six to the eighth copies.
    EXPECT_LT(library->newFunctionWithName("vertexShaderSelf")->source().size(), 1000u);
}

TEST_F(LibraryFolder, DefaultLibraryFolderAndSystemDevice) {
    // A process-wide setting, cleared at the end so other tests keep the default.
    mtl::setDefaultLibraryDirectory(dir_.string());
    auto device = mtl::createNullDevice();
    auto library = device->newDefaultLibrary();
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->newFunctionWithName("vertexShaderHalf"));
    // Each call builds a new library object from the folder.
    EXPECT_NE(library, device->newDefaultLibrary()) << "a new library object on every call";
    mtl::setDefaultLibraryDirectory("");

    // The factory is global too. One returning null makes createSystemDefaultDevice return null,
    // and passing nullptr clears it at the end.
    mtl::setSystemDefaultDeviceFactory([device] { return device; });
    EXPECT_EQ(mtl::createSystemDefaultDevice(), device);
    mtl::setSystemDefaultDeviceFactory([] { return std::shared_ptr<mtl::Device>(); });
    EXPECT_FALSE(mtl::createSystemDefaultDevice());
    mtl::setSystemDefaultDeviceFactory(nullptr);
}

}  // namespace
