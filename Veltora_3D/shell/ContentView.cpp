/*
 * Formats the local time for the clock overlay and keeps the overlay on the scene's view in step
 * with the ClockStyleManager. ClockDateFormatter::string walks a date pattern, expanding each
 * letter run through appendField. ContentView forwards to a shared State, which runs a one-second
 * timer while the view is on screen and the clock enabled, formats the time on each tick and
 * pushes the overlay to the view. Style changes fold into at most one queued redraw, and queued or
 * timed blocks reach the State only weakly.
 */
#include "Veltora_3D/shell/ContentView.h"

#include <array>
#include <utility>

#include "Veltora_3D/renderer/BundleResources.h"
#include "platform/rx/Cancellable.h"
#include "platform/system/System.h"

namespace app {

// --- date formatter ---

namespace {

constexpr std::array<const char*, 12> MONTHS{"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> WEEKDAYS{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};

// The sign goes before the zero padding: (7, 2) gives "07" and (-5, 3) gives "-005".
void appendNumber(std::string& out, long value, std::size_t minDigits) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) out += '-';
    if (digits.size() < minDigits) out.append(minDigits - digits.size(), '0');
    out += digits;
}

bool isPatternLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void appendField(std::string& out, char letter, std::size_t count, const sys::LocalTime& t) {
    switch (letter) {
    // 12-hour clock from 1 to 12: hour 0 shows as 12 and hour 13 as 1; 'K' below runs 0 to 11 and
    // 'k' 1 to 24.
    case 'h': appendNumber(out, t.hour % 12 == 0 ? 12 : t.hour % 12, count); break;
    case 'H': appendNumber(out, t.hour, count); break;
    case 'K': appendNumber(out, t.hour % 12, count); break;
    case 'k': appendNumber(out, t.hour == 0 ? 24 : t.hour, count); break;
    case 'm': appendNumber(out, t.minute, count); break;
    case 's': appendNumber(out, t.second, count); break;
    case 'S': {
        // Nanoseconds padded to nine digits, then cut or zero-extended to the run length:
        // 5,000,000 ns with "SSS" gives "005".
        std::string fraction;
        appendNumber(fraction, t.nanosecond, 9);
        if (count > 9) fraction.append(count - 9, '0');
        out += fraction.substr(0, count);
        break;
    }
    case 'a': out += t.hour < 12 ? "AM" : "PM"; break;
    case 'y':
        // Only "yy" shortens, 2024 giving "24"; any other run prints the whole year padded to its
        // length.
        if (count == 2) {
            appendNumber(out, t.year % 100, 2);
        } else {
            appendNumber(out, t.year, count);
        }
        break;
    case 'M':
        // A month or weekday out of range prints nothing; four letters or more give the full name,
        // three give its first three letters, fewer give the month's number, while 'E' gives three
        // letters for any run under four.
        if (t.month < 1 || t.month > 12) break;
        if (count >= 4) {
            out += MONTHS[static_cast<std::size_t>(t.month - 1)];
        } else if (count == 3) {
            out += std::string(MONTHS[static_cast<std::size_t>(t.month - 1)]).substr(0, 3);
        } else {
            appendNumber(out, t.month, count);
        }
        break;
    case 'd': appendNumber(out, t.day, count); break;
    case 'E':
        if (t.weekday < 1 || t.weekday > 7) break;
        if (count >= 4) {
            out += WEEKDAYS[static_cast<std::size_t>(t.weekday - 1)];
        } else {
            out += std::string(WEEKDAYS[static_cast<std::size_t>(t.weekday - 1)]).substr(0, 3);
        }
        break;
    default: break;
    }
}

}  // namespace

std::string ClockDateFormatter::string(const sys::LocalTime& time) const {
    std::string out;
    const std::string& p = dateFormat;
    std::size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        if (c == '\'') {
            if (i + 1 < p.size() && p[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            // Quoted text up to the closing quote ('' inside is one quote); an unclosed quote runs to the end.
            ++i;
            while (i < p.size()) {
                if (p[i] == '\'') {
                    if (i + 1 < p.size() && p[i + 1] == '\'') {
                        out += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += p[i++];
            }
            continue;
        }
        // Anything but an ASCII letter, such as ':' or a space, is copied as it is.
        if (!isPatternLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        std::size_t count = 1;
        while (i + count < p.size() && p[i + count] == c) ++count;
        appendField(out, c, count, time);
        i += count;
    }
    return out;
}

// --- content ---

// The view state the copies share. Nothing queued or timed holds a copy of the content: a task
// still pending when the application ends must not keep the scene's view, and with it GPU
// objects, alive past the window their context draws on.
struct ContentView::State : std::enable_shared_from_this<ContentView::State> {
    std::string currentTime;
    std::shared_ptr<ClockStyleManager> manager;
    std::shared_ptr<mtk::MTKView> view;
    // onScreen follows onAppear and onDisappear; textShown records whether the clock timer was
    // started, so redraw acts only on a change; redrawQueued keeps at most one queued redraw.
    bool onScreen = false;
    bool textShown = false;
    bool redrawQueued = false;
    std::shared_ptr<sys::Timer> timer;
    std::optional<rx::Cancellable> styleSubscription;

    void stopTimer() {
        if (timer) timer->invalidate();
        timer.reset();
    }
    ~State() { stopTimer(); }

    std::optional<mtk::TextOverlay> clock() const;
    void redraw();
    void startClockTimer();
    void updateTime(ClockDateFormatter& formatter);
    void showClock() {
        // Only a HostedView takes the overlay; with another view nothing happens, and a disabled
        // clock passes no overlay, clearing it.
        if (auto* host = dynamic_cast<mtk::HostedView*>(view.get())) host->setTextOverlay(clock());
    }
};

ContentView::ContentView(std::shared_ptr<ClockStyleManager> manager, MetalView<VeltoraRenderer> view)
    : clockStyleManager(std::move(manager)), metalView(std::move(view)), state_(std::make_shared<State>()) {
    state_->manager = clockStyleManager;
    state_->view = metalView.metalView;
    std::weak_ptr<State> weak = state_;
    // The announcement comes before the store: draw on the next turn, with the new values.
    state_->styleSubscription = clockStyleManager->objectWillChange.publisher().sink([weak](const rx::Void&) {
        std::shared_ptr<State> s = weak.lock();
        // setSize announces twice, for size and selectedFont, yet only the first queues a redraw;
        // the second finds redrawQueued set.
        if (!s || s->redrawQueued) return;
        s->redrawQueued = true;
        sys::mainQueue().async([weak] {
            std::shared_ptr<State> s = weak.lock();
            if (!s) return;
            // Cleared before redrawing so a change announced during the redraw queues another.
            s->redrawQueued = false;
            s->redraw();
        });
    });
}

const std::string& ContentView::currentTime() const { return state_->currentTime; }

std::optional<mtk::TextOverlay> ContentView::clock() const { return state_->clock(); }

std::optional<mtk::TextOverlay> ContentView::State::clock() const {
    if (!manager->enabled.get()) return std::nullopt;
    const ClockFont font = manager->selectedFont.get();
    mtk::TextOverlay t;
    t.text = currentTime;
    t.systemFont = font.system;
    t.fontFamily = font.name;
    t.weight = font.weight;
    t.pointSize = font.size;
    if (!font.system) {
        // Only a custom family with a bundled face gets fontFile; otherwise it stays unset and the
        // family name alone goes to the view.
        if (std::optional<std::string> file = clockFontFile(font.name)) {
            if (auto path = BundleResources::find(*file, "", "")) t.fontFile = path->string();
        }
    }
    t.color = CLOCK_GRAY;
    t.opacity = manager->opacity.get();
    t.shadowColor = mtk::OverlayColor{0.0, 0.0, 0.0, 1.0};
    t.shadowRadius = CLOCK_SHADOW_RADIUS;
    t.shadowOffsetX = 0.0;
    t.shadowOffsetY = 0.0;
    t.bandTop = 0.0;
    t.bandHeightFraction = CLOCK_BAND_HEIGHT_FRACTION;
    return t;
}

void ContentView::onAppear() {
    metalView.onAppear();
    state_->onScreen = true;
    redraw();
}

void ContentView::onDisappear() {
    state_->onScreen = false;
    redraw();
}

void ContentView::redraw() { state_->redraw(); }

void ContentView::State::redraw() {
    // The clock shows only while on screen and enabled; the timer starts or stops only when that
    // changes, so repeated redraws never restart it.
    const bool shown = onScreen && manager->enabled.get();
    if (shown && !textShown) {
        textShown = true;
        startClockTimer();
    } else if (!shown && textShown) {
        textShown = false;
        stopTimer();
    }
    // Pushed on every redraw, so a style change shows even when the shown state stays the same.
    showClock();
}

void ContentView::startClockTimer() { state_->startClockTimer(); }

void ContentView::State::startClockTimer() {
    // Each timer gets its own formatter, reused by every tick; stopping first keeps at most one
    // timer.
    auto formatter = std::make_shared<ClockDateFormatter>();
    std::weak_ptr<State> weak = weak_from_this();
    stopTimer();
    timer = sys::mainQueue().scheduledTimer(1.0, true, [weak, formatter](sys::Timer&) {
        if (std::shared_ptr<State> s = weak.lock()) s->updateTime(*formatter);
    });
}

void ContentView::updateTime(ClockDateFormatter& formatter) { state_->updateTime(formatter); }

void ContentView::State::updateTime(ClockDateFormatter& formatter) {
    // The format is read on each tick, so a new timeFormat shows on the next tick; currentTime is
    // written only here.
    formatter.dateFormat = manager->timeFormat.get();
    currentTime = formatter.string(sys::localClock().now());
    showClock();
}

bool ContentView::isClockTimerRunning() const { return state_->timer && state_->timer->isValid(); }

// --- hosting view ---

std::shared_ptr<ContentViewHost> ContentViewHost::make(ContentView rootView) {
    auto host = std::make_shared<ContentViewHost>(Token{}, std::move(rootView));
    if (auto* hosted = dynamic_cast<mtk::HostedView*>(host->rootView_.metalView.metalView.get())) {
        std::weak_ptr<ContentViewHost> weak = host;
        // The handler holds the host weakly, so the view it belongs to does not keep its host
        // alive.
        hosted->setAppearHandler([weak] {
            if (auto h = weak.lock()) h->appear();
        });
    }
    return host;
}

void* ContentViewHost::nativeWidget() {
    auto* hosted = dynamic_cast<mtk::HostedView*>(rootView_.metalView.metalView.get());
    return hosted ? hosted->nativeWidget() : nullptr;
}

}  // namespace app
