// The application as a login item: its status, and registering or unregistering it. A failed
// change throws LoginItemError with a message naming what went wrong; the status stays the real one.
#pragma once

#include <stdexcept>
#include <string>

namespace sys {

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

const char* name(LoginItemStatus status);

class LoginItemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual LoginItemStatus status() const = 0;
    virtual void registerItem() = 0;
    virtual void unregisterItem() = 0;
};

}  // namespace sys
