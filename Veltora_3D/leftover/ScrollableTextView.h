// An embedded plain-text editor bound two-way to a text. The editor's text is replaced only when
// it differs from the bound text, so that updating after each keystroke keeps the insertion point.
#pragma once

#include <memory>
#include <string>

#include "Veltora_3D/leftover/StandIns.h"

namespace app {

class ScrollableTextView {
public:
    class Coordinator;

    // What the host hands to the creating and updating operations.
    struct Context {
        Coordinator& coordinator;
        standin::Environment environment;
    };

    std::unique_ptr<Coordinator> makeCoordinator() const;
    std::shared_ptr<standin::ScrollView> makeNSView(Context& context) const;
    void updateNSView(standin::ScrollView& scrollView, Context& context) const;

    standin::Binding<std::string> text;
    standin::Font font;
    bool isAutomaticQuoteSubstitutionEnabled = false;
    bool isAutomaticDashSubstitutionEnabled = false;
    bool isAutomaticTextReplacementEnabled = false;
    bool isAutomaticSpellingCorrectionEnabled = false;
};

// Writes every edit of the editor back into the bound text.
class ScrollableTextView::Coordinator : public standin::TextViewDelegate {
public:
    explicit Coordinator(ScrollableTextView view) : view(std::move(view)) {}

    void textDidChange(const standin::Notification& notification) override;

    ScrollableTextView view;
};

}  // namespace app
