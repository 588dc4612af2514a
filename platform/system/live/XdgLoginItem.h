// The login item as an XDG autostart entry, $XDG_CONFIG_HOME/autostart/<id>.desktop (or
// ~/.config/autostart): registering writes it atomically (temp file + rename), unregistering
// removes it. An entry that is hidden or disabled counts as not registered, and so does one that
// cannot be read (a FIFO, a device, longer than MAX_ENTRY_BYTES: said in one line, never blocking).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/system/LoginItem.h"

namespace sys::live {

class XdgLoginItem final : public LoginItem {
public:
    // `icon` and `comment` may be empty: the entry then has no Icon or Comment key.
    XdgLoginItem(std::string id, std::string name, std::string executable, std::string icon = {},
                 std::string comment = {});

    // An entry is a few lines; the longest one read.
    static constexpr std::size_t MAX_ENTRY_BYTES = 65536;

    LoginItemStatus status() const override;
    void registerItem() override;
    void unregisterItem() override;

    // The entry's path, nullopt when no configuration folder or no usable id can be found.
    std::optional<std::filesystem::path> entryPath() const;
    // The entry's text as registerItem writes it.
    std::string entryText() const;

private:
    std::string id_;
    std::string name_;
    std::string executable_;
    std::string icon_;
    std::string comment_;
};

}  // namespace sys::live
