// The thinnest stand-ins of the desktop frameworks that the leftover utilities are written
// against: errors, identifiers, the bundle, an object cache, views, windows, events, a plain-text
// editor, a web view with its navigation delegate and the Apple-event manager. Nothing in the
// application reaches these types, so they are plain in-memory objects with no platform behind
// them; each carries only what the utilities read or write.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Veltora_3D/leftover/URL.h"

namespace app::standin {

// ---- Foundation ----

inline constexpr std::string_view LOCALIZED_DESCRIPTION_KEY = "NSLocalizedDescription";
inline constexpr std::string_view LOCALIZED_RECOVERY_SUGGESTION_KEY = "NSLocalizedRecoverySuggestion";
inline constexpr std::string_view URL_ERROR_DOMAIN = "NSURLErrorDomain";
inline constexpr int URL_ERROR_CANCELLED = -999;
inline constexpr std::string_view COCOA_ERROR_DOMAIN = "NSCocoaErrorDomain";
inline constexpr int USER_CANCELLED_ERROR = 3072;

// A domain-and-code error with text entries; thrown as a value, like the engine's errors.
struct Error {
    std::string domain;
    int code = 0;
    std::map<std::string, std::string, std::less<>> userInfo;

    std::string localizedDescription() const;
    std::optional<std::string> localizedRecoverySuggestion() const;
};

// What a cancelled task throws.
struct CancellationError {};

// A random (version 4) identifier.
struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    static UUID random();
    std::string string() const;
    auto operator<=>(const UUID&) const = default;
};

// The values of the main bundle's information list that the utilities read.
struct Bundle {
    std::optional<std::string> bundleIdentifier;

    static Bundle& main();
};

// A typed settings key: its name and the value read while nothing is stored.
template <typename T>
struct DefaultsKey {
    std::string name;
    T defaultValue{};
};

// A named queue; the utilities that keep one never run work on it.
struct DispatchQueue {
    std::string label;
};

// An object that answers hash and equality itself; by default both are its identity.
class Object {
public:
    virtual ~Object() = default;
    virtual std::size_t hash() const { return std::hash<const void*>{}(this); }
    virtual bool isEqual(const Object& other) const { return this == &other; }
};

// A thread-safe object cache: keys compare through their own hash and isEqual.
template <typename Key, typename Value>
class ObjectCache {
public:
    void setObject(std::shared_ptr<Value> value, std::shared_ptr<const Key> key) {
        std::lock_guard lock(mutex_);
        auto& bucket = buckets_[key->hash()];
        for (auto& entry : bucket) {
            if (entry.first->isEqual(*key)) {
                entry.second = std::move(value);
                return;
            }
        }
        bucket.emplace_back(std::move(key), std::move(value));
    }
    std::shared_ptr<Value> object(const Key& key) const {
        std::lock_guard lock(mutex_);
        auto found = buckets_.find(key.hash());
        if (found == buckets_.end()) return nullptr;
        for (const auto& entry : found->second) {
            if (entry.first->isEqual(key)) return entry.second;
        }
        return nullptr;
    }
    void removeAllObjects() {
        std::lock_guard lock(mutex_);
        buckets_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::size_t, std::vector<std::pair<std::shared_ptr<const Key>, std::shared_ptr<Value>>>>
        buckets_;
};

// ---- views, windows, events ----

struct Point {
    double x = 0, y = 0;
};
struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};
struct Rect {
    Point origin;
    Size size;
    bool contains(Point p) const {
        return p.x >= origin.x && p.y >= origin.y && p.x < origin.x + size.width && p.y < origin.y + size.height;
    }
};

struct Image {
    Size size;
};

struct Font {
    std::string name;
    double pointSize = 13;
    bool operator==(const Font&) const = default;
};

struct Color {
    std::string name;
    bool operator==(const Color&) const = default;
};
inline const Color CONTROL_TEXT_COLOR{"controlTextColor"};

struct Event {
    int clickCount = 1;
};

// The application object: only the event being handled.
struct Application {
    std::optional<Event> currentEvent;

    static Application& shared();
};

// An archive a view is restored from; it carries nothing the utilities read.
struct Coder {};

class View;

class Window {
public:
    // Makes `responder` the first responder; always accepted here.
    bool makeFirstResponder(View* responder) {
        firstResponder_ = responder;
        return true;
    }
    View* firstResponder() const { return firstResponder_; }

private:
    View* firstResponder_ = nullptr;
};

class View {
public:
    explicit View(Rect frame = {}) : frame_(frame) {}
    explicit View(const Coder&) {}
    virtual ~View() = default;

    Rect frame() const { return frame_; }
    Window* window() const { return window_; }
    // Places the view in `window` (or takes it out with none) and tells it so.
    void moveToWindow(Window* window) {
        window_ = window;
        viewDidMoveToWindow();
    }
    void setNextResponder(View* next) { nextResponder_ = next; }

    virtual void viewDidMoveToWindow() {}
    virtual View* hitTest(Point point) { return frame_.contains(point) ? this : nullptr; }
    virtual bool acceptsFirstMouse(const Event*) { return false; }
    virtual bool mouseDownCanMoveWindow() const { return false; }
    // Unhandled clicks go up the responder chain.
    virtual void mouseDown(const Event& event) {
        if (nextResponder_) nextResponder_->mouseDown(event);
    }

private:
    Rect frame_;
    Window* window_ = nullptr;
    View* nextResponder_ = nullptr;
};

class TextField : public View {
public:
    using View::View;
};

// A hosting view of declarative content.
template <typename Content>
class HostingView : public View {
public:
    explicit HostingView(Content rootView) : rootView(std::move(rootView)) {}
    explicit HostingView(const Coder& coder) : View(coder), rootView() {}

    Content rootView;
};

// The edges of a view, as a set.
enum EdgeSet : unsigned {
    EDGE_TOP = 1,
    EDGE_LEADING = 2,
    EDGE_BOTTOM = 4,
    EDGE_TRAILING = 8,
    EDGE_ALL = EDGE_TOP | EDGE_LEADING | EDGE_BOTTOM | EDGE_TRAILING,
};

// ---- the plain-text editor ----

struct Notification {
    std::string name;
    const View* object = nullptr;  // the sender
};
inline constexpr std::string_view TEXT_DID_CHANGE_NOTIFICATION = "NSTextDidChangeNotification";

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual void textDidChange(const Notification& notification) = 0;
};

struct TextContainer {
    int maximumNumberOfLines = 0;  // 0: no limit
};

class TextView : public View {
public:
    using View::View;

    const std::string& string() const { return string_; }
    // Replacing the text puts the insertion point at its end, as the editor does.
    void setString(std::string text) {
        string_ = std::move(text);
        selectedLocation = string_.size();
    }
    // The user types: the text changes and the delegate hears of it.
    void insertText(std::string_view text) {
        string_.insert(std::min(selectedLocation, string_.size()), text);
        selectedLocation += text.size();
        if (delegate) delegate->textDidChange({std::string(TEXT_DID_CHANGE_NOTIFICATION), this});
    }

    TextViewDelegate* delegate = nullptr;
    std::size_t selectedLocation = 0;
    bool drawsBackground = true;
    bool isEditable = false;
    bool isSelectable = false;
    bool allowsUndo = false;
    Size textContainerInset;
    std::optional<Color> textColor;
    std::optional<Font> font;
    TextContainer textContainer;
    bool isAutomaticQuoteSubstitutionEnabled = false;
    bool isAutomaticDashSubstitutionEnabled = false;
    bool isAutomaticTextReplacementEnabled = false;
    bool isAutomaticSpellingCorrectionEnabled = false;

private:
    std::string string_;
};

enum class BorderType { noBorder, lineBorder, bezelBorder, grooveBorder };

class ScrollView : public View {
public:
    using View::View;

    // A scroll view whose document view is a plain-text editor.
    static std::shared_ptr<ScrollView> scrollablePlainDocumentContentTextView() {
        auto scrollView = std::make_shared<ScrollView>();
        scrollView->documentView = std::make_shared<TextView>();
        return scrollView;
    }

    BorderType borderType = BorderType::noBorder;
    std::shared_ptr<View> documentView;
};

// A two-way binding to a value held elsewhere.
template <typename T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;
};

// What the declarative environment offers an embedded view.
struct Environment {
    std::optional<int> lineLimit;
};

// ---- the web view ----

enum class NavigationResponsePolicy { cancel, allow };

struct NavigationResponse {
    bool isForMainFrame = false;
    std::optional<URL> url;
};

struct Navigation {};

class WebView;

class NavigationDelegate {
public:
    virtual ~NavigationDelegate() = default;
    virtual void decidePolicyFor(WebView& webView, const NavigationResponse& response,
                                 std::function<void(NavigationResponsePolicy)> decisionHandler) = 0;
    virtual void didFinish(WebView& webView, const Navigation& navigation) = 0;
    virtual void didFail(WebView& webView, const Navigation& navigation, const Error& error) = 0;
    virtual void didFailProvisionalNavigation(WebView& webView, const Navigation& navigation, const Error& error) = 0;
};

class WebView {
public:
    NavigationDelegate* navigationDelegate = nullptr;
};

// ---- Apple events ----

using FourCharCode = std::uint32_t;
constexpr FourCharCode fourCharCode(const char (&code)[5]) {
    return (FourCharCode(static_cast<unsigned char>(code[0])) << 24) |
           (FourCharCode(static_cast<unsigned char>(code[1])) << 16) |
           (FourCharCode(static_cast<unsigned char>(code[2])) << 8) | FourCharCode(static_cast<unsigned char>(code[3]));
}
inline constexpr FourCharCode KEY_DIRECT_OBJECT = fourCharCode("----");

// An event with its parameters, each read as text.
struct AppleEventDescriptor {
    FourCharCode eventClass = 0;
    FourCharCode eventID = 0;
    std::map<FourCharCode, std::string> parameters;

    std::optional<std::string> stringParameter(FourCharCode keyword) const {
        auto found = parameters.find(keyword);
        if (found == parameters.end()) return std::nullopt;
        return found->second;
    }
};

class AppleEventHandler {
public:
    virtual ~AppleEventHandler() = default;
    virtual void handleEvent(const AppleEventDescriptor& event, AppleEventDescriptor& replyEvent) = 0;
};

// The process's table of event handlers, one per event class and ID.
class AppleEventManager {
public:
    static AppleEventManager& shared();

    void setEventHandler(AppleEventHandler* handler, FourCharCode eventClass, FourCharCode eventID);
    void removeEventHandler(FourCharCode eventClass, FourCharCode eventID);
    AppleEventHandler* handler(FourCharCode eventClass, FourCharCode eventID) const;
    // Hands the event to its handler; false when there is none.
    bool dispatch(const AppleEventDescriptor& event);

private:
    mutable std::mutex mutex_;
    std::map<std::pair<FourCharCode, FourCharCode>, AppleEventHandler*> handlers_;
};

}  // namespace app::standin
