// InputField: a one-line text box. Pressing it starts editing; while it is the
// selected control, typed keys and backspace change its text (digits only for
// IntegerNumber). Return, or pressing another control, ends the edit and runs
// onEndEdit with the text.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/method_call.h"
#include "platform/ui/button.h"

namespace ink {

class Text;

enum class ContentType { Standard, IntegerNumber };
std::span<const char* const> enumNames(ContentType);

class InputField : public Selectable {
  public:
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;   // 0: no limit
    Ref<Text> textComponent;  // shows the text
    Ref<Text> placeholder;    // shown while the text is empty
    // Calls without an argument of their own receive the text.
    std::vector<MethodCall> onEndEdit;

    static void describe(ComponentFields& f);

    const std::string& text() const { return text_; }
    // Keeps only what the content type and limit allow.
    void setText(const std::string& text);
    bool isFocused() const { return focused_; }
    void addEndEditListener(std::function<void(const std::string&)> l) { listeners_.push_back(std::move(l)); }

    void start() override { refresh(); }
    void onPointerDown() override;
    void onDeselect() override;
    void whileSelected() override;

  private:
    // Appends one character if allowed; false when refused.
    bool accept(std::string_view utf8Char);
    void endEdit();
    void refresh();

    std::string text_;
    bool focused_ = false;
    std::vector<std::function<void(const std::string&)>> listeners_;
};

}  // namespace ink
