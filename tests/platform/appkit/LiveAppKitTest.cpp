// The Qt backend under the offscreen platform: screens, the desktop window's native flags, the
// status item's menu, its shortcuts and the one-time message when there is no tray, and the
// stacking of a window ordered front over one kept above.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "platform/appkit/Application.h"
#include "platform/appkit/live/QtPlatformChoice.h"
#include "platform/appkit/live/DesktopStacking.h"
#include "platform/appkit/live/LiveBackend.h"
#include "platform/appkit/live/LiveScreens.h"
#include "platform/system/System.h"
#include "platform/system/process/UserLine.h"

using namespace appkit;

namespace {

class LiveAppKit : public ::testing::Test {
protected:
    // One QApplication serves the whole suite and is created only if none exists yet. argc and
    // argv are static because Qt requires them to stay valid for the application's whole lifetime.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "appkit_live_tests";
        static char* argv[] = {name, nullptr};
        if (!qApp) new QApplication(argc, argv);
        backend = live::LiveBackend::install();
    }
    // The backend is installed once in SetUpTestSuite and shared by every test of the suite, not
    // reinstalled per test.
    static inline std::shared_ptr<live::LiveBackend> backend;
};

}  // namespace

TEST(LiveScreens, EdidTextAndUuid) {
    // cleanEdidText removes a trailing "-" and leaves other text as it is.
    EXPECT_EQ(live::cleanEdidText("DEL-"), "DEL");
    EXPECT_EQ(live::cleanEdidText("U2720Q"), "U2720Q");
    Uuid a = live::displayUuidFor("DEL-", "U2720Q-", "ABC123-", "DP-1");
    // Maker, model and serial decide the UUID, so one monitor keeps its UUID on another connector,
    // while changing a single serial character gives a new UUID.
    EXPECT_EQ(a, live::displayUuidFor("DEL", "U2720Q", "ABC123", "HDMI-2")) << "the EDID names the monitor, not the port";
    EXPECT_NE(a, live::displayUuidFor("DEL", "U2720Q", "ABC124", "DP-1"));
    // With no EDID text the connector name decides. A lone "-" counts as empty, so it gives the
    // same UUID as empty text.
    Uuid byName = live::displayUuidFor("", "", "", "DP-1");
    EXPECT_EQ(byName, live::displayUuidFor("-", "", "", "DP-1"));
    EXPECT_NE(byName, live::displayUuidFor("", "", "", "DP-2"));
    // Two monitors of one kind without serials (Wayland outputs give none) stay two displays.
    Uuid noSerial = live::displayUuidFor("headless", "headless", "", "HEADLESS-1");
    EXPECT_NE(noSerial, live::displayUuidFor("headless", "headless", "", "HEADLESS-2"));
    // "headless-" cleans to "headless", so it matches. An empty maker and model differ from named
    // ones even on the same connector.
    EXPECT_EQ(noSerial, live::displayUuidFor("headless-", "headless", "", "HEADLESS-1"));
    EXPECT_NE(noSerial, live::displayUuidFor("", "", "", "HEADLESS-1"));
    // In RFC 4122 the high nibble of byte 6 holds the version, and 5 marks a name-based SHA-1
    // UUID.
    EXPECT_EQ(a.bytes[6] >> 4, 5) << "a name-based (version 5) UUID";
}

TEST(LiveScreens, DisplayNameIsMakerAndModelWithTheConnector) {
    struct Case {
        const char *manufacturer, *model, *connector, *expected;
    };
    // Maker and model are cleaned of a trailing "-" and joined, and the connector follows in
    // parentheses. When the model already begins with the maker, ignoring case, the maker is
    // dropped. The connector stands alone when there is no maker or model, and it is left out when
    // empty.
    const Case cases[] = {
        {"Dell", "U2720Q", "DP-1", "Dell U2720Q (DP-1)"},
        {"DEL-", "U2720Q-", "DP-1", "DEL U2720Q (DP-1)"},        // Qt 6.4's trailing "-" goes
        {"Dell", "DELL U2720Q", "DP-1", "DELL U2720Q (DP-1)"},   // the maker not said twice
        {"", "U2720Q", "HDMI-2", "U2720Q (HDMI-2)"},
        {"Dell", "", "DP-1", "Dell (DP-1)"},
        {"", "", "DUMMY0", "DUMMY0"},
        {"Dell", "U2720Q", "", "Dell U2720Q"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(live::screenDisplayName(c.manufacturer, c.model, c.connector).toStdString(), c.expected)
            << c.manufacturer << "|" << c.model << "|" << c.connector;
    }
}

// Qt's layouts (first screen first) and the shell's frames for them: the first screen's bottom-left
// corner is the origin wherever Qt puts that screen, and every rectangle comes back unchanged.
TEST(LiveScreens, FlippedCoordinatesOnLayouts) {
    // Flipped x is Qt x minus the first screen's x. Flipped y is the first screen's Qt bottom
    // minus the rectangle's Qt bottom. Side by side: the first screen's bottom is 0 + 1080, the
    // second's is 0 + 1440, so y = 1080 - 1440 = -360, and x = 0 - 2560 = -2560.
    struct Case {
        const char* name;
        std::vector<QRect> qt;
        std::vector<Rect> flipped;
    } cases[] = {
        {"one screen", {QRect(0, 0, 1920, 1080)}, {Rect::make(0, 0, 1920, 1080)}},
        {"stacked, the second below", {QRect(0, 0, 1920, 1080), QRect(0, 1080, 1920, 1080)},
         {Rect::make(0, 0, 1920, 1080), Rect::make(0, -1080, 1920, 1080)}},
        {"stacked, the first below", {QRect(0, 1080, 1920, 1080), QRect(0, 0, 1920, 1080)},
         {Rect::make(0, 0, 1920, 1080), Rect::make(0, 1080, 1920, 1080)}},
        {"side by side, the first on the right", {QRect(2560, 0, 1920, 1080), QRect(0, 0, 2560, 1440)},
         {Rect::make(0, 0, 1920, 1080), Rect::make(-2560, -360, 2560, 1440)}},
        {"offset: the first screen's corner is not 0,0", {QRect(0, 200, 1280, 1024), QRect(1280, 0, 1920, 1080)},
         {Rect::make(0, 0, 1280, 1024), Rect::make(1280, 144, 1920, 1080)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first screen's rectangle is needed to build the mapping for every screen.
        const live::FlippedCoordinates flip(c.qt.front());
        for (std::size_t i = 0; i < c.qt.size(); ++i) {
            EXPECT_EQ(flip.fromQt(c.qt[i]), c.flipped[i]);
            // Checking both directions for every rectangle shows that toQt exactly undoes fromQt.
            EXPECT_EQ(flip.toQt(c.flipped[i]), c.qt[i]);
        }
    }
}

// What the managers measured here list in _NET_SUPPORTED (the atoms the rule reads).
TEST(DesktopPlacement, FromWhatTheManagerSupports) {
    using live::DesktopPlacement;
    // These three atoms together are what a manager must list for the desktop window type to be
    // used.
    const std::vector<std::string> stacking = {"_NET_WM_STATE", "_NET_WM_STATE_BELOW", "_NET_WM_WINDOW_TYPE_DESKTOP"};
    struct Case {
        const char* what;
        live::WindowManagerInfo manager;
        DesktopPlacement wanted;
    };
    // With no manager at all, the desktop type is used. A manager missing either the below state
    // or the desktop type gets unmanaged. One manager that lists all three still gets unmanaged,
    // so the rule also reads the manager's name.
    const Case cases[] = {
        {"no manager", {false, "", {}}, DesktopPlacement::desktopType},
        {"openbox, jwm, xfwm4, fluxbox, icewm, mutter", {true, "Openbox", stacking}, DesktopPlacement::desktopType},
        {"i3: no desktop type", {true, "i3", {"_NET_WM_STATE", "_NET_WM_STATE_STICKY"}}, DesktopPlacement::unmanaged},
        {"herbstluftwm: no below state", {true, "herbstluftwm", {"_NET_WM_WINDOW_TYPE_DESKTOP"}}, DesktopPlacement::unmanaged},
        {"bspwm lists both and stacks it above", {true, "bspwm", stacking}, DesktopPlacement::unmanaged},
        {"a manager without EWMH", {true, "", {}}, DesktopPlacement::unmanaged},
    };
    for (const Case& c : cases) EXPECT_EQ(live::desktopPlacementFor(c.manager), c.wanted) << c.what;
}

// The names the managers measured here give themselves, and whether their frame around a
// desktop window takes the pointer (the window then forwards it to the root).
TEST(DesktopPlacement, WhereTheFrameTakesThePointer) {
    const std::vector<std::string> stacking = {"_NET_WM_STATE", "_NET_WM_STATE_BELOW", "_NET_WM_WINDOW_TYPE_DESKTOP"};
    struct Case {
        live::WindowManagerInfo manager;
        bool takes;
    };
    // The answer follows the manager's name, and a name followed by extra text still matches.
    // Without a manager the frame never takes the pointer.
    const Case cases[] = {
        {{true, "Openbox", stacking}, true},  {{true, "Fluxbox", stacking}, true},
        {{true, "IceWM 3.3.1 (Linux 6.1.0/x86_64)", stacking}, true}, {{true, "Xfwm4", stacking}, true},
        {{true, "JWM", stacking}, false},     {{true, "Mutter (Muffin)", stacking}, false},
        {{true, "KWin", stacking}, false},    {{true, "i3", {"_NET_WM_STATE"}}, false},
        {{false, "", {}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(live::frameTakesPointer(c.manager), c.takes) << c.manager.name;
}

TEST_F(LiveAppKit, ScreensFromQtWithBottomLeftOrigin) {
    auto screens = Screen::screens();
    ASSERT_FALSE(screens.empty());
    QScreen* primary = QGuiApplication::primaryScreen();
    QRect g = primary->geometry();
    // The first screen's bottom-left corner is 0,0, so its frame is just its Qt width and height.
    EXPECT_EQ(screens[0]->frame(), Rect::make(0, 0, g.width(), g.height())) << "the origin is its bottom-left corner";
    EXPECT_EQ(Screen::mainScreen(), screens[0]);
    EXPECT_EQ(screens[0], Screen::screens()[0]) << "the same object until the screens change";
    EXPECT_TRUE(screens[0]->uuid().has_value());
    EXPECT_EQ(displayUUID(screens[0]->displayNumber()), screens[0]->uuid());
    // The localized name is screenDisplayName applied to the primary screen's maker and model,
    // with its Qt name as the connector.
    EXPECT_EQ(screens[0]->localizedName(),
              live::screenDisplayName(primary->manufacturer(), primary->model(), primary->name()).toStdString());
}

TEST_F(LiveAppKit, ScreenSignalsCoalesceIntoOneNotification) {
    int posted = 0;
    auto observer = sys::defaultCenter().addObserver(sys::notifications::APPLICATION_DID_CHANGE_SCREEN_PARAMETERS,
                                                     [&] { ++posted; });
    QScreen* primary = QGuiApplication::primaryScreen();
    // The three signals are emitted synchronously, before any event processing.
    emit primary->geometryChanged(primary->geometry());
    emit primary->availableGeometryChanged(primary->availableGeometry());
    emit qApp->primaryScreenChanged(primary);
    // Nothing is posted until the event loop runs. The first processEvents then posts one
    // notification, and the second shows that nothing further was queued.
    EXPECT_EQ(posted, 0) << "announced after the signals settle";
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, 1);
}

TEST_F(LiveAppKit, DesktopLevelWindowFlagsAndFrame) {
    Window w(Rect{}, StyleMask::borderless, BackingStore::buffered, false);
    // The desktop level maps to a frameless window that passes input through, refuses focus, stays
    // on the bottom and carries the X11 desktop window type.
    w.setLevel(windowLevelForKey(WindowLevelKey::desktop));
    w.setFrame(Rect::make(0, 0, 400, 300), true);
    w.makeKeyAndOrderFront();
    // A desktop window is mapped on the next turn of the event loop.
    QCoreApplication::processEvents();
    auto* widget = static_cast<QWidget*>(live::LiveBackend::nativeWidget(w));
    ASSERT_NE(widget, nullptr);
    Qt::WindowFlags flags = widget->windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowTransparentForInput);
    EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(flags & Qt::WindowStaysOnBottomHint);
    EXPECT_TRUE(widget->testAttribute(Qt::WA_X11NetWmWindowTypeDesktop));
    EXPECT_TRUE(widget->isVisible());
    // Bottom-left y 0 with height 300 on the first screen is Qt's top edge at its height - 300.
    double firstHeight = Screen::screens()[0]->frame().height();
    EXPECT_EQ(widget->geometry(), QRect(0, static_cast<int>(firstHeight) - 300, 400, 300));
    w.orderOut();
    EXPECT_FALSE(widget->isVisible());
}

TEST_F(LiveAppKit, TitledWindowWithoutResizableFlagKeepsItsSize) {
    using namespace StyleMask;
    Window w(Rect{}, titled | closable | resizable, BackingStore::buffered, false);
    w.setFrame(Rect::make(10, 10, 340, 200), true);
    auto* widget = static_cast<QWidget*>(live::LiveBackend::nativeWidget(w));
    // While resizable, the widget has a size range and a maximize button.
    EXPECT_NE(widget->minimumSize(), widget->maximumSize());
    EXPECT_TRUE(widget->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Dropping resizable pins the minimum and maximum to the current 340 by 200 frame and removes
    // the maximize and minimize hints.
    w.setStyleMask(titled | closable);
    EXPECT_EQ(widget->minimumSize(), QSize(340, 200));
    EXPECT_EQ(widget->maximumSize(), QSize(340, 200));
    EXPECT_FALSE(widget->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(widget->windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(LiveAppKit, ContentViewWidgetIsHostedAndHidden) {
    struct Native : View {
        // The view owns its widget as a member. The window only reparents it into its own widget,
        // and it must hand it back on replacement or close rather than destroy it.
        QWidget widget;
        void* nativeWidget() override { return &widget; }
    };
    auto view = std::make_shared<Native>();
    {
        Window w(Rect{}, StyleMask::borderless, BackingStore::buffered, false);
        w.setContentView(view);
        EXPECT_EQ(view->widget.parentWidget(), live::LiveBackend::nativeWidget(w));
        // Hiding the view hides its hosted widget.
        view->setHidden(true);
        EXPECT_TRUE(view->widget.isHidden());
        w.setContentView(nullptr);
        EXPECT_EQ(view->widget.parentWidget(), nullptr) << "a replaced view is given back, not destroyed";
        w.setContentView(view);
    }
    EXPECT_EQ(view->widget.parentWidget(), nullptr) << "a closed window gives its view back";
}

TEST_F(LiveAppKit, StatusMenuIsRebuiltEachTimeItOpens) {
    struct Counting : Menu {
        Counting() : Menu("") {}
        int updates = 0;
        int runs = 0;
        void menuNeedsUpdate() override {
            ++updates;
            removeAllItems();
            addItem(std::make_shared<MenuItem>("Disable", [this](MenuItem&) { ++runs; }, ""));
            addItem(MenuItem::separatorItem());
            addItem(std::make_shared<MenuItem>("Quit", MenuItem::Action(), "q"));
        }
    };
    auto menu = std::make_shared<Counting>();
    // The offscreen platform has no system tray, so making a status item writes a message to
    // stderr. Two items are made to show that the message appears only once.
    testing::internal::CaptureStderr();
    auto item = StatusBar::systemStatusBar().statusItemWithLength(NSSquareStatusItemLength);
    auto second = StatusBar::systemStatusBar().statusItemWithLength(NSSquareStatusItemLength);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, sys::userLine("no system tray is available; the status item is not shown")) << "said once";
    item->setMenu(menu);
    item->button()->setAppearsDisabled(true);

    auto* native = static_cast<QMenu*>(live::LiveBackend::nativeMenu(*item));
    ASSERT_NE(native, nullptr);
    for (int opening = 1; opening <= 2; ++opening) {
        // Emitting aboutToShow runs menuNeedsUpdate, and the native menu is refilled from the
        // rebuilt items.
        emit native->aboutToShow();
        EXPECT_EQ(menu->updates, opening);
        auto actions = native->actions();
        // The count stays 3 on the second opening, so old native actions are cleared before new
        // ones are added.
        ASSERT_EQ(actions.size(), 3) << "items never accumulate";
        EXPECT_EQ(actions[0]->text(), "Disable");
        EXPECT_TRUE(actions[1]->isSeparator());
        // The item's key equivalent "q" becomes a Ctrl+Q shortcut on the native action.
        EXPECT_EQ(actions[2]->shortcut(), QKeySequence("Ctrl+Q"));
        // Triggering the native action runs the appkit item's action once per opening.
        actions[0]->trigger();
        EXPECT_EQ(menu->runs, opening);
        emit native->aboutToHide();
    }
}

TEST_F(LiveAppKit, ShortcutsTheMenuShowsWorkInTheProgramsWindowsAndInTheOpenMenu) {
    // Filled only as it opens, as the status menu is.
    struct Filling : Menu {
        Filling() : Menu("") {}
        std::vector<std::string> runs;
        void menuNeedsUpdate() override {
            removeAllItems();
            for (const char* key : {",", "q"}) {
                addItem(std::make_shared<MenuItem>(key, [this, key](MenuItem&) { runs.emplace_back(key); }, key));
            }
        }
    };
    auto menu = std::make_shared<Filling>();
    testing::internal::CaptureStderr();
    auto item = StatusBar::systemStatusBar().statusItemWithLength(NSSquareStatusItemLength);
    // The tray message is captured and thrown away so that it does not appear in the test output.
    testing::internal::GetCapturedStderr();
    item->setMenu(menu);
    auto* native = static_cast<QMenu*>(live::LiveBackend::nativeMenu(*item));
    ASSERT_NE(native, nullptr);

    // The menu is never opened before these presses, and Filling adds items only in
    // menuNeedsUpdate, so a run proves the shortcut brought the menu up to date itself.
    QWidget window;  // one of the program's windows, such as Settings
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> runs;  // the items run since the last press
    };
    // Only Ctrl with the exact key runs an item. A plain Q, Ctrl+Shift+Q and a key no item has run
    // nothing.
    const Press presses[] = {
        {Qt::Key_Q, Qt::ControlModifier, {"q"}},
        {Qt::Key_Comma, Qt::ControlModifier, {","}},
        {Qt::Key_Q, Qt::NoModifier, {}},
        {Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {Qt::Key_W, Qt::ControlModifier, {}},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(QKeySequence(p.key | p.modifiers).toString().toStdString());
        menu->runs.clear();
        QTest::keyClick(window.windowHandle(), p.key, p.modifiers);
        EXPECT_EQ(menu->runs, p.runs);
    }

    menu->runs.clear();
    // The same shortcut must also work while the popup holds the keyboard, and it must close the
    // menu as a click would.
    native->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(native));
    ASSERT_EQ(QApplication::activePopupWidget(), native);
    QTest::keyClick(native->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(menu->runs, std::vector<std::string>{"q"}) << "with the menu open";
    EXPECT_FALSE(native->isVisible()) << "the menu closes, as after a click";
}

TEST_F(LiveAppKit, AWindowOrderedFrontOverOneKeptAboveIsKeptAboveToo) {
    using namespace StyleMask;
    for (bool otherKeptAbove : {true, false}) {
        SCOPED_TRACE(otherKeptAbove);
        // Each pass places another top-level window either kept above or ordinary before the about
        // window is ordered front.
        QWidget other(nullptr, Qt::Window | (otherKeptAbove ? Qt::WindowStaysOnTopHint : Qt::Widget));
        other.show();
        Window about(Rect::make(0, 0, 340, 200), titled | closable, BackingStore::buffered, false);
        about.makeKeyAndOrderFront();
        auto* widget = static_cast<QWidget*>(live::LiveBackend::nativeWidget(about));
        ASSERT_TRUE(QTest::qWaitFor([widget] { return widget->isVisible(); })) << "shown when the event loop runs";
        // The about window takes the stay-on-top hint only when another shown window has it. Its
        // own appkit level stays normal.
        EXPECT_EQ(static_cast<bool>(widget->windowFlags() & Qt::WindowStaysOnTopHint), otherKeptAbove);
        EXPECT_EQ(about.level(), NSNormalWindowLevel) << "its own level is unchanged";

        // Ordered front again while shown, the other window now the opposite (gone, or kept
        // above): it follows, and stays on screen meanwhile.
        struct HideCounter : QObject {
            int hides = 0;
            // The filter counts Hide events and returns false, so every event is still delivered.
            // In Qt, changing a shown widget's window flags hides it, so a count of 0 shows that
            // the window stayed up while its flag changed.
            bool eventFilter(QObject*, QEvent* event) override {
                hides += event->type() == QEvent::Hide;
                return false;
            }
        } counter;
        widget->installEventFilter(&counter);
        if (otherKeptAbove) {
            other.hide();
        } else {
            other.setWindowFlag(Qt::WindowStaysOnTopHint);
            other.show();
        }
        about.makeKeyAndOrderFront();
        QCoreApplication::processEvents();
        EXPECT_EQ(static_cast<bool>(widget->windowFlags() & Qt::WindowStaysOnTopHint), !otherKeptAbove);
        // The flag is checked on both the widget and its QWindow, so the change has reached the
        // native window too.
        EXPECT_EQ(static_cast<bool>(widget->windowHandle()->flags() & Qt::WindowStaysOnTopHint), !otherKeptAbove);
        EXPECT_TRUE(widget->isVisible());
        EXPECT_EQ(counter.hides, 0);
        widget->removeEventFilter(&counter);
    }
}

TEST(QtPlatformForDesktop, TheDesktopWindowIsNeverAnOrdinaryWaylandWindow) {
    using live::WaylandDesktop;
    // An empty optional means QT_QPA_PLATFORM is left as it is.
    const std::optional<std::string> keep;
    struct Case {
        const char* requested;
        WaylandDesktop desktop;
        bool xServer;
        std::optional<std::string> expected;
    } cases[] = {
        // An X11 session: Qt's own choice, whatever was asked.
        {nullptr, WaylandDesktop::none, true, keep},
        {"wayland", WaylandDesktop::none, true, keep},
        // A layer shell: the background does not need Qt's platform; the native one for the rest.
        {nullptr, WaylandDesktop::withLayerShell, true, "wayland;xcb"},
        {"", WaylandDesktop::withLayerShell, false, "wayland;xcb"},
        {"xcb", WaylandDesktop::withLayerShell, true, keep},
        // No layer shell: a Wayland platform, asked for or by default, gives way to XWayland.
        {nullptr, WaylandDesktop::withoutLayerShell, true, "xcb"},
        {"wayland", WaylandDesktop::withoutLayerShell, true, "xcb"},
        {"wayland-egl", WaylandDesktop::withoutLayerShell, true, "xcb"},
        {"offscreen", WaylandDesktop::withoutLayerShell, true, keep},
        // ... unless there is no X server to go to: then an ordinary window, on Wayland.
        {nullptr, WaylandDesktop::withoutLayerShell, false, "wayland"},
        {"wayland", WaylandDesktop::withoutLayerShell, false, keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("QT_QPA_PLATFORM=") + (c.requested ? c.requested : "(unset)") + ", desktop " +
                     std::to_string(static_cast<int>(c.desktop)) + (c.xServer ? ", X server" : ", no X server"));
        EXPECT_EQ(live::qtPlatformForDesktop(c.requested, c.desktop, c.xServer), c.expected);
    }
}

TEST(UnreachableDisplay, NamesTheDisplaysQtWouldLookFor) {
    // An empty optional means a usable display was found. Otherwise the message names each display
    // variable and why it failed.
    const std::optional<std::string> fine;
    struct Case {
        const char* platform;
        const char* display;
        bool xServer;
        const char* waylandDisplay;
        bool compositor;
        std::optional<std::string> expected;
    } cases[] = {
        {nullptr, ":0", true, nullptr, false, fine},
        {nullptr, nullptr, false, "wayland-0", true, fine},
        {"", ":99", false, "wayland-0", true, fine},
        {nullptr, ":99", false, nullptr, false,
         "no display found (DISPLAY ':99' names no X server that accepts a connection, WAYLAND_DISPLAY is not set)"},
        {nullptr, nullptr, false, "nowhere", false,
         "no display found (DISPLAY is not set, WAYLAND_DISPLAY 'nowhere' names no Wayland compositor)"},
        // What Qt was told to use is what must be there.
        {"xcb", ":99", false, "wayland-0", true,
         "no display found (DISPLAY ':99' names no X server that accepts a connection, QT_QPA_PLATFORM is 'xcb')"},
        {"wayland", ":0", true, "nowhere", false,
         "no display found (WAYLAND_DISPLAY 'nowhere' names no Wayland compositor, QT_QPA_PLATFORM is 'wayland')"},
        {"wayland;xcb", ":0", true, "nowhere", false, fine},
        {"wayland-egl;xcb", ":99", false, "wayland-0", true, fine},
        // A platform that needs neither is the user's to know.
        {"offscreen", nullptr, false, nullptr, false, fine},
        {"xcb;offscreen", ":99", false, nullptr, false, fine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("QT_QPA_PLATFORM=") + (c.platform ? c.platform : "(unset)") + " DISPLAY=" +
                     (c.display ? c.display : "(unset)") + " WAYLAND_DISPLAY=" +
                     (c.waylandDisplay ? c.waylandDisplay : "(unset)"));
        EXPECT_EQ(live::unreachableDisplay(c.platform, c.display, c.xServer, c.waylandDisplay, c.compositor), c.expected);
    }
    // A compositor that took the connection and never answered is named as such.
    EXPECT_EQ(live::unreachableDisplay(nullptr, nullptr, false, "wayland-9", false, false, 8),
              "no display found (DISPLAY is not set, WAYLAND_DISPLAY 'wayland-9' names a Wayland compositor that does not "
              "answer within 8 s)");
}
