#include "data/datacontroller.h"

#include "data/data_param.h"
#include "platform/data_folder.h"
#include "platform/engine.h"
#include "platform/log.h"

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

void Datacontroller::awake() {
    if (instance && instance != this && instance->isLive()) {
        // A second copy (its scene loaded again): the first keeps serving.
        duplicate_ = true;
        currentScene().destroyImmediate(gameObject());
        return;
    }
    log::setEnabled(debug);
    instance = this;
    Engine::current().keepOnLoad(gameObject());
    LoadAllData();
    urlLevel = urlLevelAndroid;
    if (!urlLevel.empty()) wwwLevel = httpGet(urlLevel);
}

void Datacontroller::start() {
    if (wwwLevel) startRoutine(WaitForRequestLevel(wwwLevel));
}

void Datacontroller::onDestroy() {
    if (instance == this) instance = nullptr;
}

void Datacontroller::onApplicationFocus(bool focused) {
    if (!focused) SaveData();
}

Routine Datacontroller::WaitForRequestLevel(std::shared_ptr<HttpRequest> request) {
    co_await waitUntil([request] { return request->isDone(); });
    const HttpResponse& r = request->response();
    if (!r.ok()) {
        log::error("======WWW Error Level: " + (r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error));
        co_return;
    }
    DataParam::wwwLevel = r.body;
    log::error("=====WWW Level!: " + r.body);
}

void Datacontroller::LoadAllData() {
    LoadData(playerStore().get(DataParam::SAVEDATA));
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
    // Unreadable: play on from a fresh record, but keep the old text for recovery.
    log::error("stored record unreadable, starting fresh (kept under \"" + std::string(kUnreadableRecordKey) +
               "\"): " + why);
    KeyValueStore& store = playerStore();
    store.set(kUnreadableRecordKey, *value);
    store.save();
}

void Datacontroller::SetSaveTemp() { tempsaveData = saveData.toJson(); }

void Datacontroller::SaveData() {
    SetSaveTemp();
    KeyValueStore& store = playerStore();
    store.set(DataParam::SAVEDATA, tempsaveData);
    store.save();
}

}  // namespace ink
