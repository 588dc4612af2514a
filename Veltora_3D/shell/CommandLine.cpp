/*
 * Turns the program's arguments into a CommandLine and answers the start-up questions that come
 * before the toolkit: whether a display server is named, where the bundle and its icon theme are,
 * which executable runs and what Info.txt holds. parseCommandLine walks the arguments once, with
 * optionValue matching both option spellings. locateBundle tests the installed location with
 * isBundle, and iconThemeFolder and readBundleInfo work from the bundle it gives. Bad arguments
 * come back as Action::error with one line; a bad Info.txt throws std::runtime_error.
 */
#include "Veltora_3D/shell/CommandLine.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "platform/system/process/RegularFile.h"

namespace app {

namespace {
// Whether arguments[i] is the option `name`, given as "--name VALUE" or "--name=VALUE"; `value`
// is then its value (empty when missing) and i is past it.
bool optionValue(const std::vector<std::string>& arguments, std::size_t& i, const std::string& name,
                 std::string& value) {
    const std::string& arg = arguments[i];
    if (arg == name) {
        // With a separate value the index moves onto it, so the caller's ++i skips it; the next
        // argument is taken whatever it is, so "--bundle --layer" gives the value "--layer".
        value = i + 1 < arguments.size() ? arguments[++i] : std::string();
        return true;
    }
    // Only a prefix of the name plus "=" matches, so "--bundler" is not --bundle, and "--layer="
    // gives an empty value.
    if (arg.rfind(name + "=", 0) != 0) return false;
    value = arg.substr(name.size() + 1);
    return true;
}
}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    // Stops the parse: the returned line carries Action::error and the message, with whatever
    // options were read before it.
    auto fail = [&line](std::string error) {
        line.action = CommandLine::Action::error;
        line.error = std::move(error);
        return line;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        std::string value;
        // Help ends the walk at once, so arguments after it are never checked; an error earlier in
        // the list has already returned.
        if (arg == "--help" || arg == "-h") {
            line.action = CommandLine::Action::help;
            return line;
        }
        // Version only sets the action and the walk goes on, so a later bad argument turns it into
        // an error and a later --help into help.
        if (arg == "--version") {
            line.action = CommandLine::Action::version;
        } else if (optionValue(arguments, i, "--bundle", value)) {
            if (value.empty()) return fail("option --bundle needs a folder");
            line.bundle = value;
        } else if (optionValue(arguments, i, "--layer", value)) {
            if (value == "background") {
                line.layer = CommandLine::Layer::background;
            } else if (value == "bottom") {
                line.layer = CommandLine::Layer::bottom;
            } else {
                // The bad value is named only when given: "--layer top" ends "not 'top'", while a
                // bare "--layer" ends at "'bottom'".
                return fail("option --layer needs 'background' or 'bottom'" +
                            (value.empty() ? std::string() : ", not '" + value + "'"));
            }
        } else if (optionValue(arguments, i, "--quality", value)) {
            QualityChoice choice;
            // A value that parses yet yields no quality is refused too, so line.quality is only
            // ever set to a quality.
            if (!parseQualityChoice(value, choice) || !choice) {
                return fail("option --quality needs 'full' or 'light'" +
                            (value.empty() ? std::string() : ", not '" + value + "'"));
            }
            line.quality = choice;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option " + arg);
        } else {
            return fail("unexpected argument " + arg);
        }
    }
    return line;
}

std::string usageText() {
    return "usage: veltora-wallpaper [--bundle DIR] [--layer background|bottom] [--quality full|light]\n"
           "Runs the Veltora live wallpaper on the desktop, with its status item and menu. Launched\n"
           "again while it runs, it shows its status item for 5 seconds (its Settings window when the\n"
           "desktop has no system tray).\n"
           "  --bundle DIR   read the scenes, shaders, faces and images from DIR\n"
           "  --layer LAYER  on a Wayland compositor with a layer shell (sway, KDE Plasma), the layer\n"
           "                 the wallpaper goes on: background (the default), or bottom, above another\n"
           "                 background program such as swaybg and below every window\n"
           "  --quality Q    full (four samples) or light (one, for OpenGL without a GPU), whatever\n"
           "                 the Settings say; unset, a software rasteriser gets light\n"
           "  --help         show this help and exit\n"
           "  --version      show the name and the bundle's version and exit\n"
           "It runs until Quit in its status menu (or Settings window), or SIGTERM, SIGINT or SIGHUP.\n"
           "Settings: $XDG_CONFIG_HOME/veltora/defaults.json, by default ~/.config/veltora/defaults.json.\n";
}

bool displayIsConfigured() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return true;
    }
    return false;
}

bool isBundle(const std::filesystem::path& folder) {
    std::error_code error;
    // Both subfolders must exist; with the error_code overload a folder that cannot be examined
    // counts as absent instead of throwing.
    return std::filesystem::is_directory(folder / "veltora", error) && std::filesystem::is_directory(folder / "shaders", error);
}

std::filesystem::path locateBundle(const std::optional<std::filesystem::path>& given,
                                   const std::filesystem::path& executable, const std::string& applicationId,
                                   const std::filesystem::path& buildTree) {
    if (given) return *given;
    const std::filesystem::path installed = executable.parent_path().parent_path() / "share" / applicationId;
    // An empty executable would make installed the relative path share/<applicationId>, looked up
    // from the working directory, so it is skipped.
    if (!executable.empty() && isBundle(installed)) return installed;
    return buildTree;
}

std::filesystem::path iconThemeFolder(const std::filesystem::path& bundle) {
    std::error_code error;
    const std::filesystem::path own = bundle / "icons" / "hicolor";
    if (std::filesystem::is_directory(own, error)) return own;
    std::filesystem::path folder = bundle.lexically_normal();
    // Without this trim, "/usr/share/veltora/" would lose only its empty last part; trimmed, it
    // gives "/usr/share/icons/hicolor".
    if (!folder.has_filename()) folder = folder.parent_path();  // "share/veltora/"
    return folder.parent_path() / "icons" / "hicolor";
}

std::filesystem::path runningExecutable(const std::filesystem::path& fallback) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? fallback : path;
}

std::map<std::string, std::string> readBundleInfo(const std::filesystem::path& bundle) {
    std::map<std::string, std::string> values;
    const std::filesystem::path file = bundle / BUNDLE_INFO_FILE;
    std::error_code missing;
    // Only a file known to be absent gives no values; when existence cannot be told, the read
    // below is tried and reports the failure.
    if (!std::filesystem::exists(file, missing) && !missing) return values;
    std::string whole, error;
    if (!sys::readRegularFile(file, MAX_BUNDLE_INFO_BYTES, whole, error)) {
        throw std::runtime_error("cannot read " + file.string() + " (" + error + ")");
    }
    std::istringstream in(whole);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty() || text[0] == '#') continue;
        const std::size_t at = text.find('=');
        // A line starting with "=" has an empty key and is refused; number counts blank and
        // comment lines too, so it matches the file.
        if (at == std::string::npos || at == 0) {
            throw std::runtime_error(file.string() + ", line " + std::to_string(number) + ": not a key=value line");
        }
        // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c"; nothing is trimmed,
        // and a repeated key keeps its last value.
        values[text.substr(0, at)] = text.substr(at + 1);
    }
    return values;
}

}  // namespace app
