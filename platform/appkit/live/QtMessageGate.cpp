/*
 * Every Qt message passes through one process-wide handler, installed once. The handler first
 * shows the message to the observer. While a gate's onFatal is set, it holds non-fatal messages
 * back and hands a fatal one to onFatal; at other times it passes the message to the handler that
 * was installed before. When the gate closes, its destructor clears onFatal and replays the held
 * messages to that earlier handler, outside the lock. All of this state lives in one
 * never-destroyed GateState guarded by its mutex.
 */
#include "platform/appkit/live/QtMessageGate.h"

#include <QString>
#include <QtGlobal>

#include <mutex>
#include <vector>

#include "platform/system/process/NeverDestroyed.h"

namespace appkit::live {
namespace {

struct Held {
    QtMsgType type;
    std::string category;
    QString message;
};

// Never destroyed: Qt may report from its own static destructors.
struct GateState {
    std::mutex mutex;
    QtMessageHandler previous = nullptr;
    bool installed = false;
    std::function<void(const std::string&)> observer;
    std::function<void(const std::string&)> onFatal;  // set while a gate is open
    std::vector<Held> held;
};
GateState& state() {
    static sys::NeverDestroyed<GateState> s;
    return *s;
}

void pass(QtMessageHandler previous, QtMsgType type, const char* category, const QString& message) {
    // Held messages keep only their type, category and text, so the context is rebuilt with the
    // category alone and no file, line or function.
    QMessageLogContext context(nullptr, 0, nullptr, category);
    if (previous) previous(type, context, message);
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    GateState& s = state();
    std::unique_lock lock(s.mutex);
    if (s.observer) {
        // The observer is copied and run with the mutex released: if it logs through Qt again, the
        // handler re-enters and would otherwise block on its own non-recursive mutex.
        const auto observer = s.observer;
        lock.unlock();
        observer(message.toStdString());
        lock.lock();
    }
    if (s.onFatal) {
        if (type != QtFatalMsg) {
            s.held.push_back({type, context.category ? context.category : "", message});
            return;
        }
        // With "a" and "b" held and then a fatal "c", onFatal gets "a", its whitespace simplified.
        const QString why = s.held.empty() ? message : s.held.front().message;
        s.onFatal(why.simplified().toStdString());
    }
    QtMessageHandler previous = s.previous;
    lock.unlock();
    if (previous) previous(type, context, message);
}

void install(GateState& s) {
    // A second install would return this same handler as the previous one, and passing a message
    // on would then recurse without end.
    if (s.installed) return;
    s.installed = true;
    s.previous = qInstallMessageHandler(onMessage);
}

}  // namespace

void observeQtMessages(std::function<void(const std::string& message)> observer) {
    GateState& s = state();
    std::lock_guard lock(s.mutex);
    install(s);
    s.observer = std::move(observer);
}

QtMessageGate::QtMessageGate(std::function<void(const std::string& why)> onFatal) {
    GateState& s = state();
    std::lock_guard lock(s.mutex);
    install(s);
    s.onFatal = std::move(onFatal);
}

QtMessageGate::~QtMessageGate() {
    GateState& s = state();
    std::vector<Held> held;
    QtMessageHandler previous;
    {
        std::lock_guard lock(s.mutex);
        s.onFatal = nullptr;
        held.swap(s.held);
        previous = s.previous;
    }
    // The replay runs after the lock is released, so the earlier handler may log again without
    // deadlock.
    for (const Held& h : held) pass(previous, h.type, h.category.c_str(), h.message);
}

}  // namespace appkit::live
