// The clip animation player: named states made of keyframed tracks (position,
// scale, rotation, alpha, colour of the animator's object or a child), played
// once or looped, with calls made at times within a state and at its end. States
// are authored inline in a template or in resources/Animations/NAME.json.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/animation_listeners.h"
#include "platform/core/easing.h"
#include "platform/core/method_call.h"

namespace ink {

class ColorTarget;

enum class ClipProperty { Position, Scale, Rotation, Alpha, Color };
std::span<const char* const> enumNames(ClipProperty);

// One to four numbers: a number, [x, y], [x, y, z] or a colour ([r, g, b, a] or "#rrggbb").
struct ClipValue {
    float v[4] = {0, 0, 0, 0};
    int count = 0;
};

template <>
struct FieldCodec<ClipValue> {
    static bool read(ClipValue& v, const Json& j, ReadContext& ctx);
    static Json write(const ClipValue& v, const WriteContext&);
    static void copy(ClipValue& d, const ClipValue& s, const CopyContext&) { d = s; }
};

struct ClipKey {
    float time = 0;  // seconds
    ClipValue value;
    Ease curve = Ease::Linear;  // shapes the segment that starts here
    static void describe(FieldList<ClipKey>& f);
};

struct ClipTrack {
    std::string path;  // child below the animator, "" for its own object
    ClipProperty property = ClipProperty::Position;
    std::vector<ClipKey> keys;  // by time
    static void describe(FieldList<ClipTrack>& f);
};

struct ClipEvent {
    float time = 0;
    std::string name;  // for C++ listeners
    MethodCall call;   // may be empty
    static void describe(FieldList<ClipEvent>& f);
};

struct ClipState {
    std::string name;
    bool loop = false;
    float speed = 1;
    float length = -1;  // seconds; below 0: the last key or event
    std::vector<ClipTrack> tracks;
    std::vector<ClipEvent> events;
    std::vector<MethodCall> onEnd;  // once per play, when a state that does not loop ends

    float duration() const;
    static void describe(FieldList<ClipState>& f);
};

// Reads and checks a state (key order, values that fit their property).
template <>
struct FieldCodec<ClipState> {
    static bool read(ClipState& v, const Json& j, ReadContext& ctx);
    static Json write(const ClipState& v, const WriteContext& ctx);
    static void copy(ClipState& d, const ClipState& s, const CopyContext& ctx);
};

// The states of resources/Animations/NAME.json ({"states": [...]}), cached;
// nullptr (with the errors logged once) when missing or broken.
const std::vector<ClipState>* loadClipLibrary(const std::string& resourcePath);

class ClipAnimator : public Component {
  public:
    std::vector<ClipState> states;  // authored inline; these win over the library's
    std::string clips;              // "Animations/PanelGamePlay", optional
    std::string playOnStart;        // state to play when started, unless one was played before
    bool unscaledTime = false;      // keeps running while the time scale is 0 (pop-ups during ads)

    // Plays a state from its beginning; a state that is already playing goes on untouched.
    void play(const std::string& state);
    // Restarts a state at a normalised time (0 is its beginning), playing or not.
    void play(const std::string& state, float normalizedTime);
    void stop();

    bool hasState(const std::string& state) const;
    bool isPlaying() const { return playing_; }
    bool isPlaying(const std::string& state) const { return playing_ && current_ && current_->name == state; }
    // The state played last (it stays current once ended), "" before any.
    const std::string& currentState() const;
    // 0 at the start, 1 at the end; beyond 1 while a looping state repeats.
    float normalizedTime() const;

    // C++ hooks: a state ended (not looping), an event of the playing state passed.
    Listeners<const std::string&> ended;
    Listeners<const std::string&, const ClipEvent&> eventPassed;

    void awake() override;
    void start() override;
    void update() override;
    static void describe(ComponentFields& f);

  private:
    struct GraphicBinding {
        Ref<Component> life;
        ColorTarget* target = nullptr;
    };
    struct TrackBinding {
        Ref<GameObject> object;
        std::vector<GraphicBinding> graphics;  // alpha and colour tracks
    };

    void playByName(const std::string& state) { play(state); }
    void collectStates() const;
    const ClipState* find(const std::string& state) const;
    void begin(const ClipState& state, float time);
    void bind(const ClipState& state);
    void sample(float time);
    void applyTrack(const ClipTrack& track, TrackBinding& binding, float time);
    // Fires the events passed in (from, to] (or [from, to] on a fresh play); false when a callback replaced
    // the play.
    bool fireEvents(float from, float to, unsigned serial);
    bool stillCurrent(unsigned serial) const { return serial == serial_; }
    void invoke(const MethodCall& call) const;

    mutable std::vector<const ClipState*> all_;  // gathered on first use
    mutable bool collected_ = false;
    const ClipState* current_ = nullptr;
    std::vector<TrackBinding> bindings_;
    struct BaseAlpha {
        Ref<Component> life;  // a graphic made later at the same address starts afresh
        float alpha = 1;
    };
    std::map<const ColorTarget*, BaseAlpha> baseAlpha_;  // as authored, before any alpha track
    float time_ = 0;                                     // seconds into the state
    bool playing_ = false;
    bool fresh_ = false;  // nothing passed yet: events at the start time still fire
    unsigned serial_ = 0;
};

}  // namespace ink
