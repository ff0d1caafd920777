/*
 * Editing logic for UTF-8 text. Typed characters and text set from code both go through accept,
 * which alone enforces the content type and the character limit before appending to text_. A press
 * sets focused_, whileSelected edits while it is set, and Return or deselection leads to endEdit,
 * which runs the callbacks. refresh then copies the text and focus state to the text and
 * placeholder components.
 */
#include "platform/ui/input_field.h"

#include "platform/core/engine.h"
#include "platform/ui/text.h"

namespace ink {

namespace {

constexpr const char* kContentTypes[] = {"Standard", "IntegerNumber"};

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts every byte that is not a continuation byte, so a two-byte character such as 0xC3 0xA9
// counts once.
size_t codePoints(std::string_view s) {
    size_t n = 0;
    for (char c : s) n += isContinuationByte(c) ? 0 : 1;
    return n;
}

}  // namespace

std::span<const char* const> enumNames(ContentType) {
    return kContentTypes;
}

void InputField::describe(ComponentFields& f) {
    Selectable::describe(f);
    f.field("text", &InputField::text_);
    f.field("contentType", &InputField::contentType);
    f.field("characterLimit", &InputField::characterLimit);
    f.field("textComponent", &InputField::textComponent);
    f.field("placeholder", &InputField::placeholder);
    f.field("onEndEdit", &InputField::onEndEdit);
}

bool InputField::accept(std::string_view ch) {
    if (ch.empty() || (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 32)) return false;
    if (characterLimit > 0 && codePoints(text_) >= static_cast<size_t>(characterLimit)) return false;
    if (contentType == ContentType::IntegerNumber) {
        bool digit = ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9';
        // A minus is taken only as the first character: "-5" passes, while "5-" keeps just the 5.
        bool leadingMinus = ch == "-" && text_.empty();
        if (!digit && !leadingMinus) return false;
    }
    text_ += ch;
    return true;
}

// Refused characters are dropped one at a time and the rest is kept: "12a3" becomes "123" for
// IntegerNumber.
void InputField::setText(const std::string& text) {
    text_.clear();
    for (size_t i = 0; i < text.size();) {
        size_t len = 1;
        while (i + len < text.size() && isContinuationByte(text[i + len])) ++len;
        accept(std::string_view(text).substr(i, len));
        i += len;
    }
    refresh();
}

void InputField::onPointerDown() {
    focused_ = true;
    refresh();
}

void InputField::onDeselect() {
    // After Return has ended the edit, focused_ is false, so losing the selection does not run the
    // callbacks again.
    if (focused_) endEdit();
}

void InputField::whileSelected() {
    if (!focused_ || !Engine::exists()) return;
    const Input& in = Engine::current().input;
    bool changed = false;
    // accept stands left of the || so that it still runs for each character once changed is true.
    for (char c : in.typedText()) changed = accept(std::string(1, c)) || changed;
    if (in.getKeyDown(keys::Backspace) && !text_.empty()) {
        // Backs up over continuation bytes to the lead byte, so one backspace removes a whole code
        // point.
        size_t end = text_.size() - 1;
        while (end > 0 && isContinuationByte(text_[end])) --end;
        text_.erase(end);
        changed = true;
    }
    if (changed) refresh();
    if (in.getKeyDown(keys::Return)) endEdit();
}

void InputField::endEdit() {
    focused_ = false;
    refresh();
    // A callback may destroy this field, so the loop runs on local copies and checks the token
    // before members are touched again.
    std::weak_ptr<int> alive = lifeToken();
    std::string value = text_;
    auto calls = onEndEdit;
    for (auto& call : calls) {
        // Only the copy is filled in; onEndEdit keeps its null argument and the next edit passes
        // its own text.
        if (call.arg.is_null()) call.arg = value;
        call.invoke();
        if (alive.expired()) return;
    }
    auto listeners = listeners_;
    for (auto& l : listeners) l(value);
}

void InputField::refresh() {
    if (Text* t = textComponent.get()) {
        t->text = text_;
        t->showCaret = focused_;
    }
    if (Text* p = placeholder.get()) p->gameObject()->setActive(text_.empty() && !focused_);
}

}  // namespace ink
