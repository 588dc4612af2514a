// The wallpaper program's command line and where its bundle is. Kept free of the toolkit because
// it runs before the toolkit may start: --help and --version answer without a display, and a
// missing display is said in one line instead of the toolkit's abort.
// Decisions: the bundle of an installed program is <prefix>/share/<application id>, found from the
// executable's own location so a moved prefix still works; the build tree's bundle comes only
// after it, so an installed copy never reads a developer's build tree. The bundle's information
// values are plain "key=value" lines in its Info.txt.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Veltora_3D/renderer/RenderQuality.h"

namespace app {

struct CommandLine {
    enum class Action { run, help, version, error };
    // The layer-shell layer of a Wayland compositor the wallpaper goes on.
    enum class Layer { background, bottom };
    Action action = Action::run;
    std::optional<std::filesystem::path> bundle;  // --bundle DIR
    Layer layer = Layer::background;              // --layer background|bottom
    std::optional<RenderQuality> quality;         // --quality full|light; none: the setting decides
    std::string error;                            // Action::error: one line naming what was wrong
};

// The arguments after the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);
std::string usageText();

// True when DISPLAY or WAYLAND_DISPLAY names a display server to connect to.
bool displayIsConfigured();

inline const std::string BUNDLE_INFO_FILE = "Info.txt";
// A handful of short lines; a longer Info.txt is refused unread.
inline constexpr std::size_t MAX_BUNDLE_INFO_BYTES = 64 * 1024;

// A folder holding a scene and the shader library.
bool isBundle(const std::filesystem::path& folder);
// The folder given on the command line as it is; else the first bundle among
// <executable's folder>/../share/<applicationId> and the build tree's; else the build tree's
// (which the caller then reports as missing).
std::filesystem::path locateBundle(const std::optional<std::filesystem::path>& given,
                                   const std::filesystem::path& executable, const std::string& applicationId,
                                   const std::filesystem::path& buildTree);
// The application's icon theme (a hicolor tree): the bundle's own in the build tree; an installed
// bundle carries none, its program uses the theme installed beside it, <prefix>/share/icons/hicolor.
std::filesystem::path iconThemeFolder(const std::filesystem::path& bundle);
// This process's executable (from /proc), `fallback` when it cannot be read.
std::filesystem::path runningExecutable(const std::filesystem::path& fallback);

// The values of <bundle>/Info.txt: "key=value" lines, blank lines and "#" comments skipped. A
// missing file gives no values; one that is not a regular file of at most MAX_BUNDLE_INFO_BYTES
// (a FIFO, a device), cannot be read, or has a line without "=" throws std::runtime_error naming
// the file (and the line number).
std::map<std::string, std::string> readBundleInfo(const std::filesystem::path& bundle);

}  // namespace app
