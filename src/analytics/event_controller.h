// EventController: every analytics event the game sends, one static operation
// each, and the start-up that checks the kit and reads the remote configuration.
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/registry.h"

namespace ink {

struct RemoteDefaultInfo {
    std::string key;
    std::string value;
    static void describe(FieldList<RemoteDefaultInfo>& f);
};

class EventController : public Component {
public:
    static inline bool morvantaInitDone = false;
    static inline std::string nameTempParam;
    std::vector<RemoteDefaultInfo> remoteDefault;

    static void describe(ComponentFields& f);
    void start() override;
    void InitRemoteConfig();
    void FetchDataAsync();
    void FetchComplete();

    static std::string ZeroFill(int value);

    static void PLAY_LEVEL_EVENT(int value);
    static void WIN_LEVEL_EVENT(int value);
    static void LOSE_LEVEL_EVENT(int value);
    static void SKIP_LEVEL_NAME(int value);
    static void HINT_LEVEL_NAME(int value);
    static void SUM_VIDEO_SHOW_NAME(const std::string& value);
    static void SUM_INTER_ALL_GAME();
    static void REMOVE_ADS_FUNTION_BY_VIDEOREWARD();
    static void FLOW_FIRST_OPEN(const std::string& value);
    static void FOLLOW_BUTTON_GAMEPLAY(const std::string& value);
    static void FOLLOW_BUTTON_MAIN(const std::string& value);
    static void MORE_GAME();
    static void AB_PLAY_LEVEL(int value);
    static void AB_HINT(int value);
    static void AB_INTER(int value);
    static void AB_VIDEO(int value);
    static void AF_LEVEL_ACHIEVED();
    static void AF_INTERS_AD_ELIGIBLE();
    static void AF_INTERS_API_CALLED();
    static void AF_INTERS_DISPLAYED();
    static void AF_VIDEO_AD_ELIGIBLE();
    static void AF_VIDEO_API_CALLED();
    static void AF_VIDEO_DISPLAYED();
    static void SHOW_INTER_QUORVALE(int value);
    static void SHOW_VIDEO_QUORVALE(int value);
};

}  // namespace ink
