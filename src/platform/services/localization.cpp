/*
 * Looks up texts by language and label, and tells subscribers when the language changes. Starting
 * loads the language files into memory, picks the remembered language or English, and ends in
 * changeTo, where a later setCurrentLanguage ends too. changeTo bumps a version number and calls
 * the listeners, through which enabled Localize components rewrite their text. A component that
 * was disabled meanwhile compares versions when enabled and catches up. The kit owns the listener
 * table and subscriptions hold it weakly, so either side may be destroyed first.
 */
#include "platform/services/localization.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/resource_folder.h"
#include "platform/services/data_folder.h"

namespace ink {

// Ids only grow, so walking the map visits listeners in the order they subscribed. Id 0 is never
// handed out and marks an empty subscription.
struct LanguageSubscription::Table {
    std::map<int, std::function<void()>> listeners;
    int nextId = 1;
};

LanguageSubscription::LanguageSubscription(LanguageSubscription&& o) noexcept
    : table_(std::move(o.table_)), id_(std::exchange(o.id_, 0)) {
    o.table_.reset();
}

// Drops the listener held so far before taking over the other one. Without the self check, moving
// a subscription onto itself would unsubscribe it.
LanguageSubscription& LanguageSubscription::operator=(LanguageSubscription&& o) noexcept {
    if (this != &o) {
        reset();
        table_ = std::move(o.table_);
        o.table_.reset();
        id_ = std::exchange(o.id_, 0);
    }
    return *this;
}

// When the kit is already gone the lock fails and there is nothing to erase. Resetting twice does
// no harm, as the second call finds no table.
void LanguageSubscription::reset() {
    if (auto table = table_.lock()) table->listeners.erase(id_);
    table_.reset();
    id_ = 0;
}

// ---------------------------------------------------------------------------

namespace {
constexpr const char* kSettingsFile = "language.json";
constexpr size_t kMaxSettingsFileBytes = 4096;  // {"language": NAME}
}  // namespace

// Works without an engine too, by falling back to resourceFolder().
std::string Localization::defaultLanguagesDir() {
    std::string root = Engine::exists() ? Engine::current().resources.root() : resourceFolder();
    return root + "/Localization";
}

// Defined here because make_shared needs the full Table type, which the header only declares.
Localization::Localization() : listeners_(std::make_shared<LanguageSubscription::Table>()) {}
Localization::~Localization() = default;

// Delegates first so that the listener table exists before start() reaches notify().
Localization::Localization(const std::string& dataDir, const std::string& languagesDir) : Localization() {
    start(dataDir, languagesDir);
}

// Languages load before the settings are read, because the remembered name is checked against
// them. The result goes through changeTo rather than setCurrentLanguage: nothing is written back,
// and listeners run even when the language stays the same.
void Localization::start(const std::string& dataDir, const std::string& languagesDir) {
    started_ = true;
    reportedMissing_.clear();
    loadLanguages(languagesDir);
    settingsPath_ = dataDir + "/" + kSettingsFile;

    std::string wanted = kDefaultLanguage;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link goes on to the read and its error
    // report instead of passing for a first run.
    if (std::filesystem::exists(std::filesystem::symlink_status(settingsPath_, ec))) {
        JsonError error;
        auto stored = readJsonFile(settingsPath_, &error, dataFileLimits(kMaxSettingsFileBytes));
        if (!stored) {
            log::problem("localization: " + error.message + "; using " + kDefaultLanguage);
        } else if (!stored->is_object() || !stored->contains("language") ||
                   !(*stored)["language"].is_string()) {
            log::error("localization: " + settingsPath_ + ": expected {\"language\": NAME}; using " +
                       kDefaultLanguage);
        } else {
            wanted = (*stored)["language"].get<std::string>();
            if (!isLanguageKnown(wanted)) {
                log::error("localization: remembered language \"" + wanted + "\" has no file; using " +
                           kDefaultLanguage);
                wanted = kDefaultLanguage;
            }
        }
    }
    if (!isLanguageKnown(kDefaultLanguage))
        log::error("localization: " + languagesDir + " has no " + kDefaultLanguage + ".json");
    changeTo(wanted);
}

// Each file stands alone: an unreadable one is skipped and the rest still load. A term that is not
// text is dropped, so its lookup later falls back to English.
void Localization::loadLanguages(const std::string& languagesDir) {
    languages_.clear();
    std::error_code ec;
    std::filesystem::directory_iterator it(languagesDir, ec);
    if (ec) {
        log::error("localization: cannot read " + languagesDir + ": " + ec.message());
        return;
    }
    for (const auto& entry : it) {
        if (entry.path().extension() != ".json") continue;
        JsonError error;
        auto doc = readJsonFile(entry.path().string(), &error);
        if (!doc) {
            log::problem("localization: " + error.message);
            continue;
        }
        if (!doc->is_object()) {
            log::problem("localization: " + entry.path().string() + ": expected an object of term -> text");
            continue;
        }
        Terms terms;
        for (auto& [label, text] : doc->items()) {
            if (!text.is_string()) {
                log::error("localization: " + entry.path().string() + ": term \"" + label + "\" is " +
                           jsonTypeName(text) + ", expected text");
                continue;
            }
            terms[label] = text.get<std::string>();
        }
        // The file name without its extension is the language name: French.json becomes "French".
        // An empty object still makes the language known.
        languages_[entry.path().stem().string()] = std::move(terms);
    }
}

std::vector<std::string> Localization::languages() const {
    std::vector<std::string> names;
    for (auto& [name, terms] : languages_) names.push_back(name);
    return names;
}

bool Localization::setCurrentLanguage(const std::string& name) {
    if (!isLanguageKnown(name)) {
        log::warn("localization: unknown language \"" + name + "\"");
        return false;
    }
    // Choosing the current language again writes no file, leaves the version alone and calls no
    // listener.
    if (name == current_) return true;
    Json stored = Json::object();
    stored["language"] = name;
    // A failed write is only logged: the language still changes for this run. The path is empty
    // until start() has run.
    if (!settingsPath_.empty() && !writeTextFile(settingsPath_, prettyJson(stored), true))
        log::problem("localization: cannot write " + settingsPath_);
    changeTo(name);
    return true;
}

// The name and version must be set before notify(), because listeners read both while they run.
void Localization::changeTo(const std::string& name) {
    current_ = name;
    ++version_;
    notify();
}

void Localization::notify() {
    // A listener may subscribe or unsubscribe others (a label shown by a label).
    std::vector<int> ids;
    for (auto& [id, fn] : listeners_->listeners) ids.push_back(id);
    // Each id is looked up again before its call. If listeners 1, 2 and 3 exist and 1 removes 3
    // and adds 4, this round calls 1 and 2, and 4 waits for the next change.
    for (int id : ids) {
        auto it = listeners_->listeners.find(id);
        if (it == listeners_->listeners.end()) continue;
        // A copy, because a listener that unsubscribes itself erases the stored function while it
        // is running.
        auto fn = it->second;
        fn();
    }
}

std::string Localization::term(const std::string& label) const {
    return termIn(current_, label);
}

// The pointer leads into languages_ and is valid only until loadLanguages rebuilds the map.
const std::string* Localization::findTerm(std::string_view language, std::string_view label) const {
    auto terms = languages_.find(language);
    if (terms == languages_.end()) return nullptr;
    auto text = terms->second.find(label);
    return text == terms->second.end() ? nullptr : &text->second;
}

std::string Localization::termIn(const std::string& language, const std::string& label) const {
    if (auto* text = findTerm(language, label)) return *text;
    // Warns once per language and label until the next start(). The newline keeps pairs apart that
    // would otherwise join to the same key, such as "a" + "bc" and "ab" + "c".
    if (reportedMissing_.insert(language + '\n' + label).second)
        log::warn("localization: no term \"" + label + "\" in " + language);
    if (auto* text = findTerm(kDefaultLanguage, label)) return *text;
    return label;
}

// Does not call the listener now; a caller that needs the current text fetches it itself, as
// onEnable does. Dropping the returned subscription unsubscribes at once.
LanguageSubscription Localization::onLanguageChanged(std::function<void()> listener) {
    LanguageSubscription s;
    s.id_ = listeners_->nextId++;
    s.table_ = listeners_;
    listeners_->listeners.emplace(s.id_, std::move(listener));
    return s;
}

Localization& localization() {
    static Localization kit;
    if (!kit.started()) kit.start();
    return kit;
}

// ---------------------------------------------------------------------------

void Localize::describe(ComponentFields& f) {
    f.field("term", &Localize::term);
}

void Localize::setTerm(const std::string& newTerm) {
    term = newTerm;
    translate();
}

void Localize::translate() {
    auto& kit = localization();
    // Recorded before the early returns, so an empty term or a missing target also counts as
    // handled until the language changes.
    translatedVersion_ = kit.version();
    if (term.empty()) return;
    auto* target = gameObject() ? gameObject()->getComponent<TextTarget>() : nullptr;
    if (!target) {
        log::warn("localization: \"" + (gameObject() ? gameObject()->name : std::string("?")) +
                  "\" has a Localize but no text to write \"" + term + "\" into");
        return;
    }
    target->setText(kit.term(term));
}

void Localize::onEnable() {
    auto& kit = localization();
    // Assigning replaces any earlier subscription, so enabling twice leaves one listener. The
    // listener captures this, so it must not outlive the component; the subscription member sees
    // to that.
    subscription_ = kit.onLanguageChanged([this] { translate(); });
    // Keeps a text the caller completed ("Level 7") unless the language moved on.
    if (translatedVersion_ != kit.version()) translate();
}

void Localize::onDisable() {
    // No listener runs while disabled. A label written at version 2 and enabled again at version 3
    // is translated by onEnable.
    subscription_.reset();
}

void registerLocalizationComponents() {
    ComponentRegistry::instance().add<Localize>("Localize");
}

}  // namespace ink
