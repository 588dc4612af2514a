/*
 * Converts display UUIDs to and from text, and answers the screen queries by forwarding to
 * whichever backend is installed when they are called.
 */
#include "platform/appkit/Screen.h"

#include "platform/appkit/Backend.h"

namespace appkit {

namespace {
// Returns -1 for any character that is not a hex digit, so the caller can reject it.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// These are the indices of the four dashes in the 36-character 8-4-4-4-12 form.
bool isDashPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }
}  // namespace

std::string Uuid::toString() const {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A dash goes before bytes 4, 6, 8 and 10, which gives groups of 4, 2, 2, 2 and 6 bytes,
        // that is 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::optional<Uuid> Uuid::fromString(const std::string& text) {
    if (text.size() != 36) return std::nullopt;
    Uuid uuid;
    std::size_t byte = 0;
    // With the length fixed at 36 and every dash in place, each pair stays inside the string, and
    // exactly 16 bytes are filled.
    for (std::size_t i = 0; i < text.size();) {
        if (isDashPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int high = hexDigit(text[i]);
        int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0 || isDashPosition(i + 1)) return std::nullopt;
        uuid.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return uuid;
}

std::vector<std::shared_ptr<const Screen>> Screen::screens() { return backend().screens(); }
std::shared_ptr<const Screen> Screen::mainScreen() { return backend().mainScreen(); }
bool Screen::screensHaveSeparateSpaces() { return backend().screensHaveSeparateSpaces(); }

std::optional<Uuid> displayUUID(std::uint32_t displayNumber) {
    for (const auto& screen : Screen::screens()) {
        // The first screen with that number answers. If that screen has no UUID, the result is
        // empty, the same as when no screen has that number.
        if (screen->displayNumber() == displayNumber) return screen->uuid();
    }
    return std::nullopt;
}

std::uint32_t mainDisplayID() {
    auto main = Screen::mainScreen();
    return main ? main->displayNumber() : 0;
}

}  // namespace appkit
