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
    written_ = saveData;
    writtenMoreGame_ = saveMoreGame;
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

void Datacontroller::lateUpdate() {
    SaveChanges();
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
        std::string why = r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error;
        log::error("======WWW Error Level: " + why);
        // No address authored is a choice, not a fault.
        if (!urlLevel.empty())
            log::problem("level list download failed (" + why + "); the shipped list is used");
        co_return;
    }
    DataParam::wwwLevel = r.body;
    // What arrived is the server's to say; the log only notes how much.
    log::error("=====WWW Level!: " + std::to_string(r.body.size()) + " bytes");
}

void Datacontroller::LoadAllData() {
    KeyValueStore& store = playerStore();
    storeRead_ = store.ok();
    if (!storeRead_) {
        // Nor can it be saved: the player hears of it now, not at the first change.
        log::problem("progress cannot be read or saved: " + store.error() + "; playing from a fresh record");
        saveProblem_ = store.error();
    } else if (store.readOnly()) {
        saveProblem_ = store.error();
        log::problem("progress cannot be saved: " + saveProblem_ + "; trying again at the next save");
    }
    LoadData(store.get(DataParam::SAVEDATA));
    ReadSaveMoreGame(store.get(kMoreGamesKey));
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
    std::string key = keepAside(*value);
    log::problem("stored record unreadable, starting fresh (kept under \"" + key + "\"): " + why);
}

std::string Datacontroller::keepAside(const std::string& text) {
    // Never in place of a different text kept by an earlier fault.
    KeyValueStore& store = playerStore();
    std::string key = kUnreadableRecordKey;
    for (int n = 2; store.has(key) && store.get(key) != text; ++n)
        key = std::string(kUnreadableRecordKey) + "." + std::to_string(n);
    if (!store.set(key, text) || !store.save())
        log::problem("a stored record could not be kept aside: " + store.error());
    return key;
}

void Datacontroller::SetSaveTemp() {
    tempsaveData = saveData.toJson();
}

void Datacontroller::SaveData() {
    SetSaveTemp();
    written_ = saveData;
    writtenMoreGame_ = saveMoreGame;
    KeyValueStore& store = playerStore();
    if (!storeRead_ && store.ok()) {
        // The store opens now but could not be read at start: what it holds was never
        // played from, so it is kept, not overwritten.
        storeRead_ = true;
        if (auto unread = store.get(DataParam::SAVEDATA); unread && !unread->empty() && *unread != "[]")
            log::problem("progress stored before this run is kept under \"" + keepAside(*unread) + "\"");
    }
    // Both records in one transaction: a crash keeps both or neither.
    bool saved = store.ok() && store.set(DataParam::SAVEDATA, tempsaveData) &&
                 store.set(kMoreGamesKey, saveMoreGame.toJson()) && store.save();
    reportSave(saved ? "" : store.error().empty() ? store.path() + ": cannot be written" : store.error());
}

void Datacontroller::SaveChanges() {
    if (saveData != written_ || saveMoreGame != writtenMoreGame_) SaveData();
}

void Datacontroller::reportSave(const std::string& problem) {
    if (problem == saveProblem_) return;
    // Said once per kind of failure, not at every save that fails the same way.
    if (!problem.empty())
        log::problem("progress cannot be saved: " + problem + "; trying again at the next save");
    else
        log::problem("progress is saved again");
    saveProblem_ = problem;
}

}  // namespace ink
