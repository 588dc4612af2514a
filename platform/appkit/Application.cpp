#include "platform/appkit/Application.h"

#include <algorithm>

#include "platform/appkit/Backend.h"
#include "platform/system/process/NeverDestroyed.h"

namespace appkit {

Application& Application::shared() {
    // Never destroyed: windows held by other statics may outlive it when a library calls exit().
    static sys::NeverDestroyed<Application> application;
    return *application;
}

void Application::yieldActivationToApplicationWithBundleIdentifier(const std::string& bundleIdentifier) {
    backend().yieldActivation(bundleIdentifier);
}
void Application::activate() { backend().activate(); }
void Application::terminate() { backend().terminate(); }

void Application::addWindow(Window* window) { windows_.push_back(window); }
void Application::removeWindow(Window* window) { std::erase(windows_, window); }

}  // namespace appkit
