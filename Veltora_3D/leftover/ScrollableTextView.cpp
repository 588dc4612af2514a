/*
 * Builds and refreshes the embedded editor: makeNSView creates a bordered scroll view around an
 * editable text view with the coordinator as its delegate, updateNSView pushes the bound text,
 * font, line limit and substitution flags into it, and the coordinator writes each edit back
 * through the binding. The coordinator holds its own copy of the view value and writes through
 * that copy's binding. The expected order is makeCoordinator, then makeNSView with a context
 * holding that coordinator, then updateNSView whenever values change.
 */
#include "Veltora_3D/leftover/ScrollableTextView.h"

namespace app {
namespace {

standin::TextView* textViewOf(standin::ScrollView& scrollView) {
    // Null when the scroll view has no document view or it is not a text view.
    return dynamic_cast<standin::TextView*>(scrollView.documentView.get());
}

}  // namespace

std::unique_ptr<ScrollableTextView::Coordinator> ScrollableTextView::makeCoordinator() const {
    return std::make_unique<Coordinator>(*this);
}

std::shared_ptr<standin::ScrollView> ScrollableTextView::makeNSView(Context& context) const {
    std::shared_ptr<standin::ScrollView> scrollView = standin::ScrollView::scrollablePlainDocumentContentTextView();
    scrollView->borderType = standin::BorderType::bezelBorder;
    // The factory always installs a TextView, so this cast yields a text view.
    standin::TextView& textView = *textViewOf(*scrollView);
    // The text view keeps only a pointer, so the coordinator must outlive its use.
    textView.delegate = &context.coordinator;
    textView.drawsBackground = false;
    textView.isEditable = true;
    textView.isSelectable = true;
    textView.allowsUndo = true;
    // Five points of horizontal and ten of vertical inset around the text.
    textView.textContainerInset = {5, 10};
    textView.textColor = standin::CONTROL_TEXT_COLOR;
    return scrollView;
}

void ScrollableTextView::updateNSView(standin::ScrollView& scrollView, Context& context) const {
    standin::TextView* editor = textViewOf(scrollView);
    if (!editor) return;  // not a scroll view this type made
    standin::TextView& textView = *editor;
    std::string current = text.get();
    // Typing "x" with the caret at 1 in "ab" sets the binding to "axb"; the update then finds
    // equal texts, whereas setString would move the caret to 3.
    if (textView.string() != current) textView.setString(std::move(current));
    textView.font = font;
    // Without a limit in the environment the previous maximum stays in place (0 at first, meaning
    // none).
    if (context.environment.lineLimit) textView.textContainer.maximumNumberOfLines = *context.environment.lineLimit;
    textView.isAutomaticQuoteSubstitutionEnabled = isAutomaticQuoteSubstitutionEnabled;
    textView.isAutomaticDashSubstitutionEnabled = isAutomaticDashSubstitutionEnabled;
    textView.isAutomaticTextReplacementEnabled = isAutomaticTextReplacementEnabled;
    textView.isAutomaticSpellingCorrectionEnabled = isAutomaticSpellingCorrectionEnabled;
}

void ScrollableTextView::Coordinator::textDidChange(const standin::Notification& notification) {
    // The sender is checked, so a notification from any other view is ignored.
    if (const auto* textView = dynamic_cast<const standin::TextView*>(notification.object)) {
        view.text.set(textView->string());
    }
}

}  // namespace app
