// Datacontroller: the persistent data controller. It lives for the whole run,
// loads the player's record when created, keeps it for everybody, writes it
// whenever it changes and when the app loses focus, and downloads the level list
// at start.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "data/more_games.h"
#include "data/save_data.h"
#include "platform/core/object.h"
#include "platform/services/http.h"

namespace ink {

class Datacontroller : public Component {
  public:
    // Scene data (developer flags, addresses, kit keys). A settings file overrides any
    // of them as "Datacontroller.<field>", e.g. "Datacontroller.urlLevelAndroid".
    bool debug = false;
    bool anUI = false;
    bool anAds = false;
    bool nutTest = false;
    ink::SaveData saveData;
    static inline Datacontroller* instance = nullptr;
    std::string urlMoreGame;
    std::string urlLevel;  // the address actually requested for the level list
    std::string devAndroid;
    std::string devkeyIos;
    std::string urlLevelAndroid;
    std::string urlLevelIOS;
    std::string appIDIos;
    std::shared_ptr<HttpRequest> wwwLevel;  // sent when the controller starts
    std::string strDataLoadPref;
    std::string urlAdroid;
    std::string urlIos;
    std::string tempsaveData;

    // The more-games catalogue: the full list, the icon downloaded last, the badge's
    // list (not clicked yet), the panel's list, and the clicks on the badge.
    GetMoreGame getMoreGame;
    TextureId texture = 0;
    GetMoreGame moreGameLst;
    GetMoreGame moreGameLstToComingSoon;
    SaveMoreGame saveMoreGame;
    static inline bool calculate = false;
    std::shared_ptr<HttpRequest> wwwMoreGame;
    static constexpr const char* kMoreGamesKey = "savemoregame";

    static void describe(ComponentFields& f);

    void awake() override;
    void start() override;
    void onDestroy() override;
    void onApplicationFocus(bool focused) override;

    void LoadAllData();
    void LoadData(const std::optional<std::string>& value);
    void ReadPlayer(const std::optional<std::string>& value);
    void SetSaveTemp();
    void SaveData();

    // Every change of progress or a setting ends here: the record is written at once
    // (one small transaction) when it differs from the one last written, so a crash
    // or a kill right after a win loses nothing. A late frame step calls it as well,
    // for any change made without it.
    void SaveChanges();
    // Why the last write failed ("" while saving works); a failed write is tried
    // again at the next save.
    const std::string& saveProblem() const { return saveProblem_; }

    Routine WaitForRequest(std::shared_ptr<HttpRequest> request);
    Routine DownloadImage(std::string url, int i);
    void SetImage(const std::string& url, int i);
    void CalculateListMoreGameBegin();
    void CreateTestMoreGame();
    void ReadSaveMoreGame(const std::optional<std::string>& value);

    // The ad economy's two rules (interstitial pacing, removing ads for good).
    void ShowInter();
    void RemoveAdsFunc();

    // Where an unreadable stored record is kept, so nothing the player had is lost.
    static constexpr const char* kUnreadableRecordKey = "savedata.unreadable";
    static constexpr const char* kSettingsPrefix = "Datacontroller.";

    void lateUpdate() override;

  private:
    void applySettingsOverrides();
    void reportSave(const std::string& problem);
    std::string keepAside(const std::string& text);  // the key it is kept under
    bool storeRead_ = true;                          // false while the record in the store could not be read
    ink::SaveData written_;                          // the record as last written (or tried)
    SaveMoreGame writtenMoreGame_;                   // and the more-games clicks with it
    std::string saveProblem_;
    Routine WaitForRequestLevel(std::shared_ptr<HttpRequest> request);
};

}  // namespace ink
