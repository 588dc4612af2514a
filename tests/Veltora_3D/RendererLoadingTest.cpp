/*
 * Checks what building the renderer does with a scene's resources: the ids that shaders, meshes
 * and textures get from their positions, one stderr line per shader that cannot be found, the
 * initialization order and the vignette model and pipeline, and textures with their samplers.
 * Every resource comes from files that the fixture's bundle writes to disk. The death tests check
 * that each loading failure exits with app::kFatalExitStatus and a message naming the resource.
 * Their setup runs inside EXPECT_EXIT, so each case changes only the child's fixture.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Veltora_3D/Utilities.h"
#include "platform/system/process/UserLine.h"
#include "support/NullRendererTest.h"

namespace {

using fixtures::NullRendererTest;

using RendererLoadingTest = NullRendererTest;

// A shader's id is its position in the scene, counting missing shaders, whose slots stay empty.
// Meshes number the same way. Only the 2D and cube textures load, numbered 0 and 1 with one
// sampler each; the 1D and 3D ones keep the ids they were given.
TEST_F(RendererLoadingTest, ShadersMeshesAndTexturesGetTheirPositionsAsIds) {
    auto a = addShader("Color");
    auto missing = addShader("Missing", false);
    auto c = addShader("Diffuse");
    auto m0 = addMesh("sky");
    auto m1 = addMesh("stars");
    auto t2d = addAstcTexture("sky-night");
    auto t1d = std::make_shared<engine::Texture>();
    t1d->type = engine::TextureType::TEX_1D;
    t1d->id = 42;
    scene->textures.push_back(t1d);
    auto cube = addAstcTexture("cubemaps/1/sky", engine::TextureType::CUBEMAP);
    auto t3d = std::make_shared<engine::Texture>();
    t3d->type = engine::TextureType::TEX_3D;
    t3d->id = 7;
    scene->textures.push_back(t3d);
    auto& r = renderer();

    EXPECT_EQ(a->id, 0);
    EXPECT_EQ(missing->id, 1);
    EXPECT_EQ(c->id, 2);
    ASSERT_EQ(r.shaders.size(), 3u);
    EXPECT_TRUE(r.shaders[0].has_value());
    EXPECT_FALSE(r.shaders[1].has_value());  // keeps its slot
    EXPECT_EQ(r.shaders[2]->vertexFunction->name(), "vertexShaderDiffuse");
    EXPECT_EQ(m0->id, 0);
    EXPECT_EQ(m1->id, 1);
    ASSERT_EQ(r.models.size(), 2u);
    EXPECT_EQ(r.models[1].filename, "stars");
    EXPECT_EQ(t2d->id, 0);
    EXPECT_EQ(t1d->id, 42);  // not loaded, no id
    EXPECT_EQ(cube->id, 1);
    EXPECT_EQ(t3d->id, 7);  // not loaded either
    ASSERT_EQ(r.textures.size(), 2u);
    ASSERT_EQ(r.samplers.size(), 2u);
    EXPECT_EQ(r.textures[1]->textureType(), mtl::TextureType::TypeCube);
    // The label is the file name with ".astc", with "cubemap " in front for a cube. Model buffers
    // are labelled with the mesh name plus "-strides" or "-indices".
    EXPECT_EQ(r.textures[1]->label(), "cubemap cubemaps/1/sky.astc");
    EXPECT_EQ(r.textures[0]->label(), "sky-night.astc");
    EXPECT_EQ(r.models[0].vertexBuffer->label(), "sky-strides");
    EXPECT_EQ(r.models[0].indexBuffer->label(), "sky-indices");
}

// A shader that cannot be found is said once with the reason, however often it is used or looked
// up again; its slot stays empty and its draws are skipped.
TEST_F(RendererLoadingTest, AMissingShaderIsSaidOnceWithTheReason) {
    // Absent is added twice yet said once. HalfDone has a vertex function but no fragment
    // function. Blocking is a FIFO, and the loader reports that rather than reading from it.
    addShader("Absent", false);
    addShader("Absent", false);
    addShader("HalfDone", false);
    addShader("Blocking", false);
    const auto dir = bundle.root() / "shaders";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "HalfDone.glsl") << "void vertexShaderHalfDone() {}\n";
    ASSERT_EQ(::mkfifo((dir / "Blocking.glsl").c_str(), 0600), 0);
    ::testing::internal::CaptureStderr();
    auto& r = renderer();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              sys::userLine("Shader Absent is not found in library, its draws are skipped: cannot read " +
                            (dir / "Absent.glsl").string() + " (No such file or directory)") +
                  sys::userLine("Shader HalfDone is not found in library, its draws are skipped: HalfDone.glsl defines "
                                "no function fragmentShaderHalfDone") +
                  sys::userLine("Shader Blocking is not found in library, its draws are skipped: cannot read " +
                                (dir / "Blocking.glsl").string() + " (it is a FIFO, not a regular file)"));
    // Each use keeps its own empty slot, four in all, even though Absent was said only once.
    ASSERT_EQ(r.shaders.size(), 4u);
    for (const auto& slot : r.shaders) EXPECT_FALSE(slot.has_value());

    // A new renderer finds the same shaders missing, and the record of what was already said
    // outlasts the one just destroyed.
    renderer_.reset();
    ::testing::internal::CaptureStderr();
    renderer();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "said once per process";
}

// With no resources the scene is still initialized once, after the Metal backend is set. The
// renderer becomes the view's delegate on the fixture's device and turns off framebufferOnly. The
// vignette model and its pipeline load from the top-level "models" directory.
TEST_F(RendererLoadingTest, EmptySceneStillInitializesAfterSettingTheBackend) {
    auto& r = renderer();
    EXPECT_TRUE(r.textures.empty());
    EXPECT_TRUE(r.samplers.empty());
    EXPECT_TRUE(r.models.empty());
    EXPECT_EQ(scene->initializeCalls, 1);
    EXPECT_EQ(scene->backendAtInitialize, engine::BackendMode::METAL);
    EXPECT_TRUE(scene->loaded);
    EXPECT_EQ(view.delegate(), &r);
    EXPECT_FALSE(view.framebufferOnly());
    EXPECT_EQ(view.device(), gpu.device);
    ASSERT_TRUE(r.fmVignette.has_value());
    EXPECT_EQ(r.fmVignette->path, "models");
    // 12 bytes are six 16-bit indices, two triangles over the model's four vertices.
    EXPECT_EQ(r.fmVignette->indexBuffer->length(), 12u);
    EXPECT_TRUE(r.vignettePipelineStateWithDepth.has_value());
}

// A library without the Vignette shader leaves the vignette with no pipeline, but loading goes on.
TEST_F(RendererLoadingTest, MissingVignetteShaderLeavesNoPipeline) {
    libraryNames = {"FullscreenQuad"};
    auto& r = renderer();
    EXPECT_FALSE(r.vignettePipelineStateWithDepth.has_value());
    EXPECT_TRUE(scene->loaded);
}

// The vignette multiplies what is already drawn: the source factor is zero and the destination
// factor is the source colour. Its depth test always passes, so its Depth32Float format only
// matches the main pass. It has 4 samples and no culling.
TEST_F(RendererLoadingTest, VignettePipelineMultipliesWithoutDepth) {
    auto& r = renderer();
    const auto& d = r.vignettePipelineStateWithDepth->renderPipelineState->descriptor();
    const auto& c = d.colorAttachments[0];
    EXPECT_TRUE(c.blendingEnabled);
    EXPECT_EQ(c.sourceRGBBlendFactor, mtl::BlendFactor::Zero);
    EXPECT_EQ(c.destinationRGBBlendFactor, mtl::BlendFactor::SourceColor);
    EXPECT_EQ(c.sourceAlphaBlendFactor, mtl::BlendFactor::Zero);
    EXPECT_EQ(d.rasterSampleCount, 4u);
    EXPECT_EQ(d.depthAttachmentPixelFormat, mtl::PixelFormat::Depth32Float);
    ASSERT_TRUE(d.vertexDescriptor.has_value());
    // Two half floats take bytes 0 to 3, and the normalized byte sits at 6 within the 8-byte
    // stride.
    EXPECT_EQ(d.vertexDescriptor->attributes[0].format, mtl::VertexFormat::Half2);
    EXPECT_EQ(d.vertexDescriptor->attributes[1].format, mtl::VertexFormat::UCharNormalized);
    EXPECT_EQ(d.vertexDescriptor->attributes[1].offset, 6u);
    EXPECT_EQ(d.vertexDescriptor->layouts[0].stride, 8u);
    EXPECT_EQ(r.vignettePipelineStateWithDepth->depthState->descriptor().depthCompareFunction,
              mtl::CompareFunction::Always);
    EXPECT_EQ(r.vignettePipelineStateWithDepth->cullMode, mtl::CullMode::None);
}

// mipmaps = 3 means three levels after the base, so flare_0 to flare_3 hold 8, 4, 2 and 1 pixel
// squares, and the texture has 4 levels with linear mip filtering. The raw half-float image has
// 133 x 8 = 1064 bytes per row, kept in a buffer padded to 1280 bytes a row, 1280 x 4 = 5120 in
// all.
TEST_F(RendererLoadingTest, TexturesOfEveryLoaderGetSamplersAtTheirIndex) {
    auto mip = std::make_shared<engine::Texture>();
    mip->fileName = "flare";
    mip->format = engine::TextureFormat::ASTC;
    mip->mipmaps = 3;
    mip->minFilter = mip->magFilter = engine::TextureFiltering::LINEAR_MIPMAP_LINEAR;
    for (int level = 0; level <= 3; ++level)
        bundle.write("scene/textures/flare_" + std::to_string(level) + ".astc", fixtures::astcFile(4, 4, 8 >> level, 8 >> level));
    auto raw = std::make_shared<engine::Texture>();
    raw->fileName = "noise.rgba.fp16";
    raw->format = engine::TextureFormat::RGBA16F;
    raw->width = 133;
    raw->height = 4;
    raw->wrapping = engine::TextureWrapping::CLAMP_TO_EDGE;
    bundle.write("scene/textures/noise.rgba.fp16", fixtures::rawHalfImage(133, 4, 1, 0, 0, 1));
    scene->textures = {mip, raw};
    auto& r = renderer();
    ASSERT_EQ(r.textures.size(), 2u);
    EXPECT_EQ(r.textures[0]->mipmapLevelCount(), 4u);
    EXPECT_EQ(r.textures[0]->label(), "flare.astc");
    EXPECT_EQ(r.samplers[0]->descriptor().mipFilter, mtl::SamplerMipFilter::Linear);
    EXPECT_EQ(r.textures[1]->pixelFormat(), mtl::PixelFormat::RGBA16Float);
    ASSERT_TRUE(r.textures[1]->buffer());
    EXPECT_EQ(r.textures[1]->bufferBytesPerRow(), 1280u);
    EXPECT_EQ(r.textures[1]->buffer()->length(), 5120u);
    EXPECT_EQ(r.textures[1]->label(), "noise.rgba.fp16");
    EXPECT_EQ(r.textures[1]->buffer()->label(), "noise.rgba.fp16");
    EXPECT_EQ(r.samplers[1]->descriptor().sAddressMode, mtl::SamplerAddressMode::ClampToEdge);
    EXPECT_EQ(r.samplers[1]->descriptor().mipFilter, mtl::SamplerMipFilter::NotMipmapped);
}

using RendererLoadingDeathTest = NullRendererTest;

// 4 << 30 bytes, 4294967296: the size the 4 GB cases grow a file to.
constexpr std::uintmax_t GB4 = std::uintmax_t{4} << 30;

// Makes the bundle file `relative` a sparse file of `bytes` (after adding the mesh `mesh`, if any).
void growSparse(NullRendererTest& t, const std::string& relative, std::uintmax_t bytes, const char* mesh = nullptr) {
    // The mesh is added first, so the file written and grown next replaces the one the mesh
    // brought.
    if (mesh != nullptr) t.addMesh(mesh);
    t.bundle.write(relative, {});
    // resize_file extends the empty file without writing data, so the size costs no disk where the
    // filesystem keeps sparse files.
    std::filesystem::resize_file(t.bundle.root() / relative, bytes);
}

// Width and height stay 0 for formats whose size comes from the file; the raw half-float cases
// pass them in.
std::shared_ptr<engine::Texture> textureOf(const char* name, engine::TextureFormat format, int width = 0, int height = 0) {
    auto tex = std::make_shared<engine::Texture>();
    tex->fileName = name;
    tex->format = format;
    tex->width = width;
    tex->height = height;
    return tex;
}

// Each message is a regular expression matched against the child's stderr, which is why
// parentheses are escaped. Some cases match only part of the line.
TEST_F(RendererLoadingDeathTest, LoadingFailuresStopNamingTheResource) {
    struct Case {
        const char* what;
        std::function<void(NullRendererTest&)> setUp;
        const char* message;
    } cases[] = {
        {"missing texture",
         [](NullRendererTest& t) {
             auto tex = std::make_shared<engine::Texture>();
             tex->fileName = "sky-night";
             tex->format = engine::TextureFormat::ASTC;
             t.scene->textures.push_back(tex);
         },
         "Fatal error: Cannot load texture sky-night \\(File not found in bundle: sky-night\\)\n"},
        {"truncated ASTC",
         [](NullRendererTest& t) {
             // A 16-byte ASTC header plus 40 bytes gives 56. 8 x 8 pixels in 4 x 4 blocks are four
             // 16-byte blocks, so the file needs 16 + 64 = 80.
             t.addAstcTexture("sky-night");
             t.bundle.write("scene/textures/sky-night.astc", fixtures::astcFile(4, 4, 8, 8, 40));
         },
         "Fatal error: Cannot load texture sky-night \\(Invalid resource scene/textures/sky-night.astc: file has 56 "
         "bytes, a 8x8 ASTC image needs 80\\)"},
        {"block width 0",
         [](NullRendererTest& t) {
             t.addAstcTexture("sky-night");
             t.bundle.write("scene/textures/sky-night.astc", fixtures::astcFile(0, 4, 8, 8, 64));
         },
         "Cannot load texture sky-night \\(Invalid resource scene/textures/sky-night.astc: ASTC block size 0x4\\)"},
        {"block size without a format",
         [](NullRendererTest& t) {
             t.addAstcTexture("sky-night");
             t.bundle.write("scene/textures/sky-night.astc", fixtures::astcFile(8, 7, 8, 8));
         },
         "ASTC block size 8x7 has no pixel format"},
        {"mip level of the wrong size",
         [](NullRendererTest& t) {
             // With mipmaps = 1, level 1 of an 8 x 8 texture must be 4 x 4, but the file written
             // is 8 x 8.
             auto tex = std::make_shared<engine::Texture>();
             tex->fileName = "flare";
             tex->format = engine::TextureFormat::ASTC;
             tex->mipmaps = 1;
             t.bundle.write("scene/textures/flare_0.astc", fixtures::astcFile(4, 4, 8, 8));
             t.bundle.write("scene/textures/flare_1.astc", fixtures::astcFile(4, 4, 8, 8));
             t.scene->textures.push_back(tex);
         },
         "Cannot load texture flare \\(Invalid resource scene/textures/flare_1.astc: mip level 1 is 8x8, the "
         "texture needs 4x4\\)"},
        {"more mip levels than the texture has",
         [](NullRendererTest& t) {
             auto tex = std::make_shared<engine::Texture>();
             tex->fileName = "flare";
             tex->format = engine::TextureFormat::ASTC;
             // mipmaps = 4 asks for five levels, and an 8 x 8 texture has only four: 8, 4, 2 and
             // 1.
             tex->mipmaps = 4;
             t.bundle.write("scene/textures/flare_0.astc", fixtures::astcFile(4, 4, 8, 8));
             t.scene->textures.push_back(tex);
         },
         "5 mip levels do not fit a 8x8 texture"},
        {"missing cube face",
         [](NullRendererTest& t) {
             t.addAstcTexture("cubemaps/1/sky", engine::TextureType::CUBEMAP);
             // With one face gone, the cube as a whole is reported not found.
             std::filesystem::remove(t.bundle.root() / "scene/textures/cubemaps/1/sky-negy.astc");
         },
         "Fatal error: Cannot load texture cubemaps/1/sky \\(File not found in bundle: cubemaps/1/sky\\)\n"},
        {"cube face of another size",
         [](NullRendererTest& t) {
             t.addAstcTexture("sky", engine::TextureType::CUBEMAP);
             t.bundle.write("scene/textures/sky-posz.astc", fixtures::astcFile(4, 4, 4, 4));
         },
         "Invalid resource scene/textures/sky-posz.astc: cube face is 4x4, the cube is 8x8"},
        {"raw image shorter than its size",
         [](NullRendererTest& t) {
             // 4 x 3 pixels of four half floats take 96 bytes, and a 4 x 4 image needs 128.
             t.bundle.write("scene/textures/noise", fixtures::rawHalfImage(4, 3, 0, 0, 0, 0));
             t.scene->textures.push_back(textureOf("noise", engine::TextureFormat::RGBA16F, 4, 4));
         },
         "Cannot load texture noise \\(Invalid resource noise: file has 96 bytes, a 4x4 half-float image needs 128\\)"},
        {"WebP image that does not decode",
         [](NullRendererTest& t) {
             t.scene->textures.push_back(textureOf("logo", engine::TextureFormat::RGBA8));
             // The RIFF container is present, but the form type is not WebP, so decoding fails.
             t.bundle.write("scene/textures/logo.webp", {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'E', 'B', 'X'});
         },
         "Fatal error: Cannot load texture logo \\(Cannot read texture logo.webp: Cannot decode image: not a WebP "
         "image \\(.*scene/textures/logo.webp\\)\\)\n"},
        {"unsupported 2D format",
         [](NullRendererTest& t) { t.scene->textures.push_back(textureOf("hdr", engine::TextureFormat::RGB16F)); },
         "Cannot load texture hdr \\(the format RGB16F is not supported\\)"},
        {"missing model",
         [](NullRendererTest& t) { t.scene->meshes.push_back(std::make_shared<engine::Mesh>("sky", std::nullopt)); },
         "Fatal error: Cannot create model buffers: sky\n"},
        {"empty index file",
         [](NullRendererTest& t) {
             t.addMesh("sky");
             t.bundle.write("scene/models/sky-indices.bin", {});
         },
         "Cannot create model buffers: sky \\(Invalid resource scene/models/sky-indices.bin: the index file is "
         "empty\\)"},
        {"vignette indices past its vertices",
         [](NullRendererTest& t) {
             // Index 7 points past the four vertices of the vignette model.
             t.bundle.write("models/vignette-round-vntao-indices.bin", fixtures::bytesOf(std::vector<std::uint16_t>{0, 1, 7}));
         },
         "Cannot create model buffers: vignette-round-vntao \\(index 7 is past its 4 vertices\\)"},
        {"missing vignette model",
         [](NullRendererTest& t) { std::filesystem::remove(t.bundle.root() / "models/vignette-round-vntao-strides.bin"); },
         "Cannot create model buffers: vignette-round-vntao"},
        // Sparse files: gigabytes that cost no disk, refused before a byte is read.
        {"ASTC texture of 40 GB",
         [](NullRendererTest& t) {
             t.addAstcTexture("sky-night");
             // 40 << 30 = 42949672960 bytes is refused against the ASTC limit before the file is
             // read.
             growSparse(t, "scene/textures/sky-night.astc", std::uintmax_t{40} << 30);
         },
         "Cannot load texture sky-night \\(Invalid resource scene/textures/sky-night.astc: file has 42949672960 bytes, "
         "more than an ASTC texture can have \\(268435472\\)\\)"},
        {"vertex file of 4 GB", [](NullRendererTest& t) { growSparse(t, "scene/models/sky-strides.bin", GB4, "sky"); },
         "Cannot create model buffers: sky \\(Invalid resource scene/models/sky-strides.bin: file has 4294967296 bytes, "
         "more than a mesh's vertex file can have \\(134217728\\)\\)"},
        {"index file of 4 GB", [](NullRendererTest& t) { growSparse(t, "scene/models/sky-indices.bin", GB4, "sky"); },
         "Invalid resource scene/models/sky-indices.bin: file has 4294967296 bytes, more than a buffer can have"},
        {"raw image of 4 GB",
         [](NullRendererTest& t) {
             t.scene->textures.push_back(textureOf("noise", engine::TextureFormat::RGBA16F, 4, 4));
             growSparse(t, "scene/textures/noise", GB4);
         },
         "Cannot load texture noise \\(Invalid resource scene/textures/noise: file has 4294967296 bytes"},
        {"WebP image of 4 GB",
         [](NullRendererTest& t) {
             t.scene->textures.push_back(textureOf("logo", engine::TextureFormat::RGBA8));
             growSparse(t, "scene/textures/logo.webp", GB4);
         },
         "Cannot load texture logo \\(Invalid resource scene/textures/logo.webp: file has 4294967296 bytes, more than "
         "a WebP texture can have"},
    };
    // Each case gets its own death child, so setting it up and building the renderer leave the
    // parent's fixture untouched for the next case.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                c.setUp(*this);
                renderer();
            },
            ::testing::ExitedWithCode(app::kFatalExitStatus), c.message);
    }
}

// The address space is limited in the child only; the sanitizers reserve more than any limit.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST_F(RendererLoadingDeathTest, RunningOutOfMemoryWhileLoadingIsTheSameStop) {
    // The index file is grown to 512 MB of zeros, which passes the size checks but needs more
    // memory than the child is given.
    addMesh("sky");
    std::filesystem::resize_file(bundle.root() / "scene/models/sky-indices.bin", std::uintmax_t{512} << 20);
    // 128 MB more address space than the process has: too little for the index file.
    const auto limitMemory = [] {
        // The first field of /proc/self/statm is the process's total size in pages. Multiplied by
        // the page size, it gives the address space already in use.
        std::ifstream statm("/proc/self/statm");
        std::uintmax_t pages = 0;
        statm >> pages;
        const auto inUse = static_cast<rlim_t>(pages * static_cast<std::uintmax_t>(::sysconf(_SC_PAGESIZE)));
        rlimit limit{};
        // The limit leaves only 128 MB beyond that, too little for the 512 MB file, and the
        // out-of-memory path must end with the same exit status as the other loading failures.
        limit.rlim_cur = limit.rlim_max = inUse + (rlim_t{128} << 20);
        ::setrlimit(RLIMIT_AS, &limit);
    };
    EXPECT_EXIT(
        {
            limitMemory();
            renderer();
        },
        ::testing::ExitedWithCode(app::kFatalExitStatus),
        "Cannot create model buffers: sky \\(there is not enough memory to load it\\)");
}
#endif

TEST_F(RendererLoadingDeathTest, WithoutGpuTheRendererStops) {
    // The device factory returns a null device, so building the renderer stops with the GPU
    // message.
    mtl::setSystemDefaultDeviceFactory([] { return std::shared_ptr<mtl::Device>(); });
    EXPECT_EXIT(renderer(), ::testing::ExitedWithCode(app::kFatalExitStatus), "Fatal error: GPU not available");
}

TEST_F(RendererLoadingDeathTest, TheBaseRendererHasNoLayoutTable) {
    // The base SceneRenderer is built without the fixture's renderer(), so the shader library is
    // written and pointed to here by hand. The test expects that renderer to stop with "Not
    // implemented".
    fixtures::writeShaderLibrary(bundle.root() / "shaders", libraryNames);
    mtl::setDefaultLibraryDirectory((bundle.root() / "shaders").string());
    EXPECT_EXIT(fixtures::makeRenderer<app::SceneRenderer>(view, scene), ::testing::ExitedWithCode(app::kFatalExitStatus),
                "Fatal error: Not implemented");
}

}  // namespace
