// The status-bar item with its button and menu. Every change is mirrored to the backend's peer
// (live: a tray icon whose native menu is rebuilt from the Menu each time it opens).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/Menu.h"

namespace appkit {

class StatusItem;

inline constexpr double NSSquareStatusItemLength = -2;

namespace StatusItemBehavior {
inline constexpr std::uint64_t removalAllowed = 2;
inline constexpr std::uint64_t terminationOnRemoval = 4;
}  // namespace StatusItemBehavior

// A named image of the application's bundle; `path` is the file the live backend loads (empty:
// the backend draws a plain stand-in), `disabledPath` its drawn disabled appearance (empty: the
// backend greys the image itself).
struct Image {
    std::string name;
    std::string path;
    std::string disabledPath;
    bool operator==(const Image&) const = default;
    // Looks for <resourceFolder>/<name>.png and .svg, and <name>-disabled beside it; an image
    // with no path when neither exists.
    static Image named(const std::string& name, const std::string& resourceFolder);
};

class StatusBarButton {
public:
    const Image& image() const { return image_; }
    void setImage(Image image);
    const std::string& accessibilityTitle() const { return accessibilityTitle_; }
    void setAccessibilityTitle(std::string title);
    bool appearsDisabled() const { return appearsDisabled_; }
    void setAppearsDisabled(bool disabled);

private:
    friend class StatusItem;
    explicit StatusBarButton(StatusItem& item) : item_(item) {}
    StatusItem& item_;
    Image image_;
    std::string accessibilityTitle_;
    bool appearsDisabled_ = false;
};

class StatusItemPeer {
public:
    virtual ~StatusItemPeer() = default;
    virtual void update(const StatusItem& item) = 0;
};

class StatusItem {
public:
    explicit StatusItem(double length);
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    double length() const { return length_; }
    bool isVisible() const { return visible_; }
    void setVisible(bool visible);
    std::uint64_t behavior() const { return behavior_; }
    void setBehavior(std::uint64_t behavior);
    const std::shared_ptr<Menu>& menu() const { return menu_; }
    void setMenu(std::shared_ptr<Menu> menu);
    // The item's button; nullptr when the backend gives it none.
    StatusBarButton* button() { return hasButton_ ? &button_ : nullptr; }
    const StatusBarButton* button() const { return hasButton_ ? &button_ : nullptr; }

    // The user dragged the item out of the bar: it disappears and, with termination on removal,
    // the application ends.
    void removedByUser();
    bool isRemoved() const { return removed_; }

    StatusItemPeer& peer() const { return *peer_; }

private:
    friend class StatusBarButton;
    void changed();

    double length_;
    bool visible_ = true;
    bool removed_ = false;
    std::uint64_t behavior_ = 0;
    std::shared_ptr<Menu> menu_;
    bool hasButton_ = true;
    StatusBarButton button_;
    std::unique_ptr<StatusItemPeer> peer_;
};

class StatusBar {
public:
    static StatusBar& systemStatusBar();
    // False on a desktop without a status bar: items are made but nobody sees them.
    bool isAvailable() const;
    std::shared_ptr<StatusItem> statusItemWithLength(double length);
};

}  // namespace appkit
