/*
 * Checks how a text field takes keys: only while selected, filtered by its content type and limit,
 * and reported to listeners when the edit ends. Typed keys are queued and handled in the next
 * frame, and the fixture's listener collects the final text of each edit in ended. Selection comes
 * from taps, so pressing the OK button also moves it away from the field.
 */
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "ui_test_fixture.h"

namespace ink::uitest {
namespace {

class InputFieldTest : public UiTest {
  protected:
    InputFieldTest() {
        GameObject* canvas = makeCanvas();
        GameObject* box = makeRect(canvas, "LevelNumber", {540, 1200}, {500, 120});
        box->addComponent<Image>();
        field = box->addComponent<InputField>();
        field->textComponent = makeRect(box, "Text", {250, 60}, {460, 100})->addComponent<Text>();
        field->placeholder = makeRect(box, "Hint", {250, 60}, {460, 100})->addComponent<Text>();
        field->addEndEditListener([this](const std::string& t) { ended.push_back(t); });
        ok = makeButton(canvas, "OK", {540, 900});
        frame();
    }
    void type(const std::string& s) {
        // All the characters are queued before a single frame runs, so the field has to take
        // several keys in one frame and in order.
        for (char c : s) key(c);
        frame();
    }
    InputField* field;
    Button* ok;
    std::vector<std::string> ended;
};

TEST_F(InputFieldTest, TypesWhileSelectedAndEndsOnReturnOrAnotherControl) {
    type("12");
    EXPECT_EQ(field->text(), "") << "not selected yet";

    tap({540, 1200});
    EXPECT_TRUE(field->isFocused());
    EXPECT_FALSE(field->placeholder->gameObject()->activeSelf());
    field->contentType = ContentType::IntegerNumber;
    field->characterLimit = 3;
    // The letter and the space are dropped, and the minus counts towards the limit: "-12" is
    // already three characters, so 3 and 4 are refused.
    type("-1a2 34");
    EXPECT_EQ(field->text(), "-12") << "digits, a leading minus, and no more than the limit";
    EXPECT_EQ(field->textComponent->text, "-12");
    EXPECT_TRUE(field->textComponent->showCaret);
    key(keys::Backspace);
    frame();
    EXPECT_EQ(field->text(), "-1");

    key(keys::Return);
    frame();
    EXPECT_EQ(ended, (std::vector<std::string>{"-1"}));
    type("5");
    EXPECT_EQ(field->text(), "-1") << "the edit is over until it is pressed again";

    tap({540, 1200});
    // The text is "-1", so the third deletion meets an empty field and must do nothing.
    for (int i = 0; i < 3; ++i) {
        key(keys::Backspace);  // one deletion per frame, as a held key repeats
        frame();
    }
    EXPECT_EQ(field->text(), "");
    tap({540, 900});
    EXPECT_EQ(ended, (std::vector<std::string>{"-1", ""})) << "pressing OK ends the edit";
    EXPECT_FALSE(field->isFocused());
    EXPECT_TRUE(field->placeholder->gameObject()->activeSelf());
}

// A window sends the keys and, apart, the text they make with shift and the
// layout applied: the text is typed once, and capitals and quotes come through.
TEST_F(InputFieldTest, TypesTheWindowsTextOnceBesideItsKeys) {
    tap({540, 1200});
    for (const char* typed : {"R", "\"", "["}) {
        // The cast to unsigned char keeps the value in the range std::tolower accepts.
        const int shifted = static_cast<unsigned char>(typed[0]);
        // Unlike the fixture's key helper, whose KeyDown types by itself, this one passes false as
        // its last value and leaves the typing to the Text event. If both typed, the first round
        // would give "rR" instead of "R".
        engine.input.push({InputEvent::Kind::KeyDown, {}, std::tolower(shifted), {}, false});
        engine.input.push({InputEvent::Kind::Text, {}, 0, typed});
        engine.input.push({InputEvent::Kind::KeyUp, {}, std::tolower(shifted)});
        frame();
    }
    EXPECT_EQ(field->text(), "R\"[");
}

}  // namespace
}  // namespace ink::uitest
