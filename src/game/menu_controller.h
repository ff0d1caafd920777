// MenuController: the menu scene's controller. Until the menu scene exists only
// its level-select flag is used by the gameplay commands.
#pragma once

namespace ink {

class MenuController {
  public:
    // Open the level select when the menu scene starts.
    static inline bool showSelectLevel = false;
    static constexpr const char* kSceneName = "Menu";
    // The first loading of the run has finished.
    static inline bool firstTime = false;
};

}  // namespace ink
