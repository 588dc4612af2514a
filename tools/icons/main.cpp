// icongen <bundle folder> <application id>: writes the status-bar image (normal and disabled, at
// 1x and 2x), the About window's icon, and the application icon as a hicolor theme tree (PNG at
// the usual sizes, a scalable SVG and a symbolic SVG) into the bundle.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/icons/IconArt.h"

namespace {

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: icongen <bundle folder> <application id>\n");
        return 2;
    }
    try {
        namespace fs = std::filesystem;
        const fs::path root = argv[1];
        const std::string id = argv[2];
        fs::create_directories(root);
        using icongen::StatusLook;
        // 22 pixels is the usual tray slot; Qt picks the @2x file on a doubled display.
        icongen::writePng((root / "MenuBarIcon.png").string(), icongen::statusImage(22, StatusLook::normal));
        icongen::writePng((root / "MenuBarIcon@2x.png").string(), icongen::statusImage(44, StatusLook::normal));
        icongen::writePng((root / "MenuBarIcon-disabled.png").string(), icongen::statusImage(22, StatusLook::disabled));
        icongen::writePng((root / "MenuBarIcon-disabled@2x.png").string(), icongen::statusImage(44, StatusLook::disabled));
        // The About window shows it in a 90-point frame: twice that, for doubled displays.
        icongen::writePng((root / "AboutIcon.png").string(), icongen::applicationIcon(180));
        const fs::path theme = root / "icons" / "hicolor";
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const fs::path folder = theme / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
            fs::create_directories(folder);
            icongen::writePng((folder / (id + ".png")).string(), icongen::applicationIcon(size));
        }
        fs::create_directories(theme / "scalable" / "apps");
        writeText(theme / "scalable" / "apps" / (id + ".svg"), icongen::applicationIconSvg());
        fs::create_directories(theme / "symbolic" / "apps");
        writeText(theme / "symbolic" / "apps" / (id + "-symbolic.svg"), icongen::symbolicSvg());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "icongen: %s\n", e.what());
        return 1;
    }
    return 0;
}
