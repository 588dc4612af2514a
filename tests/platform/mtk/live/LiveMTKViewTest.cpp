// The window-backed view on a real X server (Xvfb): a frame of a small scene shown on the window
// and read back, the overlay over it, the frame timer's rate and pause, appearances, and the
// device being the system default. Every wait is bounded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mtk/live/LiveMTKView.h"
#include "platform/mtk/live/OverlayImage.h"
#include "tests/platform/mtk/live/LiveViewSupport.h"
#include "platform/mtl/Mtl.h"

namespace {

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "platform_mtk_live_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

class LiveMTKViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run through xvfb_run.sh)";
        application();
        std::string error;
        view = mtk::live::LiveMTKView::create(&error);
        if (!view) GTEST_SKIP() << "no OpenGL 4.5 core context on the X server: " << error;
        view->setDepthStencilPixelFormat(mtl::PixelFormat::Depth32Float);
        view->setDepthStencilStorageMode(mtl::StorageMode::Memoryless);
        view->setSampleCount(4);
        view->setFramebufferOnly(false);
        view->setDelegate(&scene);
    }
    void show(int width = 160, int height = 120) {
        view->showStandalone(width, height);
        auto* window = static_cast<QWindow*>(view->nativeWindow());
        ASSERT_TRUE(waitFor([window] { return window->isExposed(); }, 10)) << "the window was never exposed";
    }
    struct Pixels {
        std::vector<std::uint8_t> rgba;
        std::size_t width = 0, height = 0;
        const std::uint8_t* at(std::size_t x, std::size_t y) const { return rgba.data() + (y * width + x) * 4; }
    };
    Pixels frame() {
        Pixels p;
        std::string error;
        EXPECT_TRUE(view->renderAndRead(p.rgba, p.width, p.height, &error)) << error;
        return p;
    }

    // Declared first, so it goes last: the scene's GPU objects need the view's context.
    std::shared_ptr<mtk::live::LiveMTKView> view;
    ClearScene scene{mtl::ClearColor{0.2, 0.4, 0.6, 1.0}};
};

void expectColour(const std::uint8_t* px, int r, int g, int b, const char* where) {
    EXPECT_NEAR(px[0], r, 2) << where;
    EXPECT_NEAR(px[1], g, 2) << where;
    EXPECT_NEAR(px[2], b, 2) << where;
}

TEST_F(LiveMTKViewTest, AFrameOfTheSceneIsShownOnTheWindow) {
    show();
    const Pixels p = frame();
    ASSERT_EQ(p.width, 160u);
    ASSERT_EQ(p.height, 120u);
    for (auto [x, y] : {std::pair<std::size_t, std::size_t>{80, 60}, {0, 0}, {159, 119}}) {
        expectColour(p.at(x, y), 51, 102, 153, "cleared window");
    }
    EXPECT_GE(scene.frames, 1);
    EXPECT_EQ(scene.sizes.back(), (mtk::DrawableSize{160, 120}));
    EXPECT_TRUE(view->lastError().empty()) << view->lastError();
    // The renderer finds the window's device as the system default.
    EXPECT_EQ(mtl::createSystemDefaultDevice(), view->device());
}

TEST_F(LiveMTKViewTest, TheOverlayIsDrawnInItsBandOverTheFrame) {
    show(320, 200);
    mtk::TextOverlay o;
    o.text = "8888";
    o.systemFont = true;
    o.weight = 700;
    o.pointSize = 30;
    o.color = mtk::OverlayColor{1, 1, 1, 1};
    o.opacity = 1.0;
    o.shadowColor = mtk::OverlayColor{0, 0, 0, 1};
    o.shadowRadius = 4;
    o.bandTop = 0;
    o.bandHeightFraction = 0.25;  // rows 0-49
    view->setTextOverlay(o);
    const Pixels p = frame();
    int bright = 0, dark = 0, below = 0;
    for (std::size_t y = 0; y < p.height; ++y) {
        for (std::size_t x = 0; x < p.width; ++x) {
            const std::uint8_t* px = p.at(x, y);
            const bool clear = std::abs(px[0] - 51) <= 2 && std::abs(px[1] - 102) <= 2 && std::abs(px[2] - 153) <= 2;
            if (y >= 80) {
                below += clear ? 0 : 1;
            } else if (px[0] > 200 && px[1] > 200 && px[2] > 200) {
                ++bright;
            } else if (px[2] < 140 && !clear) {
                ++dark;
            }
        }
    }
    EXPECT_GT(bright, 50) << "text pixels in the band";
    EXPECT_GT(dark, 50) << "shadow pixels around the text";
    EXPECT_EQ(below, 0) << "the overlay stays near its band";
    // Centred across the width: as much text left of the middle as right of it.
    int left = 0, right = 0;
    for (std::size_t y = 0; y < 80; ++y) {
        for (std::size_t x = 0; x < p.width; ++x) {
            if (p.at(x, y)[0] > 200) (x < p.width / 2 ? left : right)++;
        }
    }
    EXPECT_NEAR(left, right, (left + right) / 5 + 5);

    // A stand-in face from the bundle draws the text too.
    const std::string face = std::string(CLOCK_FONT_DIR) + "/Comfortaa-Bold.ttf";
    if (std::FILE* f = std::fopen(face.c_str(), "rb")) {
        std::fclose(f);
        o.systemFont = false;
        o.fontFamily = "Baloo";
        o.fontFile = face;
        view->setTextOverlay(o);
        const Pixels styled = frame();
        int styledBright = 0;
        for (std::size_t y = 0; y < 80; ++y) {
            for (std::size_t x = 0; x < styled.width; ++x) styledBright += styled.at(x, y)[0] > 200 ? 1 : 0;
        }
        EXPECT_GT(styledBright, 50) << "text in the stand-in face";
        EXPECT_NE(styledBright, bright) << "the same pixels as the system font";
    } else {
        std::fprintf(stderr, "the bundle has no %s: the font-file case is not run\n", face.c_str());
    }

    view->setTextOverlay(std::nullopt);
    const Pixels cleared = frame();
    for (std::size_t x = 0; x < cleared.width; x += 7) expectColour(cleared.at(x, 25), 51, 102, 153, "no overlay");
}

// The window shows the frame with the overlay's image blended over it at its place, texel for
// texel, and nothing else changed: what a CPU blend of the same image gives.
TEST_F(LiveMTKViewTest, TheOverlayIsCompositedOverTheFrameAsItsImageIs) {
    show(320, 200);
    mtk::TextOverlay o;
    o.text = "10:08";
    o.systemFont = true;
    o.pointSize = 40;
    o.color = mtk::OverlayColor{1, 0.9, 0.8, 0.9};
    o.opacity = 0.8;
    o.shadowColor = mtk::OverlayColor{0, 0, 0.1, 0.7};
    o.shadowRadius = 6;
    o.shadowOffsetX = 2;
    o.shadowOffsetY = 3;
    o.bandTop = 30;
    o.bandHeightFraction = 0.25;
    view->setTextOverlay(o);
    const Pixels p = frame();
    const auto made = mtk::live::OverlayRasteriser().rasterise(o, QSize(320, 200), 1.0);
    ASSERT_FALSE(made.image.isNull());
    ASSERT_EQ(p.width, 320u);
    const QRect box(made.at, made.image.size());
    int wrong = 0;
    for (std::size_t y = 0; y < p.height; ++y) {
        for (std::size_t x = 0; x < p.width; ++x) {
            int want[3] = {51, 102, 153};
            if (box.contains(static_cast<int>(x), static_cast<int>(y))) {
                const QRgb t = made.image.pixel(static_cast<int>(x) - box.x(), static_cast<int>(y) - box.y());
                const int keep = 255 - qAlpha(t);
                want[0] = qRed(t) + (want[0] * keep + 127) / 255;
                want[1] = qGreen(t) + (want[1] * keep + 127) / 255;
                want[2] = qBlue(t) + (want[2] * keep + 127) / 255;
            }
            const std::uint8_t* px = p.at(x, y);
            // One step for the blend's rounding.
            if (std::abs(px[0] - want[0]) > 1 || std::abs(px[1] - want[1]) > 1 || std::abs(px[2] - want[2]) > 1) {
                if (++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(px[0]) << " " << int(px[1])
                                                << " " << int(px[2]) << ", not " << want[0] << " " << want[1] << " " << want[2];
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // The scene's next frame is the scene's alone: the overlay's state does not leak into it.
    view->setTextOverlay(std::nullopt);
    const Pixels cleared = frame();
    for (std::size_t y = 0; y < cleared.height; y += 5) {
        for (std::size_t x = 0; x < cleared.width; x += 5) expectColour(cleared.at(x, y), 51, 102, 153, "no overlay");
    }
}

// The rows of the frame holding text pixels (bright), or {-1, -1}.
std::pair<int, int> textRows(const std::vector<std::uint8_t>& rgba, std::size_t width, std::size_t height) {
    int first = -1, last = -1;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            if (rgba[(y * width + x) * 4] > 200) {
                if (first < 0) first = static_cast<int>(y);
                last = static_cast<int>(y);
                break;
            }
        }
    }
    return {first, last};
}

// A clock as large as the largest size on a 1080-line screen (350 of 1080), in the clock's band
// of the top fifth, which is shorter than the text: the text is whole, inside the window.
TEST_F(LiveMTKViewTest, AnOverlayTallerThanItsBandStaysWholeInsideTheView) {
    const std::string face = std::string(CLOCK_FONT_DIR) + "/Comfortaa-Bold.ttf";
    if (std::FILE* f = std::fopen(face.c_str(), "rb")) {
        std::fclose(f);
    } else {
        GTEST_SKIP() << "the bundle has no " << face;
    }
    show(640, 360);
    mtk::TextOverlay o;
    o.text = "12:45";
    o.fontFamily = "Baloo";
    o.fontFile = face;
    o.pointSize = 350.0 * 360 / 1080;
    o.color = mtk::OverlayColor{1, 1, 1, 1};
    o.shadowColor = mtk::OverlayColor{0, 0, 0, 0};
    // Centred in the whole window, where it fits: the text's full height.
    o.bandHeightFraction = 1.0;
    view->setTextOverlay(o);
    const Pixels whole = frame();
    const auto [wholeTop, wholeBottom] = textRows(whole.rgba, whole.width, whole.height);
    ASSERT_GT(wholeTop, 0) << "no text drawn";
    o.bandHeightFraction = 0.2;
    view->setTextOverlay(o);
    const Pixels banded = frame();
    const auto [top, bottom] = textRows(banded.rgba, banded.width, banded.height);
    EXPECT_GT(top, 0) << "the text is not cut at the window's top";
    EXPECT_NEAR(bottom - top, wholeBottom - wholeTop, 1) << "the whole text is drawn";
    EXPECT_LT(top, wholeTop) << "and as near to the band as the window lets it be";
}

// Clears to the fixture's colour and draws a white triangle over the top-left half, through the
// view's own 4-sample pass; with `skip` it draws and presents nothing.
class CornerScene final : public mtk::MTKViewDelegate {
public:
    void drawInMTKView(mtk::MTKView& view) override {
        if (skip) return;
        const auto device = view.device();
        if (!pipeline_) {
            std::string error;
            const auto library = device->newLibraryWithSource(R"glsl(
#ifdef VERTEX_SHADER
void vertexShaderCorner() { gl_Position = vec4(gl_VertexID == 1 ? 1.0 : -1.0, gl_VertexID == 2 ? -1.0 : 1.0, 0.5, 1.0); }
#endif
#ifdef FRAGMENT_SHADER
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderCorner() { fragColor = vec4(1.0); }
#endif
)glsl", &error);
            ASSERT_TRUE(library) << error;
            mtl::RenderPipelineDescriptor d;
            d.vertexFunction = library->newFunctionWithName("vertexShaderCorner");
            d.fragmentFunction = library->newFunctionWithName("fragmentShaderCorner");
            d.colorAttachments[0].pixelFormat = view.colorPixelFormat();
            d.depthAttachmentPixelFormat = view.depthStencilPixelFormat();
            d.rasterSampleCount = view.sampleCount();
            pipeline_ = device->newRenderPipelineState(d, &error);
            ASSERT_TRUE(pipeline_) << error;
            queue_ = device->newCommandQueue();
        }
        auto buffer = queue_->commandBuffer();
        auto drawable = view.currentDrawable();
        auto pass = view.currentRenderPassDescriptor();
        ASSERT_TRUE(drawable && pass);
        pass->colorAttachments[0].clearColor = {0.2, 0.4, 0.6, 1.0};
        auto encoder = buffer->renderCommandEncoder(*pass);
        encoder->setRenderPipelineState(pipeline_);
        encoder->drawPrimitives(mtl::PrimitiveType::Triangle, 0, 3);
        encoder->endEncoding();
        buffer->presentDrawable(drawable);
        buffer->commit();
    }
    void drawableSizeWillChange(mtk::MTKView&, mtk::DrawableSize) override {}
    bool skip = false;

private:
    std::shared_ptr<mtl::RenderPipelineState> pipeline_;
    std::shared_ptr<mtl::CommandQueue> queue_;
};

// From its second frame on, a drawable (readable, as the renderer asks, or render-only) is
// resolved straight onto the window: the same pixels, the same way up, as the first frame's
// resolve and copy, also when a later frame presents nothing.
TEST_F(LiveMTKViewTest, ADrawableResolvedOntoTheWindowShowsWhatACopyShows) {
    CornerScene corner;
    view->setDelegate(&corner);
    show();
    const Pixels copied = frame();
    const Pixels resolved = frame();
    view->setFramebufferOnly(true);
    const Pixels renderOnly = frame();
    corner.skip = true;
    const Pixels repeated = frame();
    view->setDelegate(&scene);
    ASSERT_EQ(copied.width, 160u);
    ASSERT_EQ(copied.height, 120u);
    expectColour(copied.at(2, 2), 255, 255, 255, "top left, under the triangle");
    expectColour(copied.at(157, 117), 51, 102, 153, "bottom right, cleared");
    EXPECT_TRUE(resolved.rgba == copied.rgba) << "resolved onto the window, the frame shows other pixels";
    EXPECT_TRUE(renderOnly.rgba == copied.rgba) << "a render-only drawable shows other pixels";
    EXPECT_TRUE(repeated.rgba == copied.rgba) << "a frame that presents nothing shows other pixels";
    EXPECT_TRUE(view->lastError().empty()) << view->lastError();
}

TEST_F(LiveMTKViewTest, ARateAboveTheDisplaysRunsAtTheDisplaysRefreshRate) {
    show();
    const QScreen* screen = static_cast<QWindow*>(view->nativeWindow())->screen();
    ASSERT_NE(screen, nullptr);
    const double refresh = screen->refreshRate() >= 1.0 ? std::round(screen->refreshRate()) : 60.0;
    for (const int rate : {1000, INT_MAX}) {
        view->setPreferredFramesPerSecond(rate);
        EXPECT_NEAR(view->frameInterval(), 1.0 / refresh, 1e-6) << rate;
    }
    view->setPreferredFramesPerSecond(0);
    EXPECT_NEAR(view->frameInterval(), 1.0 / std::min(60.0, refresh), 1e-6) << "0 runs at the default";
    view->setPreferredFramesPerSecond(20);
    EXPECT_NEAR(view->frameInterval(), 1.0 / 20, 1e-6);
}

TEST_F(LiveMTKViewTest, TheFrameTimerRunsAtTheRateAndStopsWhilePaused) {
    view->setPreferredFramesPerSecond(30);
    EXPECT_NEAR(view->frameInterval(), 1.0 / 30, 1e-6);
    EXPECT_FALSE(view->frameTimerActive());  // not on screen yet
    show();
    EXPECT_TRUE(view->frameTimerActive());
    ASSERT_TRUE(waitFor([&] { return scene.frames >= 5; }, 10)) << "the timer drew " << scene.frames << " frames";

    view->setPaused(true);
    EXPECT_FALSE(view->frameTimerActive());
    const int paused = scene.frames;
    // A timer due ten frames later fires after every frame a running frame timer would have had.
    bool later = false;
    QTimer::singleShot(static_cast<int>(10 * 1000 * view->frameInterval()), [&] { later = true; });
    ASSERT_TRUE(waitFor([&] { return later; }, 10));
    EXPECT_EQ(scene.frames, paused);

    view->setPreferredFramesPerSecond(60);
    EXPECT_FALSE(view->frameTimerActive());
    EXPECT_NEAR(view->frameInterval(), 1.0 / 60, 1e-6);
    view->setPaused(false);
    EXPECT_TRUE(view->frameTimerActive());
    EXPECT_TRUE(waitFor([&] { return scene.frames >= paused + 5; }, 10));
}

// The transient targets go on the view's own context whatever is current when the pause comes:
// another view's context (whose objects of the same names are not touched), or none at all once
// the window is gone.
TEST_F(LiveMTKViewTest, PausingLetsTheTransientTargetsGoWhateverContextIsCurrent) {
    constexpr std::uint64_t DEPTH = 160 * 120 * 4 * 4;  // the 4-sample Depth32Float target
    // The resolve held from the frame's pass is done into the drawable as the pass's depth goes.
    constexpr std::uint64_t DRAWABLE = 160 * 120 * 4;
    const auto bytes = [](mtk::live::LiveMTKView& v) { return v.device()->counters().textureBytes; };
    view->setPreferredFramesPerSecond(1);
    show();
    std::string error;
    std::shared_ptr<mtk::live::LiveMTKView> other = mtk::live::LiveMTKView::create(&error);
    ASSERT_TRUE(other) << error;
    ClearScene otherScene{mtl::ClearColor{0.6, 0.4, 0.2, 1.0}};
    other->setDepthStencilPixelFormat(mtl::PixelFormat::Depth32Float);
    other->setDepthStencilStorageMode(mtl::StorageMode::Memoryless);
    other->setSampleCount(4);
    other->setDelegate(&otherScene);
    other->setPreferredFramesPerSecond(1);
    static_cast<QWindow*>(other->nativeWindow())->setPosition(200, 0);  // beside, not over the view
    other->showStandalone(160, 120);
    ASSERT_TRUE(waitFor([&] { return static_cast<QWindow*>(other->nativeWindow())->isExposed(); }, 10));

    // A frame on each; the other view's context is left current.
    ASSERT_TRUE(view->renderNow());
    ASSERT_TRUE(other->renderNow());
    const std::uint64_t drawn = bytes(*view), otherDrawn = bytes(*other);
    view->setPaused(true);
    EXPECT_EQ(bytes(*view), drawn - DEPTH + DRAWABLE) << "paused while another view's context was current";
    EXPECT_EQ(bytes(*other), otherDrawn) << "the other view lost storage to this one's pause";
    std::vector<std::uint8_t> rgba;
    std::size_t width = 0, height = 0;
    ASSERT_TRUE(other->renderAndRead(rgba, width, height, &error)) << error;
    expectColour(rgba.data() + (60 * width + 80) * 4, 153, 102, 51, "the other view's frame");

    view->setPaused(false);
    ASSERT_TRUE(view->renderNow());
    EXPECT_EQ(bytes(*view), drawn + DRAWABLE) << "the next frame makes them again";
    // Gone with its platform window, the window's surface leaves no context current.
    static_cast<QWindow*>(view->nativeWindow())->destroy();
    view->setPaused(true);
    EXPECT_EQ(bytes(*view), drawn + DRAWABLE - DEPTH) << "paused after the window was gone";
    other->setDelegate(nullptr);
}

TEST_F(LiveMTKViewTest, TheAppearHandlerRunsOnceTheWindowIsOnScreen) {
    int appearances = 0;
    view->setAppearHandler([&] {
        ++appearances;
        EXPECT_TRUE(view->makeCurrent());
    });
    EXPECT_EQ(appearances, 0);
    show();
    ASSERT_TRUE(waitFor([&] { return appearances == 1; }, 5));
    // A new handler (a new hosting view) is run for the window already on screen; the first one
    // run twice would have made 12.
    view->setAppearHandler([&] { appearances += 10; });
    EXPECT_TRUE(waitFor([&] { return appearances >= 11; }, 5));
    EXPECT_EQ(appearances, 11);
}

// A second client of the test's display: windows over the view, the properties a window manager
// and a compositor would set, all on its own connection.
class OtherClient {
public:
    OtherClient() : c_(xcb_connect(nullptr, nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~OtherClient() { xcb_disconnect(c_); }
    bool ok() const { return xcb_connection_has_error(c_) == 0; }
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(r);
        return a;
    }
    // A window over the whole screen (or the given part of it), that no manager places.
    xcb_window_t cover(int x = 0, int y = 0, int width = 0, int height = 0) {
        const xcb_window_t w = xcb_generate_id(c_);
        const std::uint32_t values[] = {1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::uint16_t>(width > 0 ? width : screen_->width_in_pixels),
                          static_cast<std::uint16_t>(height > 0 ? height : screen_->height_in_pixels), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_OVERRIDE_REDIRECT, values);
        return w;
    }
    void moveTo(xcb_window_t w, int x, int y) {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
        xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        xcb_flush(c_);
    }
    void remove(xcb_window_t w, const char* property) {
        xcb_delete_property(c_, w, atom(property));
        xcb_flush(c_);
    }
    void map(xcb_window_t w) { xcb_map_window(c_, w); xcb_flush(c_); }
    void unmap(xcb_window_t w) { xcb_unmap_window(c_, w); xcb_flush(c_); }
    // Once it returns, the server has handled every request made before.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    void setAtoms(xcb_window_t w, const char* property, xcb_atom_t type, const std::vector<std::uint32_t>& values) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom(property), type, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
        xcb_flush(c_);
    }
    xcb_window_t root() const { return screen_->root; }
    // Owns the screen's compositing-manager selection, as a compositor does.
    void claimCompositing() {
        const xcb_window_t owner = cover();
        xcb_set_selection_owner(c_, owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
    xcb_screen_t* screen_;
};

// Covered whole, the view asks for no frames; shown again, it draws at once and ticks on. Without
// a compositor the server's visibility says so; under one, the clients above it in the stacking list.
TEST_F(LiveMTKViewTest, ACoveredWindowAsksForNoFramesAndDrawsAtOnceWhenShownAgain) {
    OtherClient other;
    ASSERT_TRUE(other.ok());
    show();
    ASSERT_TRUE(view->frameTimerActive());
    const xcb_window_t cover = other.cover();
    other.map(cover);
    EXPECT_TRUE(waitFor([&] { return !view->frameTimerActive(); }, 10)) << "the timer runs under a window over all of it";
    const int covered = scene.frames;
    other.unmap(cover);
    EXPECT_TRUE(waitFor([&] { return view->frameTimerActive() && scene.frames > covered; }, 10))
        << "no frame once nothing covers it";

    // A compositor: every window reads as unobscured (the server still says obscured here, as no
    // compositor redirects the windows), and the opaque, viewable clients above it that together
    // cover all of it do, whatever their states.
    other.claimCompositing();
    // Two halves of the view's window, each a window of its own.
    const QRect at = static_cast<QWindow*>(view->nativeWindow())->geometry();
    const int half = at.width() / 2;
    const xcb_window_t left = other.cover(at.x(), at.y(), half, at.height());
    const xcb_window_t right = other.cover(at.x() + half, at.y(), at.width() - half, at.height());
    other.setAtoms(other.root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {cover, left, right});
    const std::uint32_t HALF_OPAQUE = 0x7FFFFFFF;
    struct Step {
        const char* what;
        std::function<void()> act;
        bool covers;
    } steps[] = {
        {"a window over all of it", [&] { other.map(cover); }, true},
        {"that window half transparent", [&] { other.setAtoms(cover, "_NET_WM_WINDOW_OPACITY", XCB_ATOM_CARDINAL, {HALF_OPAQUE}); }, false},
        {"opaque again", [&] { other.remove(cover, "_NET_WM_WINDOW_OPACITY"); }, true},
        {"hidden", [&] { other.setAtoms(cover, "_NET_WM_STATE", XCB_ATOM_ATOM, {other.atom("_NET_WM_STATE_HIDDEN")}); }, false},
        {"gone", [&] { other.unmap(cover); }, false},
        {"two windows side by side", [&] { other.map(left); other.map(right); }, true},
        {"one moved off, leaving a gap", [&] { other.moveTo(right, at.x() + half + 20, at.y()); }, false},
        {"moved back", [&] { other.moveTo(right, at.x() + half, at.y()); }, true},
        {"the other unmapped", [&] { other.unmap(left); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = scene.frames;
        step.act();
        if (step.covers) {
            EXPECT_TRUE(waitFor([&] { return !view->frameTimerActive(); }, 10)) << "the timer runs on while covered";
        } else {
            EXPECT_TRUE(waitFor([&] { return view->frameTimerActive() && scene.frames > before; }, 10))
                << "no frame while something of it shows";
        }
    }
}

// A storm of covering and uncovering (each mode change of a monitor can do it) is told once a
// turn, not once a notice: a frame drawn for each would hold the event loop for seconds on a
// software rasteriser, and a storm that ends as it began draws nothing of its own.
TEST_F(LiveMTKViewTest, AStormOfCoversDrawsNoFrameForEachNotice) {
    OtherClient other;
    ASSERT_TRUE(other.ok());
    view->setPreferredFramesPerSecond(1);
    show();
    const xcb_window_t cover = other.cover();
    other.map(cover);
    ASSERT_TRUE(waitFor([&] { return !view->frameTimerActive(); }, 10)) << "the timer runs under a window over all of it";
    other.unmap(cover);
    ASSERT_TRUE(waitFor([&] { return view->frameTimerActive(); }, 10)) << "no ticks once nothing covers it";
    constexpr int STORM = 50;
    const int before = scene.frames;
    for (int i = 0; i < STORM; ++i) {
        other.map(cover);
        other.unmap(cover);
    }
    other.sync();
    // Held for two seconds at one frame a second: a frame for each notice would be fifty.
    EXPECT_FALSE(waitFor([&] { return scene.frames - before >= STORM / 5; }, 2))
        << scene.frames - before << " frames for a storm of " << STORM << " covers";
    EXPECT_TRUE(view->frameTimerActive()) << "the storm ended uncovered";
}

// Covered for a while, the view lets its transient targets go as a pause does; shown again, its
// next frame makes them again.
TEST_F(LiveMTKViewTest, CoveredForAWhileItLetsTheTransientTargetsGo) {
    constexpr std::uint64_t DEPTH = 160 * 120 * 4 * 4;  // the 4-sample Depth32Float target
    // The resolve held from the frame's pass is done into the drawable as the pass's depth goes.
    constexpr std::uint64_t DRAWABLE = 160 * 120 * 4;
    const auto bytes = [this] { return view->device()->counters().textureBytes; };
    OtherClient other;
    ASSERT_TRUE(other.ok());
    show();
    ASSERT_TRUE(waitFor([&] { return scene.frames > 0; }, 10));
    const std::uint64_t drawn = bytes();
    const xcb_window_t cover = other.cover();
    other.map(cover);
    ASSERT_TRUE(waitFor([&] { return !view->frameTimerActive(); }, 10)) << "the timer runs under a window over all of it";
    EXPECT_TRUE(waitFor([&] { return bytes() == drawn - DEPTH + DRAWABLE; }, 10)) << "still held: " << bytes();
    const int covered = scene.frames;
    other.unmap(cover);
    ASSERT_TRUE(waitFor([&] { return scene.frames > covered; }, 10)) << "no frame once nothing covers it";
    EXPECT_EQ(bytes(), drawn + DRAWABLE) << "the frame made them again";
}

}  // namespace
