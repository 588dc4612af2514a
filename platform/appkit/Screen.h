// Screens as the shell sees them: an ordered list whose first element carries the menu bar, an
// optional main screen, and the display UUIDs that identify monitors across reconnections.
// A Screen is a snapshot owned by the backend: the same object is handed out until the
// configuration changes, so "the first screen" can be compared by identity.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Geometry.h"

namespace appkit {

// A display's UUID, 16 bytes; printed as upper-case 8-4-4-4-12 hex.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};
    bool operator==(const Uuid&) const = default;
    std::string toString() const;
    // Accepts upper or lower case with the four dashes; none for anything else.
    static std::optional<Uuid> fromString(const std::string& text);
};

struct ScreenDescription {
    std::uint32_t displayNumber = 0;
    std::string localizedName;
    Rect frame;
    Rect visibleFrame;
    std::optional<Rect> auxiliaryTopRightArea;
    std::optional<Uuid> uuid;  // none: the system gives this display no UUID
};

class Screen {
public:
    explicit Screen(ScreenDescription description) : d_(std::move(description)) {}

    std::uint32_t displayNumber() const { return d_.displayNumber; }
    const std::string& localizedName() const { return d_.localizedName; }
    Rect frame() const { return d_.frame; }
    Rect visibleFrame() const { return d_.visibleFrame; }
    const std::optional<Rect>& auxiliaryTopRightArea() const { return d_.auxiliaryTopRightArea; }
    const std::optional<Uuid>& uuid() const { return d_.uuid; }
    const ScreenDescription& description() const { return d_; }

    // The current backend's screens, in order (the first carries the menu bar).
    static std::vector<std::shared_ptr<const Screen>> screens();
    static std::shared_ptr<const Screen> mainScreen();
    static bool screensHaveSeparateSpaces();

private:
    ScreenDescription d_;
};

// CoreGraphics-style display queries, answered from the current screens.
std::optional<Uuid> displayUUID(std::uint32_t displayNumber);
// The main screen's display number, 0 without screens.
std::uint32_t mainDisplayID();

}  // namespace appkit
