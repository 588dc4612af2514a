/*
 * Reads an icon file through the size-capped regular-file reader and decodes it with Qt, so a
 * failed read or a file that holds no image gives a null pixmap or icon along with a message keyed
 * by the path.
 */
#include "platform/appkit/live/IconFile.h"

#include "platform/system/process/RegularFile.h"
#include "platform/system/process/UserLine.h"

namespace appkit::live {

QPixmap pixmapFromFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string problem;
    QPixmap pixmap;
    if (!sys::readRegularFile(path, MAX_ICON_FILE_BYTES, bytes, problem)) {
        sys::sayOnce("icon " + path, "cannot read the icon file " + path + ": " + problem + "; it is not shown");
    } else if (!pixmap.loadFromData(bytes.data(), static_cast<uint>(bytes.size()))) {
        sys::sayOnce("icon " + path, "the icon file " + path + " holds no image Qt can read; it is not shown");
    }
    return pixmap;
}

QIcon iconFromFile(const std::string& path) {
    const QPixmap pixmap = pixmapFromFile(path);
    // A null pixmap gives a default-constructed null icon rather than an icon built from an empty
    // image.
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

}  // namespace appkit::live
