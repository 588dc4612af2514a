/*
 * Tests a mixed group of helpers: building app errors, a folder-picker delegate that accepts only
 * one folder, an action trampoline, a few view subclasses, a keyed cache wrapper, a decoding
 * wrapper with a default value, and cancellation detection. BundleFixture sets the main bundle
 * identifier before each error-building test and clears it afterwards, because the error domain is
 * derived from it.
 */
#include "Veltora_3D/leftover/LeftoverUtilities.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace app {
namespace {

using standin::URL;

class BundleFixture : public testing::Test {
protected:
    void SetUp() override { standin::Bundle::main().bundleIdentifier = "org.example.wallpaper"; }
    void TearDown() override { standin::Bundle::main().bundleIdentifier.reset(); }
};

using AppErrorTest = BundleFixture;

TEST_F(AppErrorTest, CarriesDomainCodeAndTexts) {
    // The userInfo given here holds its own description "old", yet localizedDescription reads
    // "Broken.", so the message argument wins over that entry.
    standin::Error error = makeAppError("Broken.", "Try again.", {{"extra", "1"}, {"NSLocalizedDescription", "old"}},
                                        "bookmarks");
    EXPECT_EQ(error.domain, "org.example.wallpaper - bookmarks");
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(error.localizedDescription(), "Broken.");
    EXPECT_EQ(error.localizedRecoverySuggestion(), "Try again.");
    EXPECT_EQ(error.userInfo.at("extra"), "1");

    standin::Error plain = makeAppError("Only this.");
    // Without a suffix the domain is the bare bundle identifier; with "bookmarks" it gains " -
    // bookmarks".
    EXPECT_EQ(plain.domain, "org.example.wallpaper");
    // With only a message, userInfo has a single entry and there is no recovery suggestion.
    EXPECT_EQ(plain.userInfo.size(), 1u);
    EXPECT_FALSE(plain.localizedRecoverySuggestion());
}

using PanelDelegateTest = BundleFixture;

TEST_F(PanelDelegateTest, OnlyTheCurrentFolderIsEnabledAndAccepted) {
    // Accepted: the same folder with or without a trailing slash, with the host localhost, or with
    // an escaped spelling of the same path. Refused: a subfolder, a parent folder, paths
    // containing "..", "." or a doubled slash, an encoded slash or NUL, another host, a query,
    // another scheme, and a bare path.
    SecurityScopedBookmarkManager::NSOpenSavePanelDelegateHandler handler(URL::fileURL("/srv/photos", true));
    struct Case {
        const char* url;
        bool accepted;
    } cases[] = {
        {"file:///srv/photos/", true},
        {"file:///srv/photos", true},
        {"file://localhost/srv/photos/", true},
        {"file:///srv/%70hotos/", true},
        {"file:///srv/photos/sub/", false},
        {"file:///srv/", false},
        {"file:///srv/photos/../photos/", false},
        {"file:///srv/./photos/", false},
        {"file:///srv//photos/", false},
        {"file:///srv/photos%2F..%2Fphotos/", false},
        {"file:///srv/photos%00/", false},
        {"file://elsewhere/srv/photos/", false},
        {"file:///srv/photos/?x", false},
        {"https://srv/photos/", false},
        {"/srv/photos/", false},
    };
    for (const Case& c : cases) {
        std::optional<URL> url = URL::fromString(c.url);
        // Every string must parse, including the bare path, so a parse failure can't pass as a
        // refusal.
        ASSERT_TRUE(url) << c.url;
        // The two checks must agree: validateURL returns normally when the URL is accepted and
        // throws standin::Error when it is refused.
        EXPECT_EQ(handler.shouldEnableURL(*url), c.accepted) << c.url;
        if (c.accepted) {
            EXPECT_NO_THROW(handler.validateURL(*url)) << c.url;
        } else {
            EXPECT_THROW(handler.validateURL(*url), standin::Error) << c.url;
        }
    }
}

TEST_F(PanelDelegateTest, TheRefusalNamesTheFolderToPick) {
    const URL& home = homeDirectory();
    // Joins home and "Pictures" without producing "//Pictures" when home is the root.
    std::string folder = home.path() == "/" ? "/Pictures" : home.path() + "/Pictures";
    SecurityScopedBookmarkManager::NSOpenSavePanelDelegateHandler handler(URL::fileURL(folder, true));
    try {
        handler.validateURL(URL::fileURL("/tmp", true));
        FAIL() << "another folder was accepted";
    } catch (const standin::Error& error) {
        EXPECT_EQ(error.domain, "org.example.wallpaper");
        EXPECT_EQ(error.code, 1);
        EXPECT_EQ(error.localizedDescription(), "Incorrect directory.");
        // The suggestion shortens the home folder to "~", unless home is "/", in which case the
        // full path is shown inside curly quotes.
        std::string shown = home.path() == "/" ? "/Pictures" : "~/Pictures";
        EXPECT_EQ(error.localizedRecoverySuggestion(), "Select the directory \u201C" + shown + "\u201D.");
    }
}

TEST(PanelDelegateCurrentURLTest, ACurrentURLThatIsNoPlainFolderAcceptsNothing) {
    // A current URL that contains ".." accepts nothing, not even the identical URL or the folder
    // it resolves to.
    SecurityScopedBookmarkManager::NSOpenSavePanelDelegateHandler handler(*URL::fromString("file:///srv/../etc/"));
    EXPECT_FALSE(handler.shouldEnableURL(*URL::fromString("file:///srv/../etc/")));
    EXPECT_FALSE(handler.shouldEnableURL(*URL::fromString("file:///etc/")));
}

TEST(ActionTrampolineTest, PassesTheCurrentEventAndSkipsWithoutOne) {
    standin::Application application;
    std::vector<int> clicks;
    ControlActionClosureProtocol::ActionTrampoline trampoline(
        [&](const standin::Event& event) { clicks.push_back(event.clickCount); }, application);
    // With no current event the closure is not called.
    trampoline.handleAction();
    EXPECT_TRUE(clicks.empty());
    application.currentEvent = standin::Event{3};
    trampoline.handleAction();
    EXPECT_EQ(clicks, std::vector<int>{3});
}

TEST(ViewsTest, ClickThroughAutofocusAndDoubleClick) {
    NonInteractiveView through(standin::Rect{{0, 0}, {10, 10}});
    // A nil hit test lets clicks pass through; the view refuses first mouse and lets a mouse-down
    // drag the window.
    EXPECT_EQ(through.hitTest({5, 5}), nullptr);
    EXPECT_FALSE(through.acceptsFirstMouse(nullptr));
    EXPECT_TRUE(through.mouseDownCanMoveWindow());

    standin::Window window;
    AutofocusedTextField field;
    // Entering a window makes the field that window's first responder.
    field.moveToWindow(&window);
    EXPECT_EQ(window.firstResponder(), &field);
    field.moveToWindow(nullptr);  // leaving a window asks nothing of anyone

    struct Recorder : standin::View {
        int downs = 0;
        void mouseDown(const standin::Event&) override { ++downs; }
    } parent;
    int actions = 0;
    OnDoubleClickRepresentable<std::string>::HostingView host("content", [&] { ++actions; });
    host.setNextResponder(&parent);
    // Only the two clicks with a count of exactly 2 fire the action; the count of 3 does not.
    for (int count : {1, 2, 3, 2}) host.mouseDown(standin::Event{count});
    EXPECT_EQ(actions, 2);
    EXPECT_EQ(parent.downs, 4) << "every click goes on to the superclass";

    // A host restored from a coder has no action, and a double-click on it must not fail.
    OnDoubleClickRepresentable<std::string>::HostingView restored{standin::Coder{}};
    EXPECT_FALSE(restored.action);
    restored.mouseDown(standin::Event{2});  // no action: nothing to call
}

TEST(CacheTest, WrappedKeysMatchOnlyWrappedKeysWithAnEqualKey) {
    using TextCache = Cache<std::string, int>;
    TextCache::WrappedKey a("a"), alsoA("a"), b("b");
    standin::Object unrelated;
    // A key is equal only to another wrapped key holding an equal value; an unrelated object never
    // matches.
    EXPECT_TRUE(a.isEqual(alsoA));
    EXPECT_FALSE(a.isEqual(b));
    EXPECT_FALSE(a.isEqual(unrelated));
    EXPECT_EQ(a.hash(), std::hash<std::string>{}("a"));

    TextCache cache;
    cache.cache.setObject(std::make_shared<TextCache::WrappedValue>(1), std::make_shared<TextCache::WrappedKey>("a"));
    // A second key object that is distinct but equal replaces the first entry, so a lookup through
    // a third equal key finds 2.
    cache.cache.setObject(std::make_shared<TextCache::WrappedValue>(2), std::make_shared<TextCache::WrappedKey>("a"));
    ASSERT_TRUE(cache.cache.object(alsoA));
    EXPECT_EQ(cache.cache.object(alsoA)->value, 2);
    EXPECT_FALSE(cache.cache.object(b));

    SimpleImageCache<URL> images(URL::fileURL("/tmp/icons", true));
    EXPECT_TRUE(images.cacheDirectory);
    // Compile-time check of the keyable concept: strings qualify and ints don't.
    static_assert(SimpleImageCacheKeyable<std::string> && !SimpleImageCacheKeyable<int>);
}

// Supplies the Value type and the defaultValue that the wrapper starts from.
struct Fifteen {
    using Value = int;
    static int defaultValue() { return 15; }
};

// A minimal coder: decoding throws until a value has been stored, and encoding stores one.
struct OneValueCoder {
    std::optional<int> stored;
    template <typename T>
    T decodeSingleValue() {
        if (!stored) throw std::runtime_error("no value");
        return *stored;
    }
    void encodeSingleValue(int value) { stored = value; }
};

TEST(DecodableDefaultTest, StartsAtTheDefaultAndPassesDecodingFailuresOn) {
    using Wrapper = DecodableDefault::Wrapper<Fifteen>;
    EXPECT_EQ(Wrapper().wrappedValue, 15);
    OneValueCoder coder;
    // A failed decode is rethrown rather than replaced by the default 15.
    EXPECT_THROW(Wrapper::decode(coder), std::runtime_error);
    Wrapper(7).encode(coder);
    EXPECT_EQ(coder.stored, 7);
    EXPECT_EQ(Wrapper::decode(coder), Wrapper(7));
    // A wrapper hashes the same as the int it wraps.
    EXPECT_EQ(std::hash<Wrapper>{}(Wrapper(7)), std::hash<int>{}(7));
}

// Only three cases count as cancellation: CancellationError, URL domain with -999, and Cocoa
// domain with 3072. Swapped domain and code pairs, other exceptions, a thrown int and a null
// exception_ptr don't.
TEST(IsCancellationTest, RecognisesTheThreeCancellations) {
    struct Case {
        std::exception_ptr error;
        bool cancellation;
    } cases[] = {
        {std::make_exception_ptr(standin::CancellationError{}), true},
        {std::make_exception_ptr(standin::Error{std::string(standin::URL_ERROR_DOMAIN), -999, {}}), true},
        {std::make_exception_ptr(standin::Error{std::string(standin::COCOA_ERROR_DOMAIN), 3072, {}}), true},
        {std::make_exception_ptr(standin::Error{std::string(standin::URL_ERROR_DOMAIN), 3072, {}}), false},
        {std::make_exception_ptr(standin::Error{std::string(standin::COCOA_ERROR_DOMAIN), -999, {}}), false},
        {std::make_exception_ptr(std::runtime_error("other")), false},
        {std::make_exception_ptr(42), false},
        {nullptr, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(isCancellation(cases[i].error), cases[i].cancellation) << "case " << i;
    }
}

}  // namespace
}  // namespace app
