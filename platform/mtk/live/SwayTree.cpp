/*
 * Follows sway's IPC socket to know which outputs are fully covered by their visible windows.
 * follow connects to SWAYSOCK; once connected it subscribes to window, workspace and output events
 * and asks for the tree. take splits the byte stream into framed messages: each event asks for a
 * new tree, and each tree reply goes to apply. apply walks each output's current workspace,
 * gathers the boxes of visible windows, title bars and tabs, and marks the output covered when
 * boxesCover says they fill the workspace. onChange runs when the covered set or whether it is
 * known changes, and a dropped or malformed stream clears both.
 */
#include "platform/mtk/live/SwayTree.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "platform/mtk/live/CoveredArea.h"

namespace mtk::live {

namespace {

const QByteArray MAGIC = "i3-ipc";
constexpr std::size_t HEADER_SIZE = 14;  // the magic, then the payload's length and type (native order)
constexpr std::uint32_t SUBSCRIBE = 2, GET_TREE = 4;
constexpr std::uint32_t EVENT_BIT = 0x80000000u;

// The header is the magic, then the payload length and type as four native-order bytes each, then
// the payload: a GET_TREE with an empty payload is exactly HEADER_SIZE bytes.
QByteArray message(std::uint32_t type, const QByteArray& payload) {
    QByteArray m = MAGIC;
    const auto length = static_cast<std::uint32_t>(payload.size());
    m.append(reinterpret_cast<const char*>(&length), 4);
    m.append(reinterpret_cast<const char*>(&type), 4);
    return m + payload;
}

Box boxOf(const QJsonObject& node) {
    const QJsonObject r = node.value("rect").toObject();
    return {r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(), r.value("height").toInt()};
}

// A title bar or tab: placed in its parent's rectangle.
void addDecoration(const QJsonObject& node, const Box& parent, std::vector<Box>& into) {
    // deco_rect is relative to the parent's rectangle, so it is offset by the parent's position.
    // An empty decoration is left out.
    const QJsonObject r = node.value("deco_rect").toObject();
    const Box deco{parent.x + r.value("x").toInt(), parent.y + r.value("y").toInt(), r.value("width").toInt(),
                   r.value("height").toInt()};
    if (deco.width > 0 && deco.height > 0) into.push_back(deco);
}

// Every visible window below `node` (in its parent's rectangle), tiled or floating, with its title
// bar, and the tabs of a tabbed or stacked group showing one; true when any is visible.
bool visibleWindows(const QJsonObject& node, const Box& parent, std::vector<Box>& into) {
    // A visible node adds its own box and title bar. Its children are walked whether or not it is
    // visible, so visible windows inside an invisible container still count.
    const Box box = boxOf(node);
    const bool visible = node.value("visible").toBool();
    if (visible) {
        into.push_back(box);
        addDecoration(node, parent, into);
    }
    bool below = false;
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(children).toArray()) below = visibleWindows(child.toObject(), box, into) || below;
    }
    const QString layout = node.value("layout").toString();
    // In a tabbed or stacked group with a visible window, every child's tab is added, including
    // the tabs of hidden children, since the tab strip shows them all.
    if (below && (layout == "tabbed" || layout == "stacked")) {
        for (const QJsonValue& child : node.value("nodes").toArray()) addDecoration(child.toObject(), box, into);
    }
    return visible || below;
}

}  // namespace

struct SwayTree::Impl {
    QObject context;
    QLocalSocket* socket = nullptr;
    QByteArray received;
    // One GET_TREE is out at a time. Requests made meanwhile only set readAgain, so a burst of
    // events costs a single extra read after the reply.
    bool reading = false, readAgain = false;
    bool answered = false;  // a tree was read, and the socket is still there
    std::set<std::string> covered;
    std::function<void()> changed;

    void read() {
        if (reading) {
            readAgain = true;
            return;
        }
        reading = true;
        socket->write(message(GET_TREE, {}));
    }

    void take() {
        received += socket->readAll();
        // Several messages may arrive in one read, and a partial one stays in received until the
        // rest comes.
        while (static_cast<std::size_t>(received.size()) >= HEADER_SIZE) {
            std::uint32_t length = 0, type = 0;
            std::memcpy(&length, received.constData() + 6, 4);
            std::memcpy(&type, received.constData() + 10, 4);
            // A stream that does not start with the magic cannot be put back in step, so the
            // connection is dropped.
            if (!received.startsWith(MAGIC)) {
                lost();
                return;
            }
            // The payload is not all here yet: the header stays in received and the next readyRead
            // resumes.
            if (static_cast<std::size_t>(received.size()) < HEADER_SIZE + length) return;
            const QByteArray payload = received.mid(HEADER_SIZE, static_cast<qsizetype>(length));
            received.remove(0, static_cast<qsizetype>(HEADER_SIZE + length));
            // Events carry no tree, only a cue to read it again. Replies of other types, such as
            // the subscription's, are dropped.
            if (type & EVENT_BIT) {
                read();
            } else if (type == GET_TREE) {
                reading = false;
                // A payload that is not valid JSON gives an empty object, so no output is marked
                // covered.
                apply(QJsonDocument::fromJson(payload).object());
                if (readAgain) {
                    readAgain = false;
                    read();
                }
            }
        }
    }

    void apply(const QJsonObject& root) {
        std::set<std::string> now;
        for (const QJsonValue& o : root.value("nodes").toArray()) {
            const QJsonObject output = o.toObject();
            const QString current = output.value("current_workspace").toString();
            for (const QJsonValue& w : output.value("nodes").toArray()) {
                const QJsonObject workspace = w.toObject();
                // Only the workspace the output shows counts; windows on other workspaces of that
                // output are ignored.
                if (workspace.value("type").toString() != "workspace" || workspace.value("name").toString() != current) continue;
                std::vector<Box> windows;
                visibleWindows(workspace, boxOf(workspace), windows);
                if (boxesCover(boxOf(workspace), windows)) now.insert(output.value("name").toString().toStdString());
            }
        }
        // The first answer always calls onChange, even when nothing is covered. Later answers call
        // it only when the set changes.
        if (now == covered && answered) return;
        answered = true;
        covered = std::move(now);
        if (changed) changed();
    }

    void lost() {
        received.clear();
        socket->abort();
        // A loss before any answer changes nothing covers() says, so onChange is not called.
        if (!answered) return;
        answered = false;
        covered.clear();
        if (changed) changed();
    }
};

SwayTree::SwayTree() : impl_(std::make_unique<Impl>()) {}
SwayTree::~SwayTree() = default;

std::unique_ptr<SwayTree> SwayTree::follow(std::function<void()> onChange) {
    const char* path = std::getenv("SWAYSOCK");
    // Unset or empty gives null, and no socket is opened.
    if (path == nullptr || *path == '\0') return nullptr;
    std::unique_ptr<SwayTree> tree(new SwayTree);
    Impl& d = *tree->impl_;
    d.changed = std::move(onChange);
    d.socket = new QLocalSocket(&d.context);
    // The lambdas hold the Impl's address, which stays put because the Impl sits behind impl_.
    // Their connections use context, which dies with the Impl, so none of them can run after it is
    // gone.
    QObject::connect(d.socket, &QLocalSocket::readyRead, &d.context, [impl = &d] { impl->take(); });
    QObject::connect(d.socket, &QLocalSocket::disconnected, &d.context, [impl = &d] { impl->lost(); });
    QObject::connect(d.socket, &QLocalSocket::connected, &d.context, [impl = &d] {
        // The subscription is written before the first GET_TREE on the same socket, so any change
        // after that tree is answered comes as an event.
        impl->socket->write(message(SUBSCRIBE, R"(["window","workspace","output"])"));
        impl->read();
    });
    d.socket->connectToServer(QString::fromLocal8Bit(path));
    return tree;
}

bool SwayTree::answers() const { return impl_->answered; }
// False until a tree has been read, after a loss, and for any name sway did not report.
bool SwayTree::covers(const std::string& outputName) const { return impl_->covered.count(outputName) > 0; }

}  // namespace mtk::live
