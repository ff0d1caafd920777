// DataParam: values shared within one run of the app and never stored:
// counters, one-level flags, ad pacing times and the level catalogue.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "data/create_level.h"
#include "platform/core/json.h"

namespace ink {

struct DataParam {
    using Clock = std::chrono::system_clock;

    static constexpr const char* SAVEMOREGAME = "savemoregame";
    static constexpr const char* SAVEDATA = "savedata";

    static inline bool opengamebegin = false;
    static inline bool canNotDraw = true;
    static inline bool playSoundWin = false;
    static inline bool playSoundLose = false;
    static inline Clock::time_point beginShowInter = Clock::now();
    static inline Clock::time_point lastShowInter = Clock::now();
    // The clock interstitial pacing reads; tests set it.
    static inline Clock::time_point (*pacingNow)() = &Clock::now;
    static inline int countShowInter = 0;
    static inline int countShowVideo = 0;
    static inline int levelHintOrSkip = 0;
    static inline int countHint = 0;
    static inline int countTimeResult = 0;
    static inline int countLoseLevel = 0;
    static inline int IQ = 200;
    static inline float timeDelayShowAds = 30;
    static inline bool warningInternetRunTime = false;
    static inline bool playSoundEmojiForLose = false;
    static inline std::string path;
    static inline std::optional<std::string> textAsset;
    static inline Json json;
    static inline CreateLevel createLevel;
    static inline std::optional<std::string> wwwLevel;
    static inline bool jsonError = false;
    static inline bool canshowopenadsafterchangeapp = false;
    static inline bool loadDoneLevel = false;

    // Chooses the catalogue: the downloaded list when it arrived and is a real
    // catalogue, otherwise the shipped "TextAsset/Level".
    static void LoadInfoLevel();
    static void ReadFromLocal();

    // Back to the values of a fresh start of the app (tests, and a new run of the tool).
    static void ResetForNewRun();
};

}  // namespace ink
