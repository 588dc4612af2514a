/*
 * Exercises the live settings widgets against an in-memory defaults store, a headless appkit
 * backend with two scripted screens and a headless system. The checks cover the settings window's
 * size and tabs, each key-bound control, the About and Quit row, the launch-at-login box, the
 * hide-icon alert, the display picker as screens come and go, the About window, and how windows
 * open and close. Each control is checked in both directions: a user action must write the store,
 * and a write to the store from elsewhere must move the control. A single QApplication, made by a
 * global environment, serves every test. The fixture swaps in a fresh store and resets the display
 * state around each test, so keys written by one test never reach the next.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QImage>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/settings/About.h"
#include "Veltora_3D/settings/live/SettingsWidgets.h"
#include "Veltora_3D/settings/live/SettingsWindows.h"
#include "platform/appkit/HeadlessBackend.h"
#include "platform/appkit/Window.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/system/headless/HeadlessSystem.h"

namespace app {
namespace {

// Owns the one QApplication the widget tests need; gtest calls SetUp before the first test and
// TearDown after the last, so every test finds the application alive.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The arguments are static because QApplication keeps references to argc and argv for its
        // whole lifetime, so they must outlive the object made below.
        static int argc = 1;
        static char name[] = "settings_widgets_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    // Destroys the application at the end of the run, after every widget made by the tests is
    // gone.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
::testing::Environment* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Sets only the last byte, so uuid(1) and uuid(2) differ and the tests can compare them with the
// display ids the picker stores.
appkit::Uuid uuid(std::uint8_t last) {
    appkit::Uuid u;
    u.bytes[15] = last;
    return u;
}

// Every scripted screen is 1920 by 1080 at the origin with its frame equal to its visible frame;
// the id is optional so that a screen without a UUID can also be scripted.
appkit::ScreenDescription screen(std::uint32_t number, const char* name, std::optional<appkit::Uuid> id) {
    appkit::ScreenDescription d;
    d.displayNumber = number;
    d.localizedName = name;
    d.frame = d.visibleFrame = appkit::Rect{{0, 0}, {1920, 1080}};
    d.uuid = id;
    return d;
}

class SettingsWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh in-memory store, so that nothing stored by an earlier test or by the real user
        // reaches the widgets.
        defaults::UserDefaults::setStandard(defaults::UserDefaults::inMemory());
        backend = appkit::HeadlessBackend::install();
        // Two screens: the built-in one with uuid(1), which the display tests expect as the main
        // display, and the external one with uuid(2).
        backend->setScreens({screen(1, "Built-in Display", uuid(1)), screen(2, "External", uuid(2))});
        Display::resetForTesting();
    }
    void TearDown() override {
        // The store written by this test's widgets is dropped by swapping in an empty one.
        defaults::UserDefaults::setStandard(defaults::UserDefaults::inMemory());
        Display::resetForTesting();
    }

    defaults::UserDefaults& store() { return defaults::UserDefaults::standard(); }

    sys::HeadlessSystem system;
    // Declared after the system it installs, so it is destroyed first and the system is never left
    // installed after it is gone.
    sys::ScopedSystem scoped{system};
    std::shared_ptr<appkit::HeadlessBackend> backend;
};

TEST_F(SettingsWidgetsTest, WindowIs480WideOnEveryTabAndStaysAboveOrdinaryWindows) {
    sys::BundleInfo bundle;
    // A localised "Clock" lets the test see that the third tab and the window title both take the
    // bundle's string and not the raw key.
    bundle.setLocalizedString("Clock", "Uhr");
    SettingsWidget window(bundle, system.loginItem());
    window.show();
    ASSERT_EQ(window.tabs()->count(), 3);
    EXPECT_EQ(window.tabs()->tabText(0), "General");
    EXPECT_EQ(window.tabs()->tabText(1), "Scene");
    EXPECT_EQ(window.tabs()->tabText(2), "Uhr");
    for (int i = 0; i < 3; ++i) {
        window.tabs()->setCurrentIndex(i);
        // Events are processed after each tab switch so that layout has settled before the width
        // is read.
        QApplication::processEvents();
        EXPECT_EQ(window.width(), 480) << "tab " << i;
        // Equal minimum and maximum sizes mean the window cannot be resized on any tab.
        EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "fixed size";
    }
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.windowTitle(), "Uhr");
}

TEST_F(SettingsWidgetsTest, EveryControlWritesItsKeyAndFollowsKeyChanges) {
    sys::BundleInfo bundle;
    SettingsWidget window(bundle, system.loginItem());
    for (const RowSpec& row : allRows()) {
        // Only toggles, pickers and sliders are bound to a key; rows of any other kind are
        // skipped.
        if (row.kind != ControlKind::toggle && row.kind != ControlKind::picker && row.kind != ControlKind::slider) continue;
        // The key name doubles as the child widget's object name, which is how each control is
        // found below.
        const std::string name = keyName(row);
        SCOPED_TRACE(name);
        // The binding reads the same key on its own, giving the value the control ought to show.
        KeyBinding binding(row);
        if (row.kind == ControlKind::toggle) {
            auto* box = window.findChild<QCheckBox*>(QString::fromStdString(name));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->isChecked(), binding.getBool());
            EXPECT_EQ(box->text().toStdString(), row.label);
            EXPECT_EQ(box->toolTip().toStdString(), row.help);
            box->click();
            EXPECT_EQ(store().persistentObject(name), defaults::Value(box->isChecked()));
            // The opposite value is written straight to the store to prove that the box follows
            // writes made elsewhere.
            store().set(name, defaults::Value(!box->isChecked()));
            EXPECT_EQ(box->isChecked(), binding.getBool());
        } else if (row.kind == ControlKind::picker) {
            auto* combo = window.findChild<QComboBox*>(QString::fromStdString(name));
            ASSERT_NE(combo, nullptr);
            ASSERT_EQ(combo->count(), static_cast<int>(row.choices.size()));
            EXPECT_EQ(combo->currentIndex(), binding.choice().value_or(-1));
            // Picks a different entry, wrapping from the last to the first: with 3 choices at
            // index 2 this gives (2 + 1) % 3 = 0.
            int other = (combo->currentIndex() + 1) % combo->count();
            combo->setCurrentIndex(other);
            // What is stored is the choice's tag, not its index or label.
            EXPECT_EQ(store().persistentObject(name), row.choices[static_cast<std::size_t>(other)].tag);
            store().set(name, row.choices.back().tag);
            EXPECT_EQ(combo->currentIndex(), combo->count() - 1);
            EXPECT_EQ(combo->currentText().toStdString(), row.choices.back().label);
        } else {
            auto* slider = window.findChild<QSlider*>(QString::fromStdString(name));
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(slider->minimum(), 0);
            // The range 0 to positions gives positions + 1 stops, position 0 being the slider's
            // minimum value.
            EXPECT_EQ(slider->maximum(), row.slider.positions);
            EXPECT_EQ(slider->value(), binding.sliderPosition());
            EXPECT_EQ(slider->toolTip().toStdString(), row.help);
            slider->setValue(3);
            ASSERT_TRUE(store().persistentObject(name));
            // Position 3 is stored as the double that sliderValue maps it to, compared with a
            // tolerance of 1e-5 because of rounding.
            EXPECT_NEAR(std::get<double>(*store().persistentObject(name)), sliderValue(row.slider, 3), 1e-5);
            EXPECT_EQ(binding.sliderPosition(), 3);
            // Writing the row's maximum value must put the slider on its last stop.
            store().set(name, defaults::Value(row.slider.maximum));
            EXPECT_EQ(slider->value(), row.slider.positions);
            store().remove(name);
            EXPECT_EQ(slider->value(), binding.sliderPosition()) << "removal shows the default";
        }
    }
    // The loop removed every slider's key, so this reads sceneSpeed at its default position.
    auto* speed = window.findChild<QSlider*>("sceneSpeed");
    EXPECT_EQ(speed->value(), 4) << "1.5 is the fifth of eleven stops";
}

TEST_F(SettingsWidgetsTest, WithoutAStatusBarTheWindowOffersAboutAndQuitAndWithOneItDoesNot) {
    sys::BundleInfo bundle;
    bundle.setLocalizedString("About", "\u00dcber");
    // A window with the About identifier gives the About button something to show; it starts
    // hidden, as checked below.
    appkit::Window aboutWindow(appkit::Rect::make(0, 0, 340, 200), appkit::StyleMask::titled,
                               appkit::BackingStore::buffered, false);
    aboutWindow.setIdentifier(ABOUT_WINDOW_IDENTIFIER);
    for (bool statusBar : {true, false}) {
        SCOPED_TRACE(statusBar);
        // Availability is set before each window is built, because the widget decides at
        // construction whether to add the row.
        backend->setStatusBarAvailable(statusBar);
        SettingsWidget window(bundle, system.loginItem());
        auto* quit = window.findChild<QPushButton*>("quit");
        auto* about = window.findChild<QPushButton*>("about");
        EXPECT_EQ(quit != nullptr, !statusBar);
        EXPECT_EQ(about != nullptr, !statusBar);
        EXPECT_EQ(window.findChild<QLabel*>("noStatusBarNote") != nullptr, !statusBar);
        // With a status bar there are no buttons to click, so the clicking part is skipped.
        if (!quit || !about) continue;
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(window.width(), 480) << "the row keeps the window's width";
        EXPECT_EQ(about->text(), "\u00dcber") << "the menu item's own text";
        EXPECT_FALSE(aboutWindow.isVisible());
        about->click();
        EXPECT_TRUE(aboutWindow.isVisible()) << "About opens the About window as the menu's About does";
        EXPECT_EQ(quit->text(), "Quit");
        EXPECT_FALSE(backend->terminated());
        quit->click();
        EXPECT_TRUE(backend->terminated()) << "Quit ends the application as the menu's Quit does";
    }
}

TEST_F(SettingsWidgetsTest, LaunchAtLoginShowsTheRealStateAfterAFailure) {
    sys::BundleInfo bundle;
    SettingsWidget window(bundle, system.loginItem());
    auto* box = window.findChild<QCheckBox*>("launchAtLogin");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Launch at login");
    EXPECT_FALSE(box->isChecked());
    // The next login-item change fails, so the box must stay unchecked and show the real state
    // rather than the click.
    system.loginItem().failNext("no autostart folder");
    box->click();
    EXPECT_FALSE(box->isChecked());
    // Without a failure queued the change succeeds, and both the box and the login item show it.
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(system.loginItem().status(), sys::LoginItemStatus::enabled);
}

TEST_F(SettingsWidgetsTest, HidingTheMenuBarIconWarnsOnceAndShowingItDoesNot) {
    sys::BundleInfo bundle;
    SettingsWidget window(bundle, system.loginItem());
    window.show();
    auto* box = window.findChild<QCheckBox*>("hideMenuBarIcon");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(window.hideMenuBarIconAlert(), nullptr);
    // Checking the box hides the icon, which raises the alert exactly once.
    box->click();
    QMessageBox* alert = window.hideMenuBarIconAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text().toStdString(), HIDE_MENU_BAR_ICON_ALERT);
    EXPECT_EQ(alert->buttons().size(), 1);
    // Events are processed after Ok so that the dismissal is handled before the alert pointer is
    // read again.
    alert->button(QMessageBox::Ok)->click();
    QApplication::processEvents();
    EXPECT_EQ(window.hideMenuBarIconAlert(), nullptr);
    // Unchecking shows the icon again, which raises no alert and stores false.
    box->click();
    EXPECT_EQ(window.hideMenuBarIconAlert(), nullptr);
    EXPECT_EQ(store().persistentObject("hideMenuBarIcon"), defaults::Value(false));
}

TEST_F(SettingsWidgetsTest, DisplayPickerFillsInTheMainDisplayAndFollowsScreens) {
    sys::BundleInfo bundle;
    SettingsWidget window(bundle, system.loginItem());
    auto* combo = window.findChild<QComboBox*>("display");
    ASSERT_NE(combo, nullptr);
    // Building the picker on a first start stores the main display, uuid(1).
    EXPECT_EQ(SettingsStore::readValue(SettingsKeys::display), Display{uuid(1)}) << "first start stores the main display";
    // One entry per screen that has a UUID, plus the trailing "Every display" entry.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "Built-in Display");
    EXPECT_EQ(combo->itemText(1), "External");
    EXPECT_EQ(combo->itemText(2), "Every display");
    EXPECT_EQ(combo->currentIndex(), 0);

    combo->setCurrentIndex(1);
    EXPECT_EQ(SettingsStore::readValue(SettingsKeys::display), Display{uuid(2)});

    backend->removeScreen(2);  // unplugged: the main display shows selected, the choice stays stored
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(SettingsStore::readValue(SettingsKeys::display), Display{uuid(2)});

    backend->addScreen(screen(3, "Projector", std::nullopt));
    // The stored uuid(2) is selected again as soon as its screen returns, at index 1 behind the
    // built-in display.
    backend->addScreen(screen(2, "External", uuid(2)));
    ASSERT_EQ(combo->count(), 3) << "a screen without a UUID is not listed";
    EXPECT_EQ(combo->currentIndex(), 1);

    store().remove("display");  // the task fills it in again
    EXPECT_EQ(SettingsStore::readValue(SettingsKeys::display), Display{uuid(1)});
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST_F(SettingsWidgetsTest, EveryDisplayEntrySetsItsOwnKeyAndADisplayClearsIt) {
    sys::BundleInfo bundle;
    SettingsWidget window(bundle, system.loginItem());
    auto* combo = window.findChild<QComboBox*>("display");
    ASSERT_NE(combo, nullptr);
    // Index 2 is "Every display"; it sets its own key and leaves the stored display as it was.
    combo->setCurrentIndex(2);
    EXPECT_EQ(store().persistentObject("everyDisplay"), defaults::Value(true));
    EXPECT_EQ(SettingsStore::readValue(SettingsKeys::display), Display{uuid(1)});

    backend->removeScreen(2);  // the entry stays chosen while the displays change
    ASSERT_EQ(combo->count(), 2);
    // With one screen left, "Every display" is the entry at index 1 and stays selected.
    EXPECT_EQ(combo->currentIndex(), 1);

    combo->setCurrentIndex(0);
    // Choosing a display removes the everyDisplay key rather than storing false.
    EXPECT_FALSE(store().persistentObject("everyDisplay"));
    SettingsStore::writeValue(SettingsKeys::everyDisplay, true);  // written elsewhere: the picker follows
    EXPECT_EQ(combo->currentIndex(), 1);
}

TEST_F(SettingsWidgetsTest, AboutWindowShowsInfoValuesOrFallbacksAndIsSizedToItsContent) {
    // The bundle root is saved so it can be restored after the test points it at a temporary
    // folder.
    const std::filesystem::path previousRoot = BundleResources::root();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "settings_widgets_about_test";
    std::filesystem::create_directories(folder);
    // A 16 by 16 red PNG named AboutIcon gives the icon label a pixmap, which is shown in a 90 by
    // 90 label.
    QImage pixels(16, 16, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    ASSERT_TRUE(pixels.save(QString::fromStdString((folder / "AboutIcon.png").string())));
    BundleResources::setRoot(folder);
    // Without info values the name and version fall back to "App" and "Unknown".
    for (bool withInfo : {true, false}) {
        SCOPED_TRACE(withInfo);
        sys::BundleInfo bundle;
        if (withInfo) {
            bundle.setInfoValue(sys::BUNDLE_NAME_KEY, "Veltora");
            bundle.setInfoValue(sys::BUNDLE_SHORT_VERSION_KEY, "1.2");
            bundle.setInfoValue(sys::BUNDLE_VERSION_KEY, "34");
        }
        AboutWidget about(bundle);
        about.show();
        QApplication::processEvents();
        EXPECT_EQ(about.objectName(), "about");
        EXPECT_EQ(about.windowTitle(), "About");
        EXPECT_EQ(about.findChild<QLabel*>("aboutName")->text(), withInfo ? "Veltora" : "App");
        EXPECT_EQ(about.findChild<QLabel*>("aboutVersion")->text(),
                  withInfo ? "Version 1.2 (34)" : "Version Unknown (Unknown)");
        QWidget* content = about.findChild<QWidget*>("aboutContent");
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->width(), 340);
        QMargins inset = about.layout()->contentsMargins();
        EXPECT_GT(inset.left(), 0);
        // The window is the 340-pixel content plus the layout's left and right margins.
        EXPECT_EQ(about.width(), 340 + inset.left() + inset.right());
        EXPECT_EQ(about.minimumSize(), about.maximumSize()) << "sized to its content";
        auto* mit = about.findChild<QLabel*>("aboutCredit2");
        ASSERT_NE(mit, nullptr);
        EXPECT_EQ(mit->textFormat(), Qt::MarkdownText);
        auto* link = about.findChild<QLabel*>("aboutCredit1");
        EXPECT_TRUE(link->openExternalLinks());
        auto* icon = about.findChild<QLabel*>("aboutIcon");
        EXPECT_EQ(icon->size(), QSize(90, 90));
        EXPECT_FALSE(icon->pixmap().isNull());
    }
    // The bundle root is restored and the temporary folder deleted so later tests see the real
    // resources.
    BundleResources::setRoot(previousRoot);
    std::filesystem::remove_all(folder);
}

// The credits wrap between words: a package name such as "fonts-gfs-didot" is never cut at its
// hyphens, at the window's width or any narrower one.
TEST_F(SettingsWidgetsTest, AboutCreditsNeverWrapInsideAPackageName) {
    AboutWidget about{sys::BundleInfo()};
    about.show();
    QApplication::processEvents();
    int checked = 0;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        if (!label->objectName().startsWith("aboutCredit")) continue;
        QTextDocument document;
        // A document with the label's font and Markdown text lays out the credits the way the
        // label itself does.
        document.setDefaultFont(label->font());
        document.setMarkdown(label->text());
        // Tries every third width from 120 up to the content width, so narrow layouts are checked
        // as well as the full one.
        for (int width = 120; width <= ABOUT_CONTENT_WIDTH; width += 3) {
            document.setTextWidth(width);
            // Asking for the size forces the layout, so each block's lines exist before they are
            // read.
            document.documentLayout()->documentSize();
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
                const QTextLayout* layout = block.layout();
                // Every line but the last of each block is checked, since only those end at a
                // wrap.
                for (int i = 0; i + 1 < layout->lineCount(); ++i) {
                    const QTextLine line = layout->lineAt(i);
                    const QChar last = block.text().at(line.textStart() + line.textLength() - 1);
                    // A line ending in a hyphen or in U+2060, the word joiner, means the wrap fell
                    // inside a joined name.
                    EXPECT_TRUE(last != '-' && last != QChar(0x2060))
                        << "at " << width << " px a line ends in a name: "
                        << block.text().mid(line.textStart(), line.textLength()).toStdString();
                    ++checked;
                }
            }
        }
    }
    // Guards against a check that passes only because no credit ever wrapped.
    EXPECT_GT(checked, 0) << "no credit wrapped at any width";
}

TEST_F(SettingsWidgetsTest, WindowsOpenOnceAndComeBackAfterClosing) {
    sys::BundleInfo bundle;
    SettingsWindows windows(bundle, system.loginItem());
    windows.showSettings();
    // A second call must bring back the same window, not make a new one.
    windows.showSettings();
    EXPECT_TRUE(windows.isSettingsOpen());
    int settingsWindows = 0;
    // Counts the top-level widgets that are settings windows, to see that only one exists.
    for (QWidget* w : QApplication::topLevelWidgets()) settingsWindows += dynamic_cast<SettingsWidget*>(w) != nullptr;
    EXPECT_EQ(settingsWindows, 1);
    windows.showAbout();
    EXPECT_TRUE(windows.isAboutOpen());
    windows.closeAbout();
    // Closing is finished by the event loop, so events are processed before the window is asked
    // whether it is still open.
    QApplication::processEvents();
    EXPECT_FALSE(windows.isAboutOpen());
    windows.showAbout();
    EXPECT_TRUE(windows.isAboutOpen());
}

}  // namespace
}  // namespace app
