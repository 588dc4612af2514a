// The navigation side of a website-icon fetcher: a web view made on first use, and one waiting
// caller resumed when the page has loaded or failed. Only main-frame responses from http or https
// addresses are let through, so the fetcher never renders a local file or a script address.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "Veltora_3D/leftover/StandIns.h"
#include "Veltora_3D/leftover/URL.h"

namespace app {

class WebsiteIconFetcher : public standin::NavigationDelegate {
public:
    // Runs work on the main actor; by default at once, on the calling thread.
    using MainActor = std::function<void(std::function<void()>)>;

    explicit WebsiteIconFetcher(MainActor mainActor = {});

    // Made on first use, with this fetcher as its navigation delegate.
    standin::WebView& webView();

    void decidePolicyFor(standin::WebView& webView, const standin::NavigationResponse& response,
                         std::function<void(standin::NavigationResponsePolicy)> decisionHandler) override;
    void didFinish(standin::WebView& webView, const standin::Navigation& navigation) override;
    void didFail(standin::WebView& webView, const standin::Navigation& navigation,
                 const standin::Error& error) override;
    void didFailProvisionalNavigation(standin::WebView& webView, const standin::Navigation& navigation,
                                      const standin::Error& error) override;

    std::optional<standin::URL> url;
    // The suspended caller: resumed normally, or with the navigation's standin::Error thrown.
    std::optional<std::promise<void>> continuation;

private:
    void resume(const standin::Error* error);

    std::unique_ptr<standin::WebView> webView_;
    MainActor mainActor_;
};

}  // namespace app
