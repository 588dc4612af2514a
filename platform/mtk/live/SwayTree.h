// Which of sway's outputs its visible windows cover, followed through sway's IPC socket (SWAYSOCK):
// no Wayland protocol tells a client where tiled windows are, and sway's tree does. Qt-free header;
// needs a QCoreApplication.
// Decisions:
// - An output is covered when the visible windows of its current workspace (tiled, floating or
//   fullscreen) together cover the workspace's area, which is the output less the panels' zones.
//   A window's opacity is not in the tree: a translucent window covers as an opaque one does.
// - The tree is read again, asynchronously, after each window, workspace or output event; a burst
//   of events while a read is out costs one more read.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace mtk::live {

class SwayTree {
public:
    // Follows the sway at SWAYSOCK; null when it is not set. `onChange` runs on the GUI thread when
    // what covers() says may have changed.
    static std::unique_ptr<SwayTree> follow(std::function<void()> onChange);
    ~SwayTree();
    SwayTree(const SwayTree&) = delete;
    SwayTree& operator=(const SwayTree&) = delete;

    // A tree was read and the socket is still there: what covers() says holds.
    bool answers() const;
    bool covers(const std::string& outputName) const;

    struct Impl;

private:
    SwayTree();
    std::unique_ptr<Impl> impl_;
};

}  // namespace mtk::live
