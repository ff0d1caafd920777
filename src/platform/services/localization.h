// The localisation kit: languages as JSON files of term -> text (one file per
// language, named after it), the current language remembered in the data folder,
// and retranslation of every live label when the language changes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/registry.h"
#include "platform/services/data_folder.h"

namespace ink {

// Anything that shows text a Localize component can fill (UI text, world text).
class TextTarget {
  public:
    virtual ~TextTarget() = default;
    virtual void setText(const std::string& text) = 0;
};

// Unsubscribes when destroyed or reset; safe to outlive the kit.
class LanguageSubscription {
  public:
    LanguageSubscription() = default;
    LanguageSubscription(LanguageSubscription&& o) noexcept;
    LanguageSubscription& operator=(LanguageSubscription&& o) noexcept;
    LanguageSubscription(const LanguageSubscription&) = delete;
    LanguageSubscription& operator=(const LanguageSubscription&) = delete;
    ~LanguageSubscription() { reset(); }
    void reset();
    bool active() const { return !table_.expired(); }

  private:
    friend class Localization;
    struct Table;
    std::weak_ptr<Table> table_;
    int id_ = 0;
};

class Localization {
  public:
    static constexpr const char* kDefaultLanguage = "English";
    static std::string defaultLanguagesDir();  // resources/Localization

    Localization();
    ~Localization();
    explicit Localization(const std::string& dataDir,
                          const std::string& languagesDir = defaultLanguagesDir());
    Localization(const Localization&) = delete;
    Localization& operator=(const Localization&) = delete;

    // Loads every language file and the remembered language; listeners hear of the change.
    void start(const std::string& dataDir = dataFolder(),
               const std::string& languagesDir = defaultLanguagesDir());
    bool started() const { return started_; }

    const std::string& currentLanguage() const { return current_; }
    // False (and nothing changes) for a language without a file. Remembers the choice.
    bool setCurrentLanguage(const std::string& name);
    bool isLanguageKnown(const std::string& name) const { return languages_.count(name) > 0; }
    std::vector<std::string> languages() const;  // sorted by name

    // The text of a term in the current language, else in English, else the term itself.
    std::string term(const std::string& label) const;
    // The same in a given language (for a language list written in each language's own name).
    std::string termIn(const std::string& language, const std::string& label) const;

    // Bumps whenever the language changes; labels compare it to skip needless rewrites.
    unsigned version() const { return version_; }
    [[nodiscard]] LanguageSubscription onLanguageChanged(std::function<void()> listener);

  private:
    using Terms = std::map<std::string, std::string, std::less<>>;
    void loadLanguages(const std::string& languagesDir);
    const std::string* findTerm(std::string_view language, std::string_view label) const;
    void changeTo(const std::string& name);
    void notify();

    std::map<std::string, Terms, std::less<>> languages_;
    std::string current_ = kDefaultLanguage;
    std::string settingsPath_;
    unsigned version_ = 1;
    bool started_ = false;
    mutable std::set<std::string, std::less<>> reportedMissing_;
    std::shared_ptr<LanguageSubscription::Table> listeners_;
};

// The kit the game uses; started on the data folder at first use if nobody started it.
Localization& localization();

// Sets the text of a sibling TextTarget to the translation of `term`, again
// whenever the language changes while it is live.
class Localize : public Component {
  public:
    std::string term;

    static void describe(ComponentFields& f);

    // Translates at once, also while hidden: callers read the text back right away.
    void setTerm(const std::string& newTerm);
    void translate();

    void onEnable() override;
    void onDisable() override;

  private:
    LanguageSubscription subscription_;
    unsigned translatedVersion_ = 0;  // 0: never written
};

void registerLocalizationComponents();

}  // namespace ink
