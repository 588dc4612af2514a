// The view on a Wayland compositor's background layer, under a private headless sway (run through
// sway_run.sh): the surface covers exactly the output it is placed on, follows a new placement and
// an output that comes later, draws nothing off screen or while paused; and a desktop-level appkit
// window hands itself to the background instead of becoming a toolkit window. Pixels are checked
// in screenshots of each output (grim); the compositor's own background is grey (63, 63, 63).
// Before the scene's first frame nothing is shown, and frames follow the frame callbacks.
// - "No frames" is counted over frame periods the event loop ran through, not over a time a loaded
//   machine may spend elsewhere; a screenshot is awaited until it shows what is checked.
// - Each test sets up the outputs and clients it needs, and a client it starts ends with the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/appkit/Window.h"
#include "platform/appkit/live/BackgroundSurface.h"
#include "platform/appkit/live/LiveBackend.h"
#include "platform/mtk/live/LiveMTKView.h"
#include "platform/mtk/live/WaylandBackground.h"
#include "tests/platform/mtk/live/LiveViewSupport.h"

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "wayland_background_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A screenshot of one output, or a null image.
QImage shot(const std::string& output) {
    const std::string file = std::string(std::getenv("SWAY_TEST_DIR")) + "/" + output + ".png";
    if (!run("grim -o " + output + " " + file)) return QImage();
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
}

// How many pixels of the image have exactly this colour.
int count(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) n += (row[x] & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    }
    return n;
}

const QRgb SCENE = qRgb(255, 0, 255);  // the clear colour of the test's scene
const QRgb COMPOSITOR = qRgb(63, 63, 63);

bool hasOutput(const std::string& name) {
    for (QScreen* s : QGuiApplication::screens()) {
        if (s->name().toStdString() == name) return true;
    }
    return false;
}

// Within `seconds` the output's screenshot has `n` pixels of `colour` (the compositor may show a
// commit a little late); otherwise what the last one had.
::testing::AssertionResult shows(const std::string& output, QRgb colour, int n, double seconds = 10) {
    int seen = -1;
    if (waitFor([&] { return (seen = count(shot(output), colour)) == n; }, seconds)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << output << " shows " << seen << " pixels of #" << std::hex << (colour & 0xFFFFFF)
                                         << std::dec << ", not " << n;
}

// A client of the compositor the test starts: it ends, and is waited for, however the test ends.
class Client {
public:
    explicit Client(const QStringList& command) {
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(command.first(), command.mid(1));
    }
    ~Client() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool started() { return process_.waitForStarted(20000); }

private:
    QProcess process_;
};

class WaylandBackgroundTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("SWAY_TEST_DIR") == nullptr) GTEST_SKIP() << "no private sway (run through sway_run.sh)";
        application();
        std::string error;
        view = mtk::live::LiveMTKView::createOnWaylandBackground(&error);
        if (!view) GTEST_SKIP() << "no background layer on this compositor: " << error;
        view->setDepthStencilPixelFormat(mtl::PixelFormat::Depth32Float);
        view->setDepthStencilStorageMode(mtl::StorageMode::Memoryless);
        view->setSampleCount(4);
        view->setPreferredFramesPerSecond(30);
        view->setDelegate(scene.get());
        // Each test starts with the second output there and enabled.
        if (!hasOutput("HEADLESS-2")) run("swaymsg create_output");
        run("swaymsg output HEADLESS-2 enable");
        ASSERT_TRUE(waitFor([] { return hasOutput("HEADLESS-2"); }, 5)) << "sway made no second output";
    }
    void TearDown() override {
        mtk::live::WaylandBackground::setFaultsForTesting({});
        if (view) {
            view->setDelegate(nullptr);
            // The scene's queue goes while the device's context is current.
            view->makeCurrent();
            scene.reset();
        }
        view.reset();
        QCoreApplication::processEvents();
    }

    // Placed on `output`, with frames drawn there since (not before, on the previous output).
    ::testing::AssertionResult shownOn(const std::string& output) {
        const bool placed = waitFor([&] { return view->backgroundOutput() == output; }, 10);
        const std::uint64_t before = view->framesShown();
        if (!placed || !waitFor([&] { return view->framesShown() > before + 1; }, 10)) {
            return ::testing::AssertionFailure() << "not shown on " << output << " (on '" << view->backgroundOutput()
                                                 << "', " << view->framesShown() - before << " new frames)";
        }
        return ::testing::AssertionSuccess();
    }

    // The event loop has run through `periods` of the view's frame interval, each one a tick a
    // running view would have drawn a frame on (a loaded machine stretches them; none is skipped).
    bool framePeriodsPass(int periods, double seconds = 30) {
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        int ticks = 0;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(static_cast<int>(view->frameInterval() * 1000));
        return waitFor([&] { return ticks >= periods; }, seconds);
    }

    // Fifteen frame periods without a new frame come within `seconds`: frames on their way have
    // landed, and a configure the compositor sent late has had its repaint (which a paused view makes).
    bool framesSettle(double seconds) {
        return waitFor(
            [&] {
                const std::uint64_t before = view->framesShown();
                return framePeriodsPass(15, seconds) && view->framesShown() == before;
            },
            seconds);
    }

    std::unique_ptr<ClearScene> scene = std::make_unique<ClearScene>(mtl::ClearColor{1.0, 0.0, 1.0, 1.0});
    std::shared_ptr<mtk::live::LiveMTKView> view;
};

TEST_F(WaylandBackgroundTest, CoversExactlyTheOutputItIsPlacedOnAndNoOther) {
    struct Case {
        const char* outputName;
        int x, y;
        const char* expected;
        int width, height;
    } cases[] = {
        {"HEADLESS-2", 0, 0, "HEADLESS-2", 480, 360},  // the name wins over the point
        {"", 100, 100, "HEADLESS-1", 640, 480},        // no name: the output holding the point
        {"", 700, 100, "HEADLESS-2", 480, 360},
        {"NO-SUCH-OUTPUT", 5000, 5000, "HEADLESS-1", 640, 480},  // neither: the first output
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("placed at '") + c.outputName + "' " + std::to_string(c.x) + "," + std::to_string(c.y));
        view->placeOnBackground(c.outputName, c.x, c.y);
        ASSERT_TRUE(shownOn(c.expected));
        EXPECT_EQ(view->drawableSize().width, c.width);
        EXPECT_EQ(view->drawableSize().height, c.height);
        const std::string other = std::string(c.expected) == "HEADLESS-1" ? "HEADLESS-2" : "HEADLESS-1";
        const QImage mine = shot(c.expected);
        ASSERT_FALSE(mine.isNull());
        EXPECT_EQ(mine.size(), QSize(c.width, c.height));
        EXPECT_TRUE(shows(c.expected, SCENE, c.width * c.height)) << "every pixel of the output is the scene's";
        EXPECT_TRUE(shows(other, SCENE, 0)) << "nothing of it is left on " << other;
    }
}

TEST_F(WaylandBackgroundTest, OffScreenOrPausedItDrawsNothing) {
    view->placeOnBackground("HEADLESS-1", 0, 0);
    ASSERT_TRUE(shownOn("HEADLESS-1"));
    // Between a frame and the compositor's callback for it the timer rests: running means it ticks again.
    EXPECT_TRUE(waitFor([&] { return view->frameTimerActive(); }, 10)) << "a shown view's timer runs";

    view->setPaused(true);
    EXPECT_FALSE(view->frameTimerActive());
    ASSERT_TRUE(framesSettle(20));
    std::uint64_t frames = view->framesShown();
    ASSERT_TRUE(framePeriodsPass(15));
    EXPECT_EQ(view->framesShown(), frames) << "a paused view draws no frames";
    EXPECT_TRUE(shows("HEADLESS-1", SCENE, 640 * 480)) << "paused, the last frame stays";

    view->setPaused(false);
    EXPECT_TRUE(shownOn("HEADLESS-1"));

    view->removeFromBackground();
    EXPECT_FALSE(view->frameTimerActive());
    EXPECT_EQ(view->backgroundOutput(), "");
    frames = view->framesShown();
    ASSERT_TRUE(framePeriodsPass(15));
    EXPECT_EQ(view->framesShown(), frames) << "off screen, no frames";
    EXPECT_TRUE(shows("HEADLESS-1", SCENE, 0)) << "nothing stays mapped";
    EXPECT_TRUE(shows("HEADLESS-1", COMPOSITOR, 640 * 480));

    view->placeOnBackground("HEADLESS-1", 0, 0);
    EXPECT_TRUE(shownOn("HEADLESS-1")) << "placed again, it comes back on the same context";
}

// A scene still loading (no frame presented yet) leaves the compositor's background on the
// screen: no buffer, black or other, goes to the surface before the scene's first frame.
TEST_F(WaylandBackgroundTest, NothingIsShownBeforeTheScenesFirstFrame) {
    scene->presents = false;
    view->placeOnBackground("HEADLESS-1", 0, 0);
    ASSERT_TRUE(waitFor([&] { return scene->frames >= 5; }, 10)) << "the view never asked the scene for a frame";
    EXPECT_EQ(view->framesShown(), 0u) << "no frame went to the surface";
    EXPECT_TRUE(shows("HEADLESS-1", COMPOSITOR, 640 * 480)) << "the compositor's own background stays";
    scene->presents = true;
    ASSERT_TRUE(shownOn("HEADLESS-1"));
    EXPECT_TRUE(shows("HEADLESS-1", SCENE, 640 * 480));
}

// Frames follow the compositor's frame callbacks as well as the view's rate. sway calls back no
// surface below a fullscreen window: there the drawing and the frame timer stop without stopping
// the event loop, and both resume when the callbacks do.
TEST_F(WaylandBackgroundTest, FramesStopWhileTheCompositorCallsNoFrameBack) {
    if (!run("command -v foot")) GTEST_SKIP() << "foot is not installed";
    view->placeOnBackground("HEADLESS-1", 0, 0);
    ASSERT_TRUE(shownOn("HEADLESS-1"));
    const auto windows = [] { return std::system("swaymsg -t get_tree | grep -q '\"app_id\": \"foot\"'") == 0; };
    Client foot({"foot", "sleep", "60"});
    ASSERT_TRUE(foot.started()) << "foot did not start";
    ASSERT_TRUE(waitFor(windows, 20)) << "no foot window came";
    ASSERT_TRUE(run("swaymsg '[app_id=\"foot\"] fullscreen enable'"));
    // Frames go on until foot has drawn its fullscreen buffer (late on a loaded machine), and one
    // already on its way may still be called back.
    ASSERT_TRUE(framesSettle(15)) << "the frames never stopped below the fullscreen window";
    const std::uint64_t frames = view->framesShown();
    const int asked = scene->frames;
    ASSERT_TRUE(framePeriodsPass(45));
    EXPECT_EQ(view->framesShown(), frames) << "no frames while the compositor calls none back";
    EXPECT_EQ(scene->frames, asked) << "and the scene is not asked to draw";
    EXPECT_FALSE(view->frameTimerActive()) << "the view's timer waits for the compositor's callback";
    run("swaymsg '[app_id=\"foot\"] kill'");
    ASSERT_TRUE(waitFor([&] { return !windows(); }, 10));
    EXPECT_TRUE(shownOn("HEADLESS-1")) << "the frames resume with the callbacks";
    EXPECT_TRUE(shows("HEADLESS-1", SCENE, 640 * 480));
}

// A window filling the output covers the wallpaper even where sway keeps calling back its frames
// (a tiled one): sway's tree says so, and no frame is drawn until it goes; one on the other output
// covers nothing.
TEST_F(WaylandBackgroundTest, AWindowFillingItsOutputStopsTheFramesUntilItGoes) {
    if (!run("command -v foot")) GTEST_SKIP() << "foot is not installed";
    view->placeOnBackground("HEADLESS-1", 0, 0);
    ASSERT_TRUE(shownOn("HEADLESS-1"));
    const auto windows = [] { return std::system("swaymsg -t get_tree | grep -q '\"app_id\": \"cover\"'") == 0; };
    struct Case {
        const char* output;
        bool covers;
    } cases[] = {{"HEADLESS-2", false}, {"HEADLESS-1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("a tiled window on ") + c.output);
        ASSERT_TRUE(run(std::string("swaymsg focus output ") + c.output));
        Client foot({"foot", "--app-id", "cover", "sleep", "60"});
        ASSERT_TRUE(foot.started()) << "foot did not start";
        ASSERT_TRUE(waitFor(windows, 20)) << "no foot window came";
        if (c.covers) {
            ASSERT_TRUE(framesSettle(15)) << "the frames never stopped below the window";
            const std::uint64_t frames = view->framesShown();
            ASSERT_TRUE(framePeriodsPass(45));
            EXPECT_EQ(view->framesShown(), frames) << "no frames while covered";
            EXPECT_FALSE(view->frameTimerActive());
        } else {
            // (after time for sway's tree to be read)
            ASSERT_TRUE(framePeriodsPass(15));
            EXPECT_TRUE(shownOn("HEADLESS-1")) << "it draws on";
        }
        run("swaymsg '[app_id=\"cover\"] kill'");
        ASSERT_TRUE(waitFor([&] { return !windows(); }, 10));
        EXPECT_TRUE(shownOn("HEADLESS-1")) << "the frames resume once it goes";
    }
}

// Without sway's tree the compositor's foreign-toplevel list says it: a fullscreen window on the
// surface's output covers it, one on another output does not.
TEST_F(WaylandBackgroundTest, WithoutSwaysTreeAFullscreenWindowOnItsOutputCoversIt) {
    if (!run("command -v foot")) GTEST_SKIP() << "foot is not installed";
    if (std::getenv("SWAYSOCK") == nullptr) GTEST_SKIP() << "SWAYSOCK is not set";
    const std::string swaysock = std::getenv("SWAYSOCK");
    ::unsetenv("SWAYSOCK");
    std::string error;
    auto background = mtk::live::WaylandBackground::connect(mtk::live::WaylandLayer::background, &error);
    ::setenv("SWAYSOCK", swaysock.c_str(), 1);
    ASSERT_TRUE(background) << error;
    background->place("HEADLESS-1", 0, 0);
    ASSERT_TRUE(waitFor([&] { return background->isMapped(); }, 10));
    EXPECT_FALSE(background->covered());
    const auto windows = [] { return std::system("swaymsg -t get_tree | grep -q '\"app_id\": \"cover\"'") == 0; };
    for (const char* output : {"HEADLESS-2", "HEADLESS-1"}) {
        SCOPED_TRACE(std::string("a fullscreen window on ") + output);
        ASSERT_TRUE(run(std::string("swaymsg focus output ") + output));
        Client foot({"foot", "--app-id", "cover", "sleep", "60"});
        ASSERT_TRUE(foot.started()) << "foot did not start";
        ASSERT_TRUE(waitFor(windows, 20)) << "no foot window came";
        ASSERT_TRUE(run("swaymsg '[app_id=\"cover\"] fullscreen enable'"));
        const bool covers = std::string(output) == "HEADLESS-1";
        // Shown as fullscreen, then held so: the list's answer has come by then.
        EXPECT_TRUE(waitFor([&] { return background->covered() == covers; }, 10));
        EXPECT_FALSE(waitFor([&] { return background->covered() != covers; }, 2));
        run("swaymsg '[app_id=\"cover\"] kill'");
        ASSERT_TRUE(waitFor([&] { return !windows(); }, 10));
        EXPECT_TRUE(waitFor([&] { return !background->covered(); }, 10)) << "uncovered once it goes";
    }
    background->remove();
    view->makeCurrent();
}

// The appkit window of the desktop level goes to the installed host, placed on the screen its
// frame lies on; ordered out, it leaves. No toolkit window is shown for it.
class ViewHost final : public appkit::live::BackgroundSurfaceHost {
public:
    explicit ViewHost(mtk::live::LiveMTKView& view) : view_(view) {}
    void show(void*, const appkit::live::BackgroundPlacement& p) override {
        view_.placeOnBackground(p.outputName, p.x, p.y);
    }
    void hide(void*) override { view_.removeFromBackground(); }

private:
    mtk::live::LiveMTKView& view_;
};

TEST_F(WaylandBackgroundTest, DesktopWindowGoesToTheBackgroundOfItsScreen) {
    auto backend = appkit::live::LiveBackend::install();
    appkit::live::setBackgroundSurfaceHost(std::make_shared<ViewHost>(*view));
    {
        appkit::Window window(appkit::Rect{}, appkit::StyleMask::borderless, appkit::BackingStore::buffered, false);
        window.setLevel(appkit::windowLevelForKey(appkit::WindowLevelKey::desktop));
        auto screens = appkit::Screen::screens();
        ASSERT_GE(screens.size(), 2u);
        for (const auto& screen : screens) {
            SCOPED_TRACE(screen->localizedName());
            window.setFrame(screen->frame(), true);
            window.makeKeyAndOrderFront();
            // Told apart by their left edges too: outputs an earlier test added may share a size.
            QScreen* expected = nullptr;
            for (QScreen* s : QGuiApplication::screens()) {
                if (s->geometry().x() == static_cast<int>(screen->frame().minX()) &&
                    s->geometry().width() == static_cast<int>(screen->frame().width()) &&
                    s->geometry().height() == static_cast<int>(screen->frame().height())) expected = s;
            }
            ASSERT_NE(expected, nullptr);
            EXPECT_TRUE(shownOn(expected->name().toStdString()));
        }
        auto* widget = static_cast<QWidget*>(appkit::live::LiveBackend::nativeWidget(window));
        ASSERT_NE(widget, nullptr);
        EXPECT_FALSE(widget->isVisible()) << "no toolkit window stands in for the background";
        window.orderOut();
        EXPECT_EQ(view->backgroundOutput(), "");
        EXPECT_FALSE(view->frameTimerActive());
    }
    appkit::live::setBackgroundSurfaceHost(nullptr);
    appkit::installBackend(nullptr);
}

// sway 1.7 cannot take a headless output away (its commit fails), so only the coming is tried,
// with the next output sway makes (HEADLESS-3 at first, a later one in a repeated run), given the
// size and a place of its own beforehand.
TEST_F(WaylandBackgroundTest, MovesToTheOutputItWasPlacedOnWhenThatOneComes) {
    int n = 3;
    while (hasOutput("HEADLESS-" + std::to_string(n))) ++n;
    const std::string next = "HEADLESS-" + std::to_string(n);
    SCOPED_TRACE(next);
    ASSERT_TRUE(run("swaymsg output " + next + " resolution 320x240 position " + std::to_string(1120 + 320 * (n - 3)) + " 0"));
    view->placeOnBackground(next, 5000, 5000);
    ASSERT_TRUE(shownOn("HEADLESS-1")) << "meanwhile on the first output";
    ASSERT_TRUE(run("swaymsg create_output"));
    ASSERT_TRUE(shownOn(next));
    EXPECT_EQ(view->drawableSize().width, 320);
    EXPECT_TRUE(shows("HEADLESS-1", SCENE, 0)) << "and gone from the first";
    EXPECT_TRUE(shows(next, SCENE, 320 * 240));
}

// A window surface the driver fails to make (out of memory, a lost device) is made again: the
// wallpaper comes up late rather than never.
TEST_F(WaylandBackgroundTest, ASurfaceTheDriverFailedToMakeIsMadeAgain) {
    mtk::live::WaylandBackground::setFaultsForTesting({2, false});
    view->placeOnBackground("HEADLESS-1", 0, 0);
    ASSERT_TRUE(shownOn("HEADLESS-1"));
    EXPECT_TRUE(shows("HEADLESS-1", SCENE, 640 * 480));
}

// Without xdg-output the outputs are still found by name: wl_output (version 4) names them. (Their
// positions are not known then: wlroots puts every output at 0,0 in wl_output's geometry.)
TEST_F(WaylandBackgroundTest, WithoutXdgOutputTheOutputsAreFoundByTheNamesWlOutputGives) {
    mtk::live::WaylandBackground::setFaultsForTesting({0, true});
    std::string error;
    auto background = mtk::live::WaylandBackground::connect(mtk::live::WaylandLayer::background, &error);
    ASSERT_TRUE(background) << error;
    const auto outputs = background->outputs();
    ASSERT_GE(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].name, "HEADLESS-1");
    EXPECT_EQ(outputs[1].name, "HEADLESS-2");
    struct Case {
        const char* name;
        int width;
    } cases[] = {{"HEADLESS-2", 480}, {"HEADLESS-1", 640}, {"HEADLESS-2", 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("placed on ") + c.name);
        background->place(c.name, 5000, 5000);
        EXPECT_TRUE(waitFor([&] { return background->outputName() == c.name && background->isMapped() &&
                                          background->pixelWidth() == c.width; },
                            10))
            << "on '" << background->outputName() << "', mapped " << background->isMapped() << " at width "
            << background->pixelWidth();
    }
    background->remove();
    // The view's context is the current one again for the fixture's teardown.
    view->makeCurrent();
}

}  // namespace
