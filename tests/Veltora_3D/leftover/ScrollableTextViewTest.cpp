/*
 * Tests the scrollable text view wrapper. makeNSView builds a bordered scroll view whose document
 * view is an editable text view, with the coordinator as its delegate. updateNSView copies the
 * bound text only when it differs, and applies the font, the environment's line limit and the
 * substitution flags. Edits flow back into the binding through the coordinator, but only when the
 * notification's object is a text view. The fixture binds the text to its member bound and makes
 * the coordinator before each test.
 */
#include "Veltora_3D/leftover/ScrollableTextView.h"

#include <gtest/gtest.h>

namespace app {
namespace {

class ScrollableTextViewTest : public testing::Test {
protected:
    ScrollableTextViewTest() {
        // Both lambdas capture this, so the view reads and writes the fixture's bound directly.
        view.text = {[this] { return bound; }, [this](std::string text) { bound = std::move(text); }};
        view.font = {"Menlo", 12};
        view.isAutomaticDashSubstitutionEnabled = true;
        coordinator = view.makeCoordinator();
    }

    standin::TextView& editor(standin::ScrollView& scrollView) {
        // A cast to a reference throws std::bad_cast if the document view is not a text view,
        // which fails the test.
        return dynamic_cast<standin::TextView&>(*scrollView.documentView);
    }

    std::string bound = "hello";
    ScrollableTextView view;
    std::unique_ptr<ScrollableTextView::Coordinator> coordinator;
};

TEST_F(ScrollableTextViewTest, CreatesAnEditablePlainEditor) {
    ScrollableTextView::Context context{*coordinator, {}};
    auto scrollView = view.makeNSView(context);
    EXPECT_EQ(scrollView->borderType, standin::BorderType::bezelBorder);
    standin::TextView& text = editor(*scrollView);
    EXPECT_EQ(text.delegate, coordinator.get());
    EXPECT_FALSE(text.drawsBackground);
    EXPECT_TRUE(text.isEditable && text.isSelectable && text.allowsUndo);
    EXPECT_EQ(text.textContainerInset, (standin::Size{5, 10}));
    EXPECT_EQ(text.textColor, standin::CONTROL_TEXT_COLOR);
}

TEST_F(ScrollableTextViewTest, UpdatingReplacesOnlyADifferentTextAndAppliesTheRest) {
    ScrollableTextView::Context context{*coordinator, {}};
    auto scrollView = view.makeNSView(context);
    standin::TextView& text = editor(*scrollView);
    view.updateNSView(*scrollView, context);
    EXPECT_EQ(text.string(), "hello");
    EXPECT_EQ(text.font, (standin::Font{"Menlo", 12}));
    EXPECT_EQ(text.textContainer.maximumNumberOfLines, 0) << "no line limit in the environment";
    EXPECT_TRUE(text.isAutomaticDashSubstitutionEnabled);
    EXPECT_FALSE(text.isAutomaticQuoteSubstitutionEnabled);

    text.selectedLocation = 2;
    view.updateNSView(*scrollView, context);
    EXPECT_EQ(text.selectedLocation, 2u) << "the same text must not be set again (it moves the insertion point)";

    bound = "bye";
    // The environment's line limit of 3 becomes the container's maximumNumberOfLines on the next
    // update.
    context.environment.lineLimit = 3;
    view.updateNSView(*scrollView, context);
    EXPECT_EQ(text.string(), "bye");
    EXPECT_EQ(text.textContainer.maximumNumberOfLines, 3);
}

TEST_F(ScrollableTextViewTest, EditsReachTheBindingOnlyFromATextView) {
    ScrollableTextView::Context context{*coordinator, {}};
    auto scrollView = view.makeNSView(context);
    standin::TextView& text = editor(*scrollView);
    view.updateNSView(*scrollView, context);
    // Typing reaches the binding through the delegate without a further update.
    text.insertText(", world");
    EXPECT_EQ(bound, "hello, world");

    standin::View other;
    // A notification from a view that is not a text view, or with no object at all, leaves the
    // binding unchanged.
    coordinator->textDidChange({std::string(standin::TEXT_DID_CHANGE_NOTIFICATION), &other});
    coordinator->textDidChange({std::string(standin::TEXT_DID_CHANGE_NOTIFICATION), nullptr});
    EXPECT_EQ(bound, "hello, world");
}

}  // namespace
}  // namespace app
