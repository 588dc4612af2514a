#pragma once
// Icons read through the process's one reader of files rather than by name by Qt, whose reading
// would block the GUI thread on a FIFO and read a device without end.

#include <QIcon>
#include <QPixmap>

#include <string>

namespace appkit::live {

// The largest icon file read.
inline constexpr std::size_t MAX_ICON_FILE_BYTES = 16u << 20;

// The image of the file at `path`; null when it cannot be read or holds no image, which is said
// once per file.
QPixmap pixmapFromFile(const std::string& path);
// The same as an icon (a null icon then).
QIcon iconFromFile(const std::string& path);

}  // namespace appkit::live
