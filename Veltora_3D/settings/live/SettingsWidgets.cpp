/*
 * Builds the Settings and About windows from the shared row and text tables. The Settings
 * constructor walks settingsTabs() and turns each RowId into a control through makeControl. It
 * keeps every key subscription in subscriptions_, so the controls follow changes made elsewhere.
 * The display row also rebuilds its list whenever the screens, the stored display or the
 * every-display key change. The hide-menu-bar-icon toggle drives alertState_, and updateAlert
 * turns that state into a message box made on first need. The About window is a fixed-size column
 * of icon, name, version and Markdown credit lines.
 */
#include "Veltora_3D/settings/live/SettingsWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Veltora_3D/settings/About.h"
#include "Veltora_3D/settings/SettingsScreen.h"
#include "Veltora_3D/shell/ObservableValue.h"
#include "Veltora_3D/shell/StatusMenuActions.h"
#include "platform/appkit/StatusItem.h"
#include "platform/appkit/Window.h"

namespace app {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Free theme icons standing in for the system symbols; an empty icon where the theme has none.
QIcon symbolIcon(const std::string& symbol) {
    if (symbol == "gearshape") return QIcon::fromTheme("preferences-system");
    if (symbol == "gearshape.2") return QIcon::fromTheme("preferences-desktop");
    if (symbol == "clock") return QIcon::fromTheme("preferences-system-time");
    return {};
}

// Any level above the normal one adds stays-on-top. A level at or below normal gives a plain
// titled window with a close button.
Qt::WindowFlags windowFlagsForLevel(int level) {
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (level > appkit::NSNormalWindowLevel) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

}  // namespace

// Each tab becomes a page, and each section becomes a group box with a form layout. Toggles and
// the login item fill the whole form row because the checkbox carries its own label. Other kinds
// get a separate localized label column. A non-empty help text becomes the control's tooltip.
SettingsWidget::SettingsWidget(const sys::BundleInfo& bundle, sys::LoginItem& loginItem, QWidget* parent)
    : QWidget(parent, windowFlagsForLevel(settingsWindowLevel())), bundle_(bundle), loginItem_(loginItem) {
    auto* outer = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    outer->addWidget(tabs_);
    for (const SettingsTab& tab : settingsTabs()) {
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        for (const std::vector<RowId>& section : tab.sections) {
            auto* group = new QGroupBox(page);
            auto* form = new QFormLayout(group);
            for (RowId id : section) {
                const RowSpec& row = rowSpec(id);
                QWidget* control = makeControl(row);
                if (!row.help.empty()) control->setToolTip(qs(localized(bundle_, row.help)));
                if (row.kind == ControlKind::toggle || row.kind == ControlKind::loginItem) {
                    form->addRow(control);
                } else {
                    form->addRow(qs(localized(bundle_, row.label)), control);
                }
            }
            pageLayout->addWidget(group);
        }
        // The stretch keeps the groups at the top of the page instead of spreading them over its
        // height.
        pageLayout->addStretch(1);
        tabs_->addTab(page, symbolIcon(tab.symbol), qs(localized(bundle_, tab.title)));
    }
    // Without a status bar this window is the only way to the status menu's About and Quit.
    if (!appkit::StatusBar::systemStatusBar().isAvailable()) {
        auto* bar = new QHBoxLayout;
        auto* note = new QLabel(qs(localized(bundle_, NO_STATUS_BAR_NOTE)));
        note->setObjectName("noStatusBarNote");
        note->setWordWrap(true);
        bar->addWidget(note, 1);
        auto addButton = [&](const char* title, const char* name, void (*action)()) {
            auto* button = new QPushButton(qs(localized(bundle_, title)));
            button->setObjectName(name);
            connect(button, &QPushButton::clicked, this, action);
            bar->addWidget(button, 0, Qt::AlignVCenter);
        };
        addButton("About", "about", showAboutWindow);
        addButton("Quit", "quit", terminateApp);
        outer->addLayout(bar);
    }
    // The window title follows the selected tab. The explicit call sets it for the tab that was
    // already current when the signal was connected.
    auto title = [this] { setWindowTitle(tabs_->tabText(tabs_->currentIndex())); };
    connect(tabs_, &QTabWidget::currentChanged, this, title);
    title();
    // Sizing runs last, after every row and the optional About/Quit bar have been added, so the
    // height covers them all.
    fitToContent();
}

// Subscriptions are cancelled first, so no key change can reach a control while the widget tree is
// being torn down. The alert is deleted only if its QPointer is still set.
SettingsWidget::~SettingsWidget() {
    subscriptions_.clear();
    if (alert_) delete alert_.data();
}

// Fixing the width first lets adjustSize compute the height that the rows need at 480 pixels. The
// second call freezes that height too, so the window cannot be resized.
void SettingsWidget::fitToContent() {
    setFixedWidth(SETTINGS_CONTENT_WIDTH);
    adjustSize();
    setFixedSize(SETTINGS_CONTENT_WIDTH, sizeHint().height());
}

// A message box that exists but has been closed counts as absent.
QMessageBox* SettingsWidget::hideMenuBarIconAlert() const { return alert_ && alert_->isVisible() ? alert_.data() : nullptr; }

QWidget* SettingsWidget::makeControl(const RowSpec& row) {
    switch (row.kind) {
        case ControlKind::toggle: return makeToggle(row);
        case ControlKind::picker: return makePicker(row);
        case ControlKind::slider: return makeSlider(row);
        case ControlKind::loginItem: return makeLoginItemToggle();
        case ControlKind::display: return makeDisplayPicker();
    }
    // Reached only for a kind value outside the five listed; the row then gets an empty widget.
    return new QWidget;
}

// The checkbox writes its key on every toggle. Changes to the key from elsewhere set the box with
// its signals blocked, so they are not written back.
QWidget* SettingsWidget::makeToggle(const RowSpec& row) {
    KeyBinding binding(row);
    auto* box = new QCheckBox(qs(localized(bundle_, row.label)));
    box->setObjectName(qs(keyName(row)));
    box->setChecked(binding.getBool());
    connect(box, &QCheckBox::toggled, box, [binding](bool on) mutable { binding.set(defaults::Value(on)); });
    bool alert = row.alertWhenOn;
    subscriptions_.push_back(binding.onChange([this, box, alert](const defaults::Value& value) {
        // Any value that is not a bool reads as off.
        bool on = std::holds_alternative<bool>(value) && std::get<bool>(value);
        {
            QSignalBlocker block(box);
            box->setChecked(on);
        }
        // Only rows marked alertWhenOn feed the alert state, and each key change re-evaluates
        // whether the warning shows.
        if (alert) {
            alertState_.keyChanged(on);
            updateAlert();
        }
    }));
    return box;
}

// When the state says not showing, an open box is closed. Otherwise the box is made once and
// reused. Its finished signal tells the state the user dismissed it, and open() shows it
// window-modal over Settings.
void SettingsWidget::updateAlert() {
    if (!alertState_.isShowing()) {
        if (alert_) alert_->close();
        return;
    }
    if (!alert_) {
        alert_ = new QMessageBox(QMessageBox::NoIcon, QString(), qs(localized(bundle_, HIDE_MENU_BAR_ICON_ALERT)),
                                 QMessageBox::Ok, this);
        alert_->setObjectName("hideMenuBarIconAlert");
        connect(alert_.data(), &QMessageBox::finished, this, [this] { alertState_.dismiss(); });
    }
    alert_->open();
}

// Items follow row.choices in order, so the combo index equals the choice index. When no choice
// matches the stored value, the index becomes -1 and nothing is selected. The -1 that clear or an
// empty selection emits is never written.
QWidget* SettingsWidget::makePicker(const RowSpec& row) {
    KeyBinding binding(row);
    auto* combo = new QComboBox;
    combo->setObjectName(qs(keyName(row)));
    for (const Choice& choice : row.choices) combo->addItem(qs(localized(bundle_, choice.label)));
    auto show = [combo](std::optional<int> index) {
        QSignalBlocker block(combo);
        combo->setCurrentIndex(index.value_or(-1));
    };
    show(binding.choice());
    connect(combo, &QComboBox::currentIndexChanged, combo, [binding](int index) mutable {
        if (index >= 0) binding.choose(index);
    });
    // The address of the row is captured, so the RowSpec must outlive this subscription.
    const RowSpec* spec = &row;
    subscriptions_.push_back(binding.onChange([show, spec](const defaults::Value& value) { show(choiceIndex(*spec, value)); }));
    return combo;
}

QWidget* SettingsWidget::makeSlider(const RowSpec& row) {
    KeyBinding binding(row);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(qs(keyName(row)));
    // The range is inclusive: positions = 4 gives five stops, 0 through 4.
    slider->setRange(0, row.slider.positions);
    slider->setSingleStep(1);
    // A continuous slider pages a tenth of its range, at least one step. For example, 100
    // positions page by 10, and 5 positions page by 1. A stepped slider pages one stop and draws a
    // tick at each stop.
    slider->setPageStep(row.slider.continuous ? std::max(1, row.slider.positions / 10) : 1);
    slider->setTracking(true);  // every intermediate value is written while dragging
    if (!row.slider.continuous) {
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(1);
    }
    slider->setValue(binding.sliderPosition());
    connect(slider, &QSlider::valueChanged, slider, [binding](int position) mutable { binding.setSliderPosition(position); });
    const SliderRange range = row.slider;
    subscriptions_.push_back(binding.onChange([slider, range](const defaults::Value& value) {
        QSignalBlocker block(slider);
        // A value that is not a double is shown as the position for 0.0.
        slider->setValue(sliderPosition(range, std::holds_alternative<double>(value) ? std::get<double>(value) : 0.0));
    }));
    return slider;
}

// The box is bound to the login item instead of a defaults key, so it has no subscription. It
// shows what the login item reports at build time and after each click.
QWidget* SettingsWidget::makeLoginItemToggle() {
    auto* box = new QCheckBox(qs(localized(bundle_, rowSpec(RowId::launchAtLogin).label)));
    box->setObjectName("launchAtLogin");
    box->setChecked(loginItem_.isOn());
    connect(box, &QCheckBox::toggled, box, [this, box](bool on) {
        // setOn returns the resulting state. The box is reset to it with signals blocked, so a
        // refused change snaps the box back without toggling again.
        bool real = loginItem_.setOn(on);
        QSignalBlocker block(box);
        box->setChecked(real);
    });
    return box;
}

QWidget* SettingsWidget::makeDisplayPicker() {
    // The combo is kept in displays_, so refreshDisplays can rebuild it; one display row per
    // window is assumed.
    displays_ = new QComboBox;
    displays_->setObjectName(qs(SettingsKeys::display.name()));
    connect(displays_, &QComboBox::currentIndexChanged, displays_, [this](int index) {
        // The picker index maps straight into displayEntries_, which refreshDisplays keeps in the
        // same order as the items.
        if (index >= 0) chooseDisplayPickerEntry(displayEntries_, static_cast<std::size_t>(index));
    });
    // The default-display task, run when the row is built and again whenever the stored display changes.
    storeMainDisplayIfUnset(Display::main());
    refreshDisplays();
    displayObservable_ = Display::observable();
    subscriptions_.push_back(displayObservable_->objectWillChange.sink([this](const rx::Void&) { refreshDisplays(); }));
    subscriptions_.push_back(SettingsStore::changes(SettingsKeys::display, false).sink([this](const SettingsChange<std::optional<Display>>&) {
        storeMainDisplayIfUnset(Display::main());
        refreshDisplays();
    }));
    subscriptions_.push_back(SettingsStore::changes(SettingsKeys::everyDisplay, false).sink([this](const SettingsChange<bool>&) {
        refreshDisplays();
    }));
    return displays_;
}

// The list is rebuilt from scratch on every call. Signals are blocked during the rebuild, so
// clearing and refilling the combo never writes the display key.
void SettingsWidget::refreshDisplays() {
    std::vector<DisplayScreen> screens = currentDisplayScreens();
    displayEntries_ = displayEntries(Display::all(), screens);
    std::optional<Display> selected = displaySelection(SettingsStore::readValue(SettingsKeys::display), screens, Display::main());
    QSignalBlocker block(displays_);
    displays_->clear();
    const std::vector<std::string> titles = displayPickerTitles(displayEntries_);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Titles beyond the end of the entries get an empty id as their item data.
        const QString id = i < displayEntries_.size() ? qs(displayEntries_[i].display.id.toString()) : QString();
        displays_->addItem(qs(titles[i]), id);
    }
    const std::optional<std::size_t> index =
        displayPickerIndex(displayEntries_, selected, SettingsStore::readValue(SettingsKeys::everyDisplay));
    // When no entry matches the stored selection and the every-display key, nothing is selected.
    displays_->setCurrentIndex(index ? static_cast<int>(*index) : -1);
}

AboutWidget::AboutWidget(const sys::BundleInfo& bundle, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    AboutContent content = aboutContent(bundle);
    setObjectName(qs(ABOUT_WINDOW_IDENTIFIER));
    setWindowTitle(qs(content.title));

    auto* outer = new QVBoxLayout(this);  // the style's standard margins are the inset
    // SetFixedSize makes the window take exactly its layout's size hint, so the About window
    // cannot be resized.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* stackWidget = new QWidget(this);
    stackWidget->setObjectName("aboutContent");
    stackWidget->setFixedWidth(ABOUT_CONTENT_WIDTH);
    outer->addWidget(stackWidget);
    auto* stack = new QVBoxLayout(stackWidget);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(ABOUT_STACK_SPACING);

    auto* icon = new QLabel;
    icon->setObjectName("aboutIcon");
    icon->setFixedSize(ABOUT_ICON_SIZE, ABOUT_ICON_SIZE);
    icon->setScaledContents(true);
    QPixmap image(qs(aboutIconPath()));
    // If the icon file cannot be loaded, the application's window icon is used. If that is also
    // empty, the label stays blank at its fixed size.
    if (image.isNull()) image = QApplication::windowIcon().pixmap(ABOUT_ICON_SIZE, ABOUT_ICON_SIZE);
    if (!image.isNull()) icon->setPixmap(image);
    stack->addWidget(icon, 0, Qt::AlignHCenter);

    auto* name = new QLabel(qs(content.name));
    name->setObjectName("aboutName");
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    name->setAlignment(Qt::AlignHCenter);
    QFont headline = name->font();
    headline.setBold(true);
    // The name is bold at 1.15 times the base point size; for example, 13 pt becomes about 15 pt.
    // The version line below uses 0.9 times the base size in the placeholder colour.
    headline.setPointSizeF(headline.pointSizeF() * 1.15);
    name->setFont(headline);
    stack->addWidget(name);

    auto* version = new QLabel(qs(content.versionLine));
    version->setObjectName("aboutVersion");
    version->setTextFormat(Qt::PlainText);
    version->setAlignment(Qt::AlignHCenter);
    QFont sub = version->font();
    sub.setPointSizeF(sub.pointSizeF() * 0.9);
    version->setFont(sub);
    QPalette secondary = version->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    version->setPalette(secondary);
    stack->addWidget(version);

    auto* credits = new QVBoxLayout;
    credits->setSpacing(ABOUT_CREDITS_SPACING);
    int row = 0;
    for (const CreditRow& credit : content.credits) {
        auto* label = new QLabel;
        // Object names are numbered in credit order: aboutCredit0, aboutCredit1, and so on.
        label->setObjectName(QString("aboutCredit%1").arg(row++));
        label->setTextFormat(Qt::MarkdownText);
        label->setText(qs(credit.markdown));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter);
        // Markdown links open in the system browser instead of being handled by the label.
        label->setOpenExternalLinks(true);
        label->setTextInteractionFlags(Qt::TextBrowserInteraction);
        credits->addWidget(label);
        // The extra gap is added only for a positive spaceBelow; zero or less leaves the standard
        // spacing.
        if (credit.spaceBelow > 0) credits->addSpacing(credit.spaceBelow);
    }
    stack->addLayout(credits);
}

}  // namespace app
