#include "data/datacontroller.h"

#include <utility>

#include "data/data_param.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/data_folder.h"
#include "platform/services/device.h"
#include "platform/services/settings.h"

namespace ink {

void Datacontroller::describe(ComponentFields& f) {
    f.field("debug", &Datacontroller::debug)
        .field("anUI", &Datacontroller::anUI)
        .field("anAds", &Datacontroller::anAds)
        .field("nutTest", &Datacontroller::nutTest)
        .field("urlMoreGame", &Datacontroller::urlMoreGame)
        .field("devAndroid", &Datacontroller::devAndroid)
        .field("devkeyIos", &Datacontroller::devkeyIos)
        .field("urlLevelAndroid", &Datacontroller::urlLevelAndroid)
        .field("urlLevelIOS", &Datacontroller::urlLevelIOS)
        .field("appIDIos", &Datacontroller::appIDIos)
        .field("urlAdroid", &Datacontroller::urlAdroid)
        .field("urlIos", &Datacontroller::urlIos);
}

namespace {

// Scene-data fields a settings file may override, by field name after kSettingsPrefix.
constexpr std::pair<const char*, bool Datacontroller::*> kFlagSettings[] = {
    {"debug", &Datacontroller::debug},
    {"anUI", &Datacontroller::anUI},
    {"anAds", &Datacontroller::anAds},
    {"nutTest", &Datacontroller::nutTest},
};
constexpr std::pair<const char*, std::string Datacontroller::*> kTextSettings[] = {
    {"urlMoreGame", &Datacontroller::urlMoreGame}, {"devAndroid", &Datacontroller::devAndroid},
    {"devkeyIos", &Datacontroller::devkeyIos},     {"urlLevelAndroid", &Datacontroller::urlLevelAndroid},
    {"urlLevelIOS", &Datacontroller::urlLevelIOS}, {"appIDIos", &Datacontroller::appIDIos},
    {"urlAdroid", &Datacontroller::urlAdroid},     {"urlIos", &Datacontroller::urlIos},
};

GameObject* rootOf(GameObject* o) {
    while (o->parent()) o = o->parent();
    return o;
}

}  // namespace

void Datacontroller::awake() {
    if (instance && instance != this && instance->isLive()) {
        // A second copy (its scene loaded again): the first keeps serving.
        gameObject()->scene()->destroyImmediate(gameObject());
        return;
    }
    applySettingsOverrides();
    Device::setTargetFrameRate(300);
    log::setEnabled(debug);
    Device::setMultiTouchEnabled(false);
    // Numbers everywhere (remote values among them) read and write with a decimal point.
    Device::setCulture("en-us");
    instance = this;
    calculate = false;  // the display lists are built once per run, and this controller lives for the run
    Engine::current().keepOnLoad(rootOf(gameObject()));
    LoadAllData();
    urlLevel = urlLevelAndroid;
}

void Datacontroller::start() {
    wwwLevel = httpGet(urlLevel);
    startRoutine(WaitForRequestLevel(wwwLevel));
    if (!urlMoreGame.empty()) {
        HttpOptions options;
        options.maxBodyBytes = kMaxMoreGamesListBytes;
        wwwMoreGame = httpGet(urlMoreGame, options);
        startRoutine(WaitForRequest(wwwMoreGame));
    }
}

void Datacontroller::onDestroy() {
    if (instance == this) instance = nullptr;
}

void Datacontroller::onApplicationFocus(bool focused) {
    if (!focused) SaveData();
}

void Datacontroller::applySettingsOverrides() {
    for (auto [name, member] : kFlagSettings)
        Settings::apply(kSettingsPrefix + std::string(name), this->*member);
    for (auto [name, member] : kTextSettings)
        Settings::apply(kSettingsPrefix + std::string(name), this->*member);
}

Routine Datacontroller::WaitForRequestLevel(std::shared_ptr<HttpRequest> request) {
    auto done = [request] { return request->isDone(); };
    co_await waitUntil(done);
    const HttpResponse& r = request->response();
    if (!r.ok()) {
        log::error("======WWW Error Level: " +
                   (r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error));
        co_return;
    }
    DataParam::wwwLevel = r.body;
    // What arrived is the server's to say; the log only notes how much.
    log::error("=====WWW Level!: " + std::to_string(r.body.size()) + " bytes");
}

void Datacontroller::LoadAllData() {
    LoadData(playerStore().get(DataParam::SAVEDATA));
    ReadSaveMoreGame(playerStore().get(kMoreGamesKey));
    DataParam::lastShowInter = DataParam::beginShowInter = DataParam::Clock::now();
}

void Datacontroller::LoadData(const std::optional<std::string>& value) {
    saveData = {};
    ReadPlayer(value);
}

void Datacontroller::ReadPlayer(const std::optional<std::string>& value) {
    strDataLoadPref = value.value_or("");
    if (!value || value->empty() || *value == "[]") return;
    std::string why;
    if (auto record = ink::SaveData::fromJson(*value, &why)) {
        saveData = *record;
        return;
    }
    // Unreadable: play on from a fresh record, but keep the old text for recovery,
    // without replacing a different text kept by an earlier fault.
    KeyValueStore& store = playerStore();
    std::string key = kUnreadableRecordKey;
    for (int n = 2; store.has(key) && store.get(key) != *value; ++n)
        key = std::string(kUnreadableRecordKey) + "." + std::to_string(n);
    log::error("stored record unreadable, starting fresh (kept under \"" + key + "\"): " + why);
    store.set(key, *value);
    store.save();
}

void Datacontroller::SetSaveTemp() {
    tempsaveData = saveData.toJson();
}

void Datacontroller::SaveData() {
    SetSaveTemp();
    KeyValueStore& store = playerStore();
    store.set(DataParam::SAVEDATA, tempsaveData);
    store.set(kMoreGamesKey, saveMoreGame.toJson());
    store.save();
}

}  // namespace ink
