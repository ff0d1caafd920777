/*
 * Picks the level catalogue for the run and resets the values shared through DataParam. Downloaded
 * text is parsed and checked first, and a failure there falls back to the shipped text asset. Both
 * routes store their result in the static createLevel and raise loadDoneLevel.
 */
#include "data/data_param.h"

#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/services/device.h"

namespace ink {

void DataParam::LoadInfoLevel() {
    // No download, empty text and a bare "[]" are treated alike: there is nothing to parse.
    if (wwwLevel && !wwwLevel->empty() && *wwwLevel != "[]") {
        JsonError err;
        auto tree = parseJson(*wwwLevel, "downloaded level list", &err);
        if (!tree) jsonError = true;
        if (jsonError) {
            log::error("====loi");
            ReadFromLocal();
        } else {
            // Moved, not copied: a copy of a hostile, deeply nested tree would recurse.
            json = std::move(*tree);
            log::error("====ko loi");
            std::string why;
            auto catalogue = CreateLevel::fromJson(json, &why);
            // fromJson accepts {"info": []}, so the empty list is caught here. Dropping it sends
            // control to the same fallback as a refused list.
            if (catalogue && catalogue->info.empty()) {
                catalogue.reset();
                why = "level list: \"info\" has no entries";
            }
            if (catalogue) {
                createLevel = std::move(*catalogue);
                loadDoneLevel = true;
            } else {
                // Well-formed but not a catalogue: the shipped list stays in charge.
                log::error("downloaded " + why + "; using the shipped list");
                ReadFromLocal();
            }
        }
    } else {
        ReadFromLocal();
    }
    log::error("verrsion:" + createLevel.version);
}

void DataParam::ReadFromLocal() {
    path = "Level";
    textAsset = resources().loadText("TextAsset/" + path);
    if (!textAsset) {
        log::error("TextAsset/" + path + ": the shipped level list is missing; no levels");
        // Leaves before loadDoneLevel is set, so the flag and createLevel stay as they were.
        return;
    }
    if (!textAsset->empty() && *textAsset != "[]") {
        JsonError err;
        std::string why;
        auto tree = parseJson(*textAsset, "TextAsset/Level", &err);
        if (!tree) {
            log::error(err.message);
        } else if (auto catalogue = CreateLevel::fromJson(*tree, &why)) {
            createLevel = std::move(*catalogue);
        } else {
            log::error("TextAsset/Level: " + why);
        }
    }
    // Replaces the version read from the asset: if Device::version() is "1.2", the catalogue
    // carries "ver1.2".
    createLevel.version = "ver" + Device::version();
    loadDoneLevel = true;
    log::error("=======Load info level from local");
}

// These values repeat the initialisers in the header, so a changed default must be changed in both
// places.
void DataParam::ResetForNewRun() {
    opengamebegin = false;
    canNotDraw = true;
    playSoundWin = playSoundLose = false;
    pacingNow = &Clock::now;
    // One reading of the clock goes into both times, so they start out equal.
    beginShowInter = lastShowInter = Clock::now();
    countShowInter = countShowVideo = levelHintOrSkip = countHint = 0;
    countTimeResult = countLoseLevel = 0;
    IQ = 200;
    timeDelayShowAds = 30;
    warningInternetRunTime = false;
    playSoundEmojiForLose = false;
    path.clear();
    textAsset.reset();
    json = Json();
    createLevel = CreateLevel();
    wwwLevel.reset();
    jsonError = false;
    canshowopenadsafterchangeapp = false;
    loadDoneLevel = false;
}

}  // namespace ink
