// SaveProblemNotice: a small notice over the game when progress cannot be saved,
// with the reason, shown once per kind of failure for the whole run (not again at
// every level load) and hidden after a few seconds.
#pragma once

#include <string>

#include "platform/core/object.h"
#include "platform/ui/text.h"

namespace ink {

class SaveProblemNotice : public Component {
  public:
    Ref<GameObject> panel;
    Ref<Text> reason;
    float seconds = 6;  // real time, so a frozen game still lets it go

    static void describe(ComponentFields& f);
    void update() override;

  private:
    static inline std::string shownProblem_;
    float left_ = 0;
};

}  // namespace ink
