// The scene view host: configuration at each appearance, a renderer per appearance, the owner's
// callback, the frame rate held by the hosted copy, and the shared MTKView.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "MetalViewFixtures.h"
#include "Veltora_3D/shell/MetalView.h"
#include "platform/mtk/HeadlessMTKView.h"

namespace {

using viewtest::EmptyScene;

// Counts its instances, so a test sees when a renderer is released.
class CountingRenderer : public app::SceneRenderer {
public:
    CountingRenderer(Key key, mtk::MTKView& view, std::shared_ptr<engine::Scene> scene, std::string root)
        : SceneRenderer(key, view, std::move(scene), std::move(root)) {
        ++alive;
    }
    ~CountingRenderer() override { --alive; }
    const app::ShadersUniformsTable& shadersUniformsTable() const override {
        static const app::ShadersUniformsTable table;
        return table;
    }
    static inline int alive = 0;
};

class MetalViewTest : public viewtest::ViewEnvironment {
protected:
    MetalViewTest() { CountingRenderer::alive = 0; }
    mtk::HeadlessMTKView& headless(app::MetalView<CountingRenderer>& v) {
        return dynamic_cast<mtk::HeadlessMTKView&>(*v.metalView);
    }
};

TEST_F(MetalViewTest, AppearanceConfiguresTheViewCreatesTheRendererThenCallsBack) {
    app::SettingsStore::writeValue(app::SettingsKeys::fps, std::int64_t{60});
    app::MetalView<CountingRenderer> view(scene, "scene");
    mtk::MTKView& mtk = *view.metalView;
    mtk.setPaused(true);
    EXPECT_EQ(view.preferredFramesPerSecond, 60);
    EXPECT_EQ(view.currentRenderer(), nullptr);

    std::vector<std::string> order;
    view.onAppearCallback = [&] {
        // The renderer exists and draws the view by the time the owner hears of it.
        ASSERT_NE(view.currentRenderer(), nullptr);
        EXPECT_EQ(mtk.delegate(), view.currentRenderer());
        EXPECT_EQ(scene->initializeCalls, 1);
        order.push_back("callback");
    };
    view.onAppear();

    EXPECT_EQ(order, std::vector<std::string>{"callback"});
    EXPECT_EQ(mtk.depthStencilPixelFormat(), mtl::PixelFormat::Depth32Float);
    EXPECT_EQ(static_cast<unsigned>(mtk.depthStencilPixelFormat()), 252u);
    EXPECT_EQ(mtk.depthStencilStorageMode(), mtl::StorageMode::Memoryless);
    EXPECT_EQ(static_cast<unsigned>(mtk.depthStencilStorageMode()), 3u);
    EXPECT_EQ(mtk.preferredFramesPerSecond(), 60);
    EXPECT_EQ(mtk.sampleCount(), 4u);
    EXPECT_FALSE(mtk.isPaused());
    EXPECT_EQ(mtk.device(), device);
    EXPECT_TRUE(mtk.lastError().empty()) << mtk.lastError();
}

TEST_F(MetalViewTest, WithoutCallbackTheViewIsStillConfiguredAndDrawn) {
    app::MetalView<CountingRenderer> view(scene, "scene");
    headless(view).setDrawableSize({32, 24});
    view.onAppear();
    ASSERT_NE(view.currentRenderer(), nullptr);
    EXPECT_EQ(view.metalView->sampleCount(), 4u);
    EXPECT_EQ(view.metalView->preferredFramesPerSecond(), 30);  // the default of fps

    // The timer's ticks now reach the scene through the renderer; a paused view's do not.
    EXPECT_TRUE(headless(view).step());
    EXPECT_EQ(scene->frames, 1);
    view.metalView->setPaused(true);
    EXPECT_FALSE(headless(view).step());
    EXPECT_EQ(scene->frames, 1);
}

TEST_F(MetalViewTest, EveryAppearanceOfAnyCopyMakesANewRendererAndReleasesThePrevious) {
    app::MetalView<CountingRenderer> original(scene, "scene");
    original.onAppear();
    CountingRenderer* first = original.currentRenderer();
    EXPECT_EQ(CountingRenderer::alive, 1);

    // A hosting view made from a copy shows the same MTKView and loads everything again.
    app::MetalView<CountingRenderer> copy = original;
    EXPECT_EQ(copy.body().makeNSView().delegate(), first);
    EXPECT_EQ(&copy.body().makeNSView(), &original.body().makeNSView());
    copy.onAppear();
    EXPECT_EQ(CountingRenderer::alive, 1);
    EXPECT_NE(copy.currentRenderer(), nullptr);
    EXPECT_EQ(original.metalView->delegate(), copy.currentRenderer());
    EXPECT_EQ(scene->initializeCalls, 2);
}

TEST_F(MetalViewTest, TheRateSetAtAppearanceIsTheHostedCopysValue) {
    app::MetalView<CountingRenderer> owner(scene, "scene");  // fps read now: 30
    app::SettingsStore::writeValue(app::SettingsKeys::fps, std::int64_t{60});
    EXPECT_EQ(owner.preferredFramesPerSecond, 30);

    app::MetalView<CountingRenderer> hosted = owner;
    int calls = 0;
    owner.onAppearCallback = [&] { ++calls; };  // set after the copy was made: the copy has none
    hosted.onAppear();
    EXPECT_EQ(hosted.metalView->preferredFramesPerSecond(), 30);
    EXPECT_EQ(calls, 0);

    // The owner keeps its copy current; a hosting view made later starts with the current rate.
    owner.preferredFramesPerSecond = 20;
    app::MetalView<CountingRenderer> later = owner;
    later.onAppear();
    EXPECT_EQ(later.metalView->preferredFramesPerSecond(), 20);
    EXPECT_EQ(calls, 1);
}

TEST_F(MetalViewTest, AStoredRateBelowOneGivesTheViewsDefaultAndAHugeOneSaturates) {
    struct Case {
        std::int64_t stored;
        int expected;
    };
    for (const Case& c : {Case{0, 60}, Case{-5, 60}, Case{std::int64_t{1} << 40, INT_MAX}, Case{20, 20}}) {
        app::SettingsStore::writeValue(app::SettingsKeys::fps, c.stored);
        app::MetalView<CountingRenderer> view(scene, "scene");
        view.onAppear();
        EXPECT_EQ(view.metalView->preferredFramesPerSecond(), c.expected) << c.stored;
    }
    EXPECT_EQ(app::framesPerSecondForView(std::int64_t{-1} << 40), INT_MIN);
}

TEST_F(MetalViewTest, TheViewComesFromTheInstalledFactory) {
    auto hosted = std::make_shared<viewtest::RecordingHostedView>();
    app::setMTKViewFactory([hosted] { return hosted; });
    app::MetalView<CountingRenderer> live(scene, "scene");
    EXPECT_EQ(live.metalView, hosted);

    app::setMTKViewFactory({});
    app::MetalView<CountingRenderer> headlessView(scene, "scene");
    EXPECT_NE(dynamic_cast<mtk::HeadlessMTKView*>(headlessView.metalView.get()), nullptr);
}

}  // namespace

namespace {

// The pipeline the renderer is made with: the command line's, else the `quality` setting's, where
// automatic (unset, or a value that is none of the three, which is said) is full on a GPU-like
// device (the null one here).
TEST_F(MetalViewTest, TheRendererTakesTheQualityAskedOnTheCommandLineElseInTheSettings) {
    std::vector<std::string> said;
    defaults::UserDefaults::setStandard(defaults::UserDefaults::inMemory([&](const std::string& m) { said.push_back(m); }));
    using Q = app::RenderQuality;
    struct Case {
        const char* stored;  // null: unset
        std::optional<Q> option;
        Q chosen;
        std::size_t samples;
    };
    const Case cases[] = {{nullptr, std::nullopt, Q::full, 4},   {"light", std::nullopt, Q::light, 1},
                          {"full", std::nullopt, Q::full, 4},    {"automatic", std::nullopt, Q::full, 4},
                          {"light", Q::full, Q::full, 4},        {nullptr, Q::light, Q::light, 1},
                          {"ultra", std::nullopt, Q::full, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "unset") + (c.option ? std::string(" --quality ") + app::name(*c.option) : ""));
        if (c.stored) {
            app::SettingsStore::writeValue(app::SettingsKeys::quality, std::string(c.stored));
        } else {
            defaults::UserDefaults::standard().remove(app::SettingsKeys::quality.name());
        }
        app::setRenderQualityOverride(c.option);
        app::MetalView<CountingRenderer> view(scene, "scene");
        view.onAppear();
        ASSERT_NE(view.currentRenderer(), nullptr);
        EXPECT_EQ(view.currentRenderer()->quality, c.chosen);
        EXPECT_EQ(view.metalView->sampleCount(), c.samples);
    }
    app::setRenderQualityOverride(std::nullopt);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("\"ultra\", is not automatic, full or light"), std::string::npos) << said[0];
}

}  // namespace
