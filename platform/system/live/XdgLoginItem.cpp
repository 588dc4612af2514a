/*
 * Writes, reads and removes one XDG autostart entry for the program. The constructor flattens
 * name, icon and comment to one line, and execValue quotes the executable only when the entry's
 * text is built. entryPath picks the folder from the environment and the id, and every other
 * method starts from it. status reads through the bounded regular-file reader, and registerItem
 * replaces the entry in one rename.
 */
#include "platform/system/live/XdgLoginItem.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/system/process/RegularFile.h"
#include "platform/system/process/UserLine.h"

namespace sys::live {

namespace {

// The entry is read line by line, so a value with a line break would start a new key; each break
// becomes a space.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

// The Exec key's quoting: a path of plain characters as it is, any other in double quotes with
// the reserved characters escaped, then every backslash doubled for the string value itself.
std::string execValue(const std::string& path) {
    // An empty path starts as not plain, so it is written as the two characters "".
    bool plain = !path.empty();
    for (char c : path) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                        c == '.' || c == '_' || c == '-' || c == '+';
        plain = plain && ok;
    }
    if (plain) return path;
    std::string quoted = "\"";
    // Line breaks become spaces before quoting, so the quoted value stays on the Exec line.
    for (char c : oneLine(path)) {
        if (c == '\\') {
            // One backslash becomes four: two for the quoting rule inside double quotes, then
            // doubled again for the string escape. For example, a\b is written "a\\\\b".
            quoted += "\\\\\\\\";
            continue;
        }
        // The reserved characters get a backslash pair, which reads back as one escaping
        // backslash. For example, $HOME in a path is written \\$HOME.
        if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
        if (c == '%') {
            // A percent sign is doubled as the field-code escape, with no backslash before it.
            quoted += "%%";
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

XdgLoginItem::XdgLoginItem(std::string id, std::string name, std::string executable, std::string icon,
                           std::string comment)
    : id_(std::move(id)),
      name_(oneLine(std::move(name))),
      executable_(std::move(executable)),
      icon_(oneLine(std::move(icon))),
      comment_(oneLine(std::move(comment))) {}

std::optional<std::filesystem::path> XdgLoginItem::entryPath() const {
    // The id must be one usable file name inside the autostart folder: not empty, no slash, not
    // "." or "..".
    if (id_.empty() || id_.find('/') != std::string::npos || id_ == "." || id_ == "..") return std::nullopt;
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CONFIG_HOME is ignored and HOME/.config is used instead; with neither
    // absolute there is no path.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else if (home && home[0] == '/') {
        base = std::filesystem::path(home) / ".config";
    } else {
        return std::nullopt;
    }
    return base / "autostart" / (id_ + ".desktop");
}

std::string XdgLoginItem::entryText() const {
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=" << name_ << "\n"
         << "Exec=" << execValue(executable_) << "\n";
    // Empty icon or comment values leave their keys out.
    if (!icon_.empty()) text << "Icon=" << icon_ << "\n";
    if (!comment_.empty()) text << "Comment=" << comment_ << "\n";
    text << "X-GNOME-Autostart-enabled=true\n";
    return text.str();
}

LoginItemStatus XdgLoginItem::status() const {
    std::optional<std::filesystem::path> path = entryPath();
    // No usable path is reported as notFound, unlike a missing file, which is notRegistered.
    if (!path) return LoginItemStatus::notFound;
    std::error_code ec;
    // Only a missing file ends here; any other failure of status falls through to the read, which
    // reports it.
    if (std::filesystem::status(*path, ec).type() == std::filesystem::file_type::not_found) {
        return LoginItemStatus::notRegistered;
    }
    std::string text, why;
    if (!sys::readRegularFile(*path, MAX_ENTRY_BYTES, text, why)) {
        sys::sayLine("login item: cannot read " + path->string() + " (" + why + "); it counts as not registered");
        return LoginItemStatus::notRegistered;
    }
    std::istringstream in(text);
    std::string line;
    // Each line must match exactly, with no spaces around '='; any one of the two lines makes it
    // not registered, and otherwise it is enabled.
    while (std::getline(in, line)) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return LoginItemStatus::notRegistered;
    }
    return LoginItemStatus::enabled;
}

void XdgLoginItem::registerItem() {
    std::optional<std::filesystem::path> path = entryPath();
    if (!path) throw LoginItemError("login item: no configuration folder (neither XDG_CONFIG_HOME nor HOME is an absolute path)");
    if (executable_.empty()) throw LoginItemError("login item: the program to start is not known");
    std::error_code error;
    std::filesystem::create_directories(path->parent_path(), error);
    if (error) throw LoginItemError("login item: cannot create " + path->parent_path().string() + ": " + error.message());
    std::filesystem::path temp = *path;
    // The temp file sits beside the entry, named for example app.desktop.tmp-4242, so the rename
    // below stays inside one folder.
    temp += ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::trunc);
        out << entryText();
        out.flush();
        // A failed write or flush removes the temp file before throwing.
        if (!out) {
            const std::string reason = std::strerror(errno);
            std::filesystem::remove(temp, error);
            throw LoginItemError("login item: cannot write " + temp.string() + ": " + reason);
        }
    }
    // The rename replaces an existing entry in one step, so a reader sees the old text or the new
    // one, never a partial file.
    std::filesystem::rename(temp, *path, error);
    if (error) {
        std::error_code ignored;
        // The removal's own error is ignored so that the rename's error is the one reported.
        std::filesystem::remove(temp, ignored);
        throw LoginItemError("login item: cannot write " + path->string() + ": " + error.message());
    }
}

void XdgLoginItem::unregisterItem() {
    std::optional<std::filesystem::path> path = entryPath();
    if (!path) throw LoginItemError("login item: no configuration folder (neither XDG_CONFIG_HOME nor HOME is an absolute path)");
    std::error_code error;
    // std::filesystem::remove on a missing file returns false without an error, so unregistering
    // an absent entry succeeds.
    std::filesystem::remove(*path, error);
    if (error) throw LoginItemError("login item: cannot remove " + path->string() + ": " + error.message());
}

}  // namespace sys::live
