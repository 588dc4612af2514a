#include "Veltora_3D/leftover/StandIns.h"

#include <random>

namespace app::standin {

std::string Error::localizedDescription() const {
    auto found = userInfo.find(LOCALIZED_DESCRIPTION_KEY);
    if (found != userInfo.end()) return found->second;
    // Without a description entry the text is built from domain and code: domain "X", code 1 gives
    // "The operation couldn’t be completed. (X error 1.)".
    return "The operation couldn\u2019t be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

std::optional<std::string> Error::localizedRecoverySuggestion() const {
    auto found = userInfo.find(LOCALIZED_RECOVERY_SUGGESTION_KEY);
    // Only a missing entry yields none; a stored empty text is returned as it is.
    if (found == userInfo.end()) return std::nullopt;
    return found->second;
}

UUID UUID::random() {
    static std::mutex mutex;
    // Seeded once from two 32-bit draws combined into 64 bits; the generator is shared, hence the
    // mutex around its use.
    static std::mt19937_64 generator{[] {
        std::random_device device;
        return (std::uint64_t(device()) << 32) ^ device();
    }()};
    UUID id;
    {
        std::lock_guard lock(mutex);
        // Two 64-bit words fill the 16 bytes, each written lowest byte first.
        for (std::size_t i = 0; i < id.bytes.size(); i += 8) {
            std::uint64_t word = generator();
            for (std::size_t j = 0; j < 8; ++j) id.bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
    }
    // Only the high nibble of byte 6 and the top two bits of byte 8 are overwritten, leaving 122
    // random bits.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return id;
}

std::string UUID::string() const {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 uppercase hex digits, 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(HEX[bytes[i] >> 4]);
        out.push_back(HEX[bytes[i] & 15]);
    }
    return out;
}

Bundle& Bundle::main() {
    static Bundle bundle;
    return bundle;
}

Application& Application::shared() {
    static Application application;
    return application;
}

AppleEventManager& AppleEventManager::shared() {
    static AppleEventManager manager;
    return manager;
}

void AppleEventManager::setEventHandler(AppleEventHandler* handler, FourCharCode eventClass, FourCharCode eventID) {
    std::lock_guard lock(mutex_);
    // A second handler for the same pair replaces the first.
    handlers_[{eventClass, eventID}] = handler;
}

void AppleEventManager::removeEventHandler(FourCharCode eventClass, FourCharCode eventID) {
    std::lock_guard lock(mutex_);
    // Removing a pair that has no handler does nothing.
    handlers_.erase({eventClass, eventID});
}

AppleEventHandler* AppleEventManager::handler(FourCharCode eventClass, FourCharCode eventID) const {
    std::lock_guard lock(mutex_);
    auto found = handlers_.find({eventClass, eventID});
    return found == handlers_.end() ? nullptr : found->second;
}

bool AppleEventManager::dispatch(const AppleEventDescriptor& event) {
    // Called without the lock held, so that a handler may install or remove handlers.
    AppleEventHandler* target = handler(event.eventClass, event.eventID);
    if (!target) return false;
    // The reply is local and dropped after the handler returns; the caller learns only whether a
    // handler was found.
    AppleEventDescriptor reply;
    target->handleEvent(event, reply);
    return true;
}

}  // namespace app::standin
