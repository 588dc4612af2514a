/*
 * Serves as a web view's navigation delegate that lets through only main-frame http or https
 * responses with a non-empty host, and turns the end of a navigation into the completion of one
 * waiting promise. A finished load sets the promise's value, and either kind of failure sets it to
 * the navigation's error. Events that arrive while no promise is waiting are dropped.
 */
#include "Veltora_3D/leftover/WebsiteIconFetcher.h"

#include <exception>
#include <utility>

namespace app {
namespace {

bool isWebAddress(const std::optional<standin::URL>& url) {
    if (!url) return false;
    const standin::URLComponents& parts = url->components();
    return (parts.scheme == "http" || parts.scheme == "https") && parts.host && !parts.host->empty();
}

}  // namespace

WebsiteIconFetcher::WebsiteIconFetcher(MainActor mainActor) : mainActor_(std::move(mainActor)) {
    // An empty MainActor is replaced by one that runs the work inline, so with no actor given the
    // decision handler runs on the calling thread.
    if (!mainActor_) mainActor_ = [](std::function<void()> work) { work(); };
}

standin::WebView& WebsiteIconFetcher::webView() {
    if (!webView_) {
        webView_ = std::make_unique<standin::WebView>();
        webView_->navigationDelegate = this;
    }
    return *webView_;
}

void WebsiteIconFetcher::decidePolicyFor(standin::WebView&, const standin::NavigationResponse& response,
                                         std::function<void(standin::NavigationResponsePolicy)> decisionHandler) {
    // The allow-or-cancel decision is made here; only its delivery to the handler goes through the
    // main actor.
    bool allow = response.isForMainFrame && isWebAddress(response.url);
    mainActor_([allow, handler = std::move(decisionHandler)] {
        handler(allow ? standin::NavigationResponsePolicy::allow : standin::NavigationResponsePolicy::cancel);
    });
}

void WebsiteIconFetcher::didFinish(standin::WebView&, const standin::Navigation&) { resume(nullptr); }

void WebsiteIconFetcher::didFail(standin::WebView&, const standin::Navigation&, const standin::Error& error) {
    resume(&error);
}

void WebsiteIconFetcher::didFailProvisionalNavigation(standin::WebView&, const standin::Navigation&,
                                                      const standin::Error& error) {
    resume(&error);
}

void WebsiteIconFetcher::resume(const standin::Error* error) {
    if (!continuation) return;
    // Cleared before resuming, so that a caller resumed twice is impossible.
    std::promise<void> caller = std::move(*continuation);
    continuation.reset();
    if (error) {
        caller.set_exception(std::make_exception_ptr(*error));
    } else {
        caller.set_value();
    }
}

}  // namespace app
