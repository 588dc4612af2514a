#include "Veltora_3D/shell/CommandLine.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace app {

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    auto fail = [&line](std::string error) {
        line.action = CommandLine::Action::error;
        line.error = std::move(error);
        return line;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--help" || arg == "-h") {
            line.action = CommandLine::Action::help;
            return line;
        }
        if (arg == "--version") {
            line.action = CommandLine::Action::version;
        } else if (arg == "--bundle" || arg.rfind("--bundle=", 0) == 0) {
            std::string folder;
            if (arg == "--bundle") {
                if (i + 1 == arguments.size()) return fail("option --bundle needs a folder");
                folder = arguments[++i];
            } else {
                folder = arg.substr(9);
            }
            if (folder.empty()) return fail("option --bundle needs a folder");
            line.bundle = folder;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option " + arg);
        } else {
            return fail("unexpected argument " + arg);
        }
    }
    return line;
}

std::string usageText() {
    return "usage: veltora-wallpaper [--bundle DIR]\n"
           "Runs the Veltora live wallpaper on the desktop, with its status item and menu. Launched\n"
           "again while it runs, it shows its status item for 5 seconds (its Settings window when the\n"
           "desktop has no system tray).\n"
           "  --bundle DIR  read the scenes, shaders, faces and images from DIR\n"
           "  --help        show this help and exit\n"
           "  --version     show the name and the bundle's version and exit\n";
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
    return std::filesystem::is_directory(folder / "veltora", error) && std::filesystem::is_directory(folder / "shaders", error);
}

std::filesystem::path locateBundle(const std::optional<std::filesystem::path>& given,
                                   const std::filesystem::path& executable, const std::string& applicationId,
                                   const std::filesystem::path& buildTree) {
    if (given) return *given;
    const std::filesystem::path installed = executable.parent_path().parent_path() / "share" / applicationId;
    if (!executable.empty() && isBundle(installed)) return installed;
    return buildTree;
}

std::filesystem::path iconThemeFolder(const std::filesystem::path& bundle) {
    std::error_code error;
    const std::filesystem::path own = bundle / "icons" / "hicolor";
    if (std::filesystem::is_directory(own, error)) return own;
    std::filesystem::path folder = bundle.lexically_normal();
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
    std::ifstream in(file);
    if (!in) return values;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty() || text[0] == '#') continue;
        const std::size_t at = text.find('=');
        if (at == std::string::npos || at == 0) {
            throw std::runtime_error(file.string() + ", line " + std::to_string(number) + ": not a key=value line");
        }
        values[text.substr(0, at)] = text.substr(at + 1);
    }
    return values;
}

}  // namespace app
