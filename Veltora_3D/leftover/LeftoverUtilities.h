// A small toolkit of general-purpose utilities that nothing in the application creates or calls:
// closure actions, click-through and autofocus views, a folder-picker guard, object association
// and caching shapes, a double-click host, decodable defaults and address helpers. They are
// written against the stand-ins of StandIns.h. The folder-picker guard accepts only the exact
// folder it was given, compared as a plain file path: dot segments, empty segments or a NUL never
// match, so no spelling of the address can grant access to another folder.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Veltora_3D/leftover/StandIns.h"
#include "Veltora_3D/leftover/URL.h"

namespace app {

// Lets a closure serve as the action of a control, menu item, toolbar item or gesture recogniser.
struct ControlActionClosureProtocol {
    class ActionTrampoline {
    public:
        explicit ActionTrampoline(std::function<void(const standin::Event&)> action,
                                  const standin::Application& application = standin::Application::shared())
            : action(std::move(action)), application_(&application) {}

        // Calls `action` with the event being handled; with none there is nothing to pass, so
        // nothing is called.
        void handleAction() const {
            if (action && application_->currentEvent) action(*application_->currentEvent);
        }

        std::function<void(const standin::Event&)> action;

    private:
        const standin::Application* application_;
    };
};

// A view that every click passes through.
class NonInteractiveView : public standin::View {
public:
    using View::View;

    View* hitTest(standin::Point) override { return nullptr; }
    bool acceptsFirstMouse(const standin::Event*) override { return false; }
    bool mouseDownCanMoveWindow() const override { return true; }
};

// An error of this application: domain = bundle identifier (+ " - " + suffix), code 1, the given
// entries plus the description and, when given, the recovery suggestion (these two win over a
// given entry of the same key).
standin::Error makeAppError(std::string_view description, std::optional<std::string> recoverySuggestion = {},
                            std::map<std::string, std::string, std::less<>> userInfo = {},
                            std::optional<std::string> domainSuffix = {});

namespace SecurityScopedBookmarkManager {

using Bookmarks = std::map<std::string, std::vector<std::uint8_t>>;

struct BookmarksUserDefaults {
    standin::DefaultsKey<Bookmarks> userDefaultsKey;
};

// Keeps an open panel on the one folder it is asked to grant.
class NSOpenSavePanelDelegateHandler {
public:
    explicit NSOpenSavePanelDelegateHandler(standin::URL currentURL) : currentURL(std::move(currentURL)) {}

    bool shouldEnableURL(const standin::URL& url) const;
    // Throws the "Incorrect directory." error for any other folder.
    void validateURL(const standin::URL& url) const;

    standin::URL currentURL;
};

}  // namespace SecurityScopedBookmarkManager

// A text field that takes the keyboard focus whenever it is placed in a window.
class AutofocusedTextField : public standin::TextField {
public:
    using TextField::TextField;

    void viewDidMoveToWindow() override {
        if (standin::Window* target = window()) target->makeFirstResponder(this);
    }
};

enum class AssociationPolicy { assign, retainNonatomic, copyNonatomic, retain, copy };

// A value attached to objects: its default and how it is held.
template <typename Value>
struct ObjectAssociation {
    Value defaultValue;
    AssociationPolicy policy = AssociationPolicy::retainNonatomic;
};

template <typename T>
concept Hashable = std::equality_comparable<T> && requires(const T& value) {
    { std::hash<T>{}(value) } -> std::convertible_to<std::size_t>;
};

template <Hashable Key, typename Value>
class Cache {
public:
    class WrappedKey : public standin::Object {
    public:
        explicit WrappedKey(Key key) : key(std::move(key)) {}

        std::size_t hash() const override { return std::hash<Key>{}(key); }
        bool isEqual(const standin::Object& other) const override {
            const auto* wrapped = dynamic_cast<const WrappedKey*>(&other);
            return wrapped != nullptr && wrapped->key == key;
        }

        const Key key;
    };

    class WrappedValue {
    public:
        explicit WrappedValue(Value value) : value(std::move(value)) {}

        const Value value;
    };

    standin::ObjectCache<WrappedKey, WrappedValue> cache;
};

// Key types of SimpleImageCache: text and URL.
template <typename T>
inline constexpr bool isSimpleImageCacheKeyable = false;
template <>
inline constexpr bool isSimpleImageCacheKeyable<std::string> = true;
template <>
inline constexpr bool isSimpleImageCacheKeyable<standin::URL> = true;

template <typename T>
concept SimpleImageCacheKeyable = isSimpleImageCacheKeyable<T> && Hashable<T>;

template <SimpleImageCacheKeyable Key>
class SimpleImageCache {
public:
    explicit SimpleImageCache(std::optional<standin::URL> cacheDirectory = {})
        : cacheDirectory(std::move(cacheDirectory)) {}

    std::mutex lock;
    standin::DispatchQueue diskQueue{"SimpleImageCache.disk"};
    Cache<Key, standin::Image> cache;
    std::optional<standin::URL> cacheDirectory;
};

template <typename Content>
struct OnDoubleClickRepresentable {
    class HostingView : public standin::HostingView<Content> {
    public:
        HostingView(Content rootView, std::function<void()> action)
            : standin::HostingView<Content>(std::move(rootView)), action(std::move(action)) {}
        explicit HostingView(const standin::Coder& coder) : standin::HostingView<Content>(coder) {}

        void mouseDown(const standin::Event& event) override {
            if (event.clickCount == 2 && action) action();
            standin::HostingView<Content>::mouseDown(event);
        }

        std::function<void()> action;
    };

    std::function<void()> action;
    Content content;
};

namespace presentErrorAsSheet {

class DelegateHandler {
public:
    void didPresentHandler() const {
        if (didPresent) didPresent();
    }

    std::function<void()> didPresent;
};

}  // namespace presentErrorAsSheet

namespace DecodableDefault {

// A value type and its default value.
template <typename S>
concept DecodableDefaultSource = requires {
    typename S::Value;
    { S::defaultValue() } -> std::convertible_to<typename S::Value>;
};

// A value that starts as its source's default. Decoding reads one value through the decoder's
// decodeSingleValue<Value>() and lets its failure through; encoding writes one value.
template <DecodableDefaultSource Source>
struct Wrapper {
    using Value = typename Source::Value;

    Wrapper() = default;
    explicit Wrapper(Value value) : wrappedValue(std::move(value)) {}

    template <typename Decoder>
    static Wrapper decode(Decoder& decoder) {
        return Wrapper(decoder.template decodeSingleValue<Value>());
    }
    template <typename Encoder>
    void encode(Encoder& encoder) const {
        encoder.encodeSingleValue(wrappedValue);
    }

    bool operator==(const Wrapper& other) const
        requires std::equality_comparable<Value>
    {
        return wrappedValue == other.wrappedValue;
    }
    auto id() const
        requires requires(const Value& value) { value.id(); }
    {
        return wrappedValue.id();
    }

    Value wrappedValue = Source::defaultValue();
};

}  // namespace DecodableDefault

// A URL from a text fixed in the program; a text that is no URL stops the process.
standin::URL urlFromConstant(std::string_view text, std::source_location where = std::source_location::current());

namespace literals {
standin::URL operator""_url(const char* text, std::size_t length);
}

// The current user's home folder as a directory URL, from the password database, looked up once.
// Without a usable entry: $HOME when it is an absolute path, else "/".
const standin::URL& homeDirectory();

// The URL's path with the home folder at its start written "~" ("/home/me/a" -> "~/a"). Only a
// whole leading folder is replaced ("/home/meg" stays), and a home of "/" abbreviates nothing.
std::string tildePath(const standin::URL& url);
std::string tildePath(const standin::URL& url, std::string_view homePath);

// A colour painted behind content, reaching under the safe areas of the given edges.
template <typename Content>
struct BackgroundColorView {
    Content content;
    standin::Color color;
    unsigned ignoresSafeAreaEdges = standin::EDGE_ALL;
};

template <typename Content>
BackgroundColorView<Content> backgroundColor(Content content, standin::Color color) {
    return {std::move(content), std::move(color), standin::EDGE_ALL};
}

// A task cancellation, a cancelled URL load or a user-cancelled Cocoa error.
bool isCancellation(const std::exception_ptr& error);

}  // namespace app

template <app::DecodableDefault::DecodableDefaultSource Source>
    requires app::Hashable<typename Source::Value>
struct std::hash<app::DecodableDefault::Wrapper<Source>> {
    std::size_t operator()(const app::DecodableDefault::Wrapper<Source>& wrapper) const {
        return std::hash<typename Source::Value>{}(wrapper.wrappedValue);
    }
};
