/*
 * Tests for the website icon fetcher, which makes its web view once, sets itself as that view's
 * navigation delegate and lets a waiting caller hold a promise in continuation. Policy decisions
 * are handed to a main-actor executor, so the test queues that work and runs it by hand to confirm
 * no answer arrives before then. Finish and fail events settle the waiting promise and clear it,
 * and the same events with nobody waiting do nothing.
 */
#include "Veltora_3D/leftover/WebsiteIconFetcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace app {
namespace {

using standin::NavigationResponsePolicy;

TEST(WebsiteIconFetcherTest, StartsEmptyAndMakesItsWebViewOnce) {
    WebsiteIconFetcher fetcher;
    EXPECT_FALSE(fetcher.url);
    EXPECT_FALSE(fetcher.continuation);
    standin::WebView& webView = fetcher.webView();
    EXPECT_EQ(&fetcher.webView(), &webView);
    EXPECT_EQ(webView.navigationDelegate, &fetcher);
}

TEST(WebsiteIconFetcherTest, AllowsOnlyMainFrameWebResponsesOnTheMainActor) {
    std::vector<std::function<void()>> mainQueue;
    // The executor only records the work; nothing runs until the loop calls it, which lets the
    // test see that the answer is still unset.
    WebsiteIconFetcher fetcher([&](std::function<void()> work) { mainQueue.push_back(std::move(work)); });
    struct Case {
        bool mainFrame;
        const char* url;
        NavigationResponsePolicy expected;
    } cases[] = {
        {true, "https://example.org/", NavigationResponsePolicy::allow},
        {true, "http://example.org/favicon.ico", NavigationResponsePolicy::allow},
        {false, "https://example.org/frame", NavigationResponsePolicy::cancel},
        {true, "file:///etc/passwd", NavigationResponsePolicy::cancel},
        {true, "javascript:alert(1)", NavigationResponsePolicy::cancel},
        {true, "https:///no-host", NavigationResponsePolicy::cancel},
        {true, nullptr, NavigationResponsePolicy::cancel},
    };
    for (const Case& c : cases) {
        std::optional<NavigationResponsePolicy> answer;
        // A null text gives a response without any URL, which must be cancelled just like
        // subframes, non-web schemes and the address with no host.
        standin::NavigationResponse response{c.mainFrame, c.url ? standin::URL::fromString(c.url) : std::nullopt};
        fetcher.decidePolicyFor(fetcher.webView(), response, [&](NavigationResponsePolicy p) { answer = p; });
        EXPECT_FALSE(answer) << "answered before the main actor ran";
        // Exactly one job per decision; the queue is cleared after running it so the next case
        // starts empty.
        ASSERT_EQ(mainQueue.size(), 1u);
        mainQueue.front()();
        mainQueue.clear();
        EXPECT_EQ(answer, c.expected) << (c.url ? c.url : "no address");
    }
}

TEST(WebsiteIconFetcherTest, ResumesTheWaitingCallerOnceAndClearsIt) {
    WebsiteIconFetcher fetcher;
    standin::Navigation navigation;
    standin::Error failure{"NSURLErrorDomain", -1003, {}};

    // With no continuation set, these events must neither fail nor create one.
    fetcher.didFinish(fetcher.webView(), navigation);  // nobody waiting: nothing happens
    fetcher.didFail(fetcher.webView(), navigation, failure);

    // emplace() creates a fresh promise, and the future taken from it is how the test sees whether
    // the fetcher resumed the caller.
    fetcher.continuation.emplace();
    std::future<void> finished = fetcher.continuation->get_future();
    fetcher.didFinish(fetcher.webView(), navigation);
    EXPECT_FALSE(fetcher.continuation);
    // didFinish fulfils the promise without an error, so get() returns normally.
    EXPECT_NO_THROW(finished.get());

    using Fail = void (WebsiteIconFetcher::*)(standin::WebView&, const standin::Navigation&, const standin::Error&);
    // Both failure events share the signature of this member pointer, so one loop checks that each
    // passes the error into the promise and clears it.
    for (Fail fail : {&WebsiteIconFetcher::didFail, &WebsiteIconFetcher::didFailProvisionalNavigation}) {
        fetcher.continuation.emplace();
        std::future<void> failed = fetcher.continuation->get_future();
        (fetcher.*fail)(fetcher.webView(), navigation, failure);
        EXPECT_FALSE(fetcher.continuation);
        try {
            failed.get();
            ADD_FAILURE() << "resumed without the error";
        } catch (const standin::Error& error) {
            EXPECT_EQ(error.code, -1003);
        }
        // The continuation is already cleared, so this later event must find nothing to resume.
        fetcher.didFinish(fetcher.webView(), navigation);  // a late second event finds nobody
    }
}

}  // namespace
}  // namespace app
