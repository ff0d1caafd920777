/*
 * Reads keyframed states from JSON, checks them and plays them on a tree of objects. ClipAnimator
 * gathers its own states and those of a shared library, and play looks one up by name. begin then
 * binds each track to its object and shows the first pose, and update moves the time on, samples
 * the tracks and fires the events passed. Any callback may start or stop a state, so serial_
 * changes with each begin and stop, and update gives up once its serial is out of date.
 */
#include "platform/animation/clip_animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/frame_stats.h"
#include "platform/core/log.h"
#include "platform/render/draw_list.h"
#include "platform/ui/canvas.h"

namespace ink {

// The order matches kShapes, which is indexed by the enum's value; a new property needs an entry
// in both.
std::span<const char* const> enumNames(ClipProperty) {
    static const char* const names[] = {"position", "scale", "rotation", "alpha", "color"};
    return names;
}

// --- data ----------------------------------------------------------------

bool FieldCodec<ClipValue>::read(ClipValue& v, const Json& j, ReadContext& ctx) {
    // Three forms are accepted: 0.5 becomes one component, a colour string becomes four, and an
    // array keeps its own length. count tells later code how many of the floats are meant.
    v = {};
    if (j.is_number()) {
        v.v[0] = j.get<float>();
        v.count = 1;
        return true;
    }
    if (j.is_string()) {
        Color c;
        if (!FieldCodec<Color>::read(c, j, ctx)) return false;
        v = {{c.r, c.g, c.b, c.a}, 4};
        return true;
    }
    // The limit of 4 keeps the read inside the value's storage.
    if (!j.is_array() || j.empty() || j.size() > 4)
        return ctx.error("expected a number, an array of 1 to 4 numbers or a colour, found " +
                         jsonTypeName(j)),
               false;
    if (!readFloats(v.v, j.size(), j.size(), j, ctx)) return false;
    v.count = static_cast<int>(j.size());
    return true;
}

// A single component goes out as a bare number. A colour that was read from a string goes out as
// an array of four numbers, which reads back to the same value.
Json FieldCodec<ClipValue>::write(const ClipValue& v, const WriteContext&) {
    if (v.count == 1) return v.v[0];
    Json out = Json::array();
    for (int i = 0; i < v.count; ++i) out.push_back(v.v[i]);
    return out;
}

void ClipKey::describe(FieldList<ClipKey>& f) {
    f.field("time", &ClipKey::time);
    f.field("value", &ClipKey::value);
    f.field("curve", &ClipKey::curve);
}

void ClipTrack::describe(FieldList<ClipTrack>& f) {
    f.field("path", &ClipTrack::path);
    f.field("property", &ClipTrack::property);
    f.field("keys", &ClipTrack::keys);
}

void ClipEvent::describe(FieldList<ClipEvent>& f) {
    f.field("time", &ClipEvent::time);
    f.field("name", &ClipEvent::name);
    f.field("call", &ClipEvent::call);
}

void ClipState::describe(FieldList<ClipState>& f) {
    f.field("name", &ClipState::name);
    f.field("loop", &ClipState::loop);
    f.field("speed", &ClipState::speed);
    f.field("length", &ClipState::length);
    f.field("tracks", &ClipState::tracks);
    f.field("events", &ClipState::events);
    f.field("onEnd", &ClipState::onEnd);
}

// An explicit length wins, even 0 or one shorter than the keys. Otherwise the latest key or event
// decides: keys up to 1.2 and an event at 1.5 give 1.5. Looking at the last key is enough because
// checkState demands ordered times.
float ClipState::duration() const {
    if (length >= 0) return length;
    float d = 0;
    for (auto& t : tracks)
        if (!t.keys.empty()) d = std::max(d, t.keys.back().time);
    for (auto& e : events) d = std::max(d, e.time);
    return d;
}

namespace {

// Built once and shared by read, write and copy, so the three handle the same fields.
const FieldList<ClipState>& stateFields() {
    static const FieldList<ClipState> fields = [] {
        FieldList<ClipState> f;
        ClipState::describe(f);
        return f;
    }();
    return fields;
}

// How many numbers a key of each property may carry.
struct ValueShape {
    int min, max;
    const char* what;
};
constexpr ValueShape kShapes[] = {
    {2, 3, "[x, y] or [x, y, z]"},          // position
    {2, 3, "[x, y] or [x, y, z]"},          // scale
    {1, 3, "an angle or [x, y, z]"},        // rotation
    {1, 1, "a number from 0 to 1"},         // alpha
    {3, 4, "[r, g, b, a] or \"#rrggbb\""},  // colour
};

// Goes on after a mistake, so that one load reports everything wrong with the state.
bool checkState(const ClipState& s, ReadContext& ctx) {
    bool ok = true;
    if (s.name.empty()) ctx.member("name").error("a state needs a name"), ok = false;
    // Written as a negation so that a NaN is turned down too.
    if (!(s.speed > 0)) ctx.member("speed").error("speed must be above 0"), ok = false;
    for (size_t t = 0; t < s.tracks.size(); ++t) {
        const ClipTrack& track = s.tracks[t];
        ReadContext tc = ctx.member("tracks").element(t);
        if (track.keys.empty()) tc.member("keys").error("a track needs at least one key"), ok = false;
        const ValueShape& shape = kShapes[static_cast<int>(track.property)];
        for (size_t k = 0; k < track.keys.size(); ++k) {
            const ClipKey& key = track.keys[k];
            ReadContext kc = tc.member("keys").element(k);
            if (key.value.count < shape.min || key.value.count > shape.max)
                kc.member("value").error(std::string("expected ") + shape.what), ok = false;
            // Equal times are allowed; only a step back is an error.
            if (key.time < 0 || (k > 0 && key.time < track.keys[k - 1].time))
                kc.member("time").error("key times must be 0 or more and in order"), ok = false;
        }
    }
    for (size_t e = 0; e < s.events.size(); ++e)
        if (s.events[e].time < 0)
            ctx.member("events").element(e).member("time").error("must be 0 or more"), ok = false;
    return ok;
}

}  // namespace

bool FieldCodec<ClipState>::read(ClipState& v, const Json& j, ReadContext& ctx) {
    v = {};
    if (!j.is_object()) return ctx.error("expected a state object, found " + jsonTypeName(j)), false;
    bool ok = readFields(stateFields().fields(), &v, j, ctx);
    // checkState stands first so that it runs even when reading a field has failed.
    return checkState(v, ctx) && ok;
}

Json FieldCodec<ClipState>::write(const ClipState& v, const WriteContext& ctx) {
    return writeFields(stateFields().fields(), &v, ctx);
}

void FieldCodec<ClipState>::copy(ClipState& d, const ClipState& s, const CopyContext& ctx) {
    copyFields(stateFields().fields(), &d, &s, ctx);
}

// Returns the states of a library file, or null if it cannot be used. The result is cached per
// path for the whole run, failures included, so a bad file is loaded and logged once. Entries are
// never removed and map nodes do not move, so animators can keep pointers to the states.
const std::vector<ClipState>* loadClipLibrary(const std::string& resourcePath) {
    struct Entry {
        bool ok = false;
        std::vector<ClipState> states;
    };
    static std::map<std::string, Entry> cache;
    auto [it, inserted] = cache.try_emplace(resourcePath);
    Entry& entry = it->second;
    if (!inserted) return entry.ok ? &entry.states : nullptr;

    std::string error;
    auto json = resources().loadJson(resourcePath, &error);
    if (!json) {
        log::error("clip library " + resourcePath + ": " + error);
        return nullptr;
    }
    std::vector<std::string> errors;
    ReadContext ctx;
    ctx.file = resources().filePath(resourcePath);
    ctx.errors = &errors;
    if (!json->is_object() || !json->contains("states")) {
        ctx.error("expected {\"states\": [...]}");
    } else {
        ReadContext sc = ctx.member("states");
        FieldCodec<std::vector<ClipState>>::read(entry.states, (*json)["states"], sc);
    }
    for (auto& e : errors) log::error(e);
    // One error turns down the whole library, not just the state it was found in.
    entry.ok = errors.empty();
    return entry.ok ? &entry.states : nullptr;
}

// --- player --------------------------------------------------------------

void ClipAnimator::describe(ComponentFields& f) {
    f.field("states", &ClipAnimator::states);
    f.field("clips", &ClipAnimator::clips);
    f.field("playOnStart", &ClipAnimator::playOnStart);
    f.field("unscaledTime", &ClipAnimator::unscaledTime);
    f.method("Play", &ClipAnimator::playByName);
}

// Runs once, on first need. An animator's own states go in first and a library state is added only
// if its name is still free, so own states override shared ones. all_ points into the states
// vector, which must not grow or shrink afterwards.
void ClipAnimator::collectStates() const {
    if (collected_) return;
    collected_ = true;
    for (auto& s : states) all_.push_back(&s);
    if (clips.empty()) return;
    if (auto* library = loadClipLibrary(clips))
        for (auto& s : *library)
            if (!find(s.name)) all_.push_back(&s);
}

const ClipState* ClipAnimator::find(const std::string& state) const {
    for (auto* s : all_)
        if (s->name == state) return s;
    return nullptr;
}

bool ClipAnimator::hasState(const std::string& state) const {
    collectStates();
    return find(state) != nullptr;
}

// Still names the last state after it has ended or been stopped.
const std::string& ClipAnimator::currentState() const {
    static const std::string none;
    return current_ ? current_->name : none;
}

// A loop's time is not wrapped, so this counts rounds: 2.5 s into a 1 s loop gives 2.5. A state
// without length reports 1.
float ClipAnimator::normalizedTime() const {
    if (!current_) return 0;
    float d = current_->duration();
    return d > 0 ? time_ / d : 1.0f;
}

void ClipAnimator::awake() {
    collectStates();
}

void ClipAnimator::start() {
    // A state that was played before start ran is kept.
    if (!current_ && !playOnStart.empty()) play(playOnStart);
}

// Asking for the state that is already playing does not restart it; the overload with a time does.
void ClipAnimator::play(const std::string& state) {
    if (isPlaying(state)) return;
    play(state, 0);
}

void ClipAnimator::play(const std::string& state, float normalizedTime) {
    collectStates();
    const ClipState* s = find(state);
    // An unknown name is logged and whatever is playing goes on.
    if (!s) {
        std::string owner = gameObject() ? gameObject()->name : "?";
        log::error("animator on \"" + owner + "\": no state \"" + state + "\"");
        return;
    }
    // The time is a share of the length: 0.5 in a 2 s state starts at 1 s. Negative values start
    // at 0.
    begin(*s, std::max(0.0f, normalizedTime) * s->duration());
}

// Leaves the pose and the current state as they are. The new serial makes an update that is in the
// middle of its callbacks stop too.
void ClipAnimator::stop() {
    playing_ = false;
    ++serial_;
}

void ClipAnimator::begin(const ClipState& state, float time) {
    ++serial_;
    current_ = &state;
    // Only a loop may start beyond its length; other states are held at their end.
    time_ = state.loop || time < state.duration() ? time : state.duration();
    playing_ = true;
    // Lets an event that sits exactly on the starting time fire in the first update.
    fresh_ = true;
    bind(state);
    sample(time_);  // show the first pose now, not a frame late
}

// Looks up the objects of all tracks once per begin, so children added or renamed later are not
// noticed until the next one.
void ClipAnimator::bind(const ClipState& state) {
    // One binding per track, also for those that find no object, because sample pairs the two
    // lists by index.
    bindings_.assign(state.tracks.size(), {});
    GameObject* self = gameObject();
    if (!self) return;
    for (size_t i = 0; i < state.tracks.size(); ++i) {
        const ClipTrack& track = state.tracks[i];
        GameObject* o = track.path.empty() ? self : self->find(track.path);
        if (!o) {
            log::error("animator on \"" + self->name + "\", state \"" + state.name + "\": no child \"" +
                       track.path + "\"");
            continue;
        }
        TrackBinding& b = bindings_[i];
        b.object = o;
        auto addGraphics = [&b](GameObject& obj) {
            for (auto& c : obj.components())
                if (auto* t = dynamic_cast<ColorTarget*>(c.get())) b.graphics.push_back({c.get(), t});
        };
        // Colour touches the graphics of this one object, while alpha may reach its whole subtree.
        if (track.property == ClipProperty::Color) {
            addGraphics(*o);
        } else if (track.property == ClipProperty::Alpha) {
            // A canvas group fades its whole subtree; without one every graphic below fades.
            if (auto* group = o->getComponent<CanvasGroup>()) {
                b.graphics.push_back({group, group});
            } else {
                std::vector<GameObject*> stack{o};
                while (!stack.empty()) {
                    GameObject* g = stack.back();
                    stack.pop_back();
                    addGraphics(*g);
                    for (auto& ch : g->children()) stack.push_back(ch.get());
                }
            }
            for (auto& g : b.graphics) {
                BaseAlpha& base = baseAlpha_[g.target];
                // The starting alpha is stored once per target, not on each begin. Otherwise a
                // state replayed after a fade to 0 would take 0 as its base and stay invisible. An
                // empty life marks a new entry or a component that is gone, so its slot is filled
                // afresh.
                if (!base.life) base = {g.life, g.target->color().a};
            }
        }
    }
}

namespace {

// Needs at least one key. Without a second key the first value holds as it is. Between 2 and 6 at
// a fraction of 0.25 the result is 3; components that only the first key has stay unchanged.
ClipValue valueAt(const std::vector<ClipKey>& keys, float time) {
    auto [a, b, f] = segmentAt(keys, time);
    if (!b) return a->value;
    ClipValue out = a->value;
    for (int i = 0; i < std::min(a->value.count, b->value.count); ++i)
        out.v[i] = a->value.v[i] + (b->value.v[i] - a->value.v[i]) * f;
    return out;
}

Vec3 withComponents(Vec3 current, const ClipValue& v) {
    if (v.count == 1) return {current.x, current.y, v.v[0]};  // a bare rotation turns about z
    // Two numbers leave z as it is, so [x, y] keys do not disturb an object's depth.
    return {v.v[0], v.v[1], v.count > 2 ? v.v[2] : current.z};
}

}  // namespace

void ClipAnimator::applyTrack(const ClipTrack& track, TrackBinding& binding, float time) {
    GameObject* o = binding.object.get();
    // The object may have been destroyed since bind, or never found.
    if (!o || track.keys.empty()) return;
    ClipValue v = valueAt(track.keys, time);
    switch (track.property) {
        case ClipProperty::Position:
            o->setLocalPosition(withComponents(o->localPosition(), v));
            break;
        case ClipProperty::Scale:
            o->setLocalScale(withComponents(o->localScale(), v));
            break;
        case ClipProperty::Rotation:
            o->setLocalEulerAngles(withComponents(o->localEulerAngles(), v));
            break;
        case ClipProperty::Alpha:
            // The key scales the stored alpha: a graphic that started at 0.8 with a key of 0.5
            // shows 0.4.
            for (auto& g : binding.graphics)
                if (g.life)
                    g.target->setColor(g.target->color().withAlpha(baseAlpha_[g.target].alpha * v.v[0]));
            break;
        case ClipProperty::Color:
            // A key of three numbers keeps the current alpha, so an alpha track can run beside it.
            for (auto& g : binding.graphics)
                if (g.life)
                    g.target->setColor({v.v[0], v.v[1], v.v[2], v.count > 3 ? v.v[3] : g.target->color().a});
            break;
    }
}

void ClipAnimator::sample(float time) {
    if (!current_) return;
    for (size_t i = 0; i < current_->tracks.size() && i < bindings_.size(); ++i)
        applyTrack(current_->tracks[i], bindings_[i], time);
}

void ClipAnimator::invoke(const MethodCall& call) const {
    if (call.empty()) return;
    // Calls without a target go to the animator's own object (or a parent) first.
    if (!call.target.rawPointer())
        if (const ComponentType* type = ComponentRegistry::instance().find(call.component))
            for (GameObject* o = gameObject(); o; o = o->parent())
                for (auto& c : o->components())
                    if (c->type() == type) {
                        // Works on a copy, so the stored call stays without a target and is looked
                        // up again next time.
                        MethodCall local = call;
                        local.target = o;
                        local.invoke();
                        return;
                    }
    call.invoke();
}

// Fires the events after from, up to and including to. With steps 0.2 to 0.3 and 0.3 to 0.4, an
// event at 0.3 fires in the first only. Returns false as soon as a callback has changed the state,
// and the caller must then leave the animator's fields alone.
bool ClipAnimator::fireEvents(float from, float to, unsigned serial) {
    const ClipState& state = *current_;
    for (auto& e : state.events) {
        bool passed = (fresh_ ? e.time >= from : e.time > from) && e.time <= to;
        if (!passed) continue;
        invoke(e.call);
        if (!stillCurrent(serial)) return false;
        eventPassed.notify(state.name, e);
        if (!stillCurrent(serial)) return false;
    }
    return true;
}

void ClipAnimator::update() {
    if (!playing_ || !current_) return;
    FramePhaseScope phase(FramePhase::Animation);
    const Time& clock = gameTime();
    // Unscaled time keeps an animation running while the game's own time is slowed or stopped.
    float dt = (unscaledTime ? clock.unscaledDeltaTime : clock.deltaTime) * current_->speed;
    const ClipState& state = *current_;
    // Taken before any callback runs, to compare against afterwards.
    const unsigned serial = serial_;
    const float d = state.duration();
    float from = time_;
    float to = time_ + dt;

    if (!state.loop) {
        bool ends = to >= d;
        time_ = std::min(to, d);
        // The pose is set before the events, so their callbacks see the objects where this frame
        // puts them.
        sample(time_);
        if (!fireEvents(from, time_, serial)) return;
        // Cleared only while the state is still current; a state begun by a callback needs its own
        // fresh_ left on.
        fresh_ = false;
        if (!ends) return;
        // Cleared before the calls, so that one of them can play this same state again.
        playing_ = false;
        for (auto& call : state.onEnd) {
            invoke(call);
            if (!stillCurrent(serial)) return;
        }
        ended.notify(state.name);
        return;
    }

    time_ = to;
    // A loop without length cannot be split into rounds, as that would divide by zero; it holds
    // its first pose.
    if (d <= 0) {
        if (!fireEvents(from, to, serial)) return;
        fresh_ = false;
        sample(0);
        return;
    }
    // Events fire once per loop they fall in, also across the loop boundary.
    constexpr int kMaxLoopsPerFrame = 64;
    // Each round sees the step in its own time. With a length of 1 and a step from 0.9 to 1.2, the
    // first round checks 0.9 to 1.2 and the second -0.1 to 0.2, which catches an event at 0.
    float loopStart = std::floor(from / d) * d;
    // A round that starts exactly at to is included, so its events at 0 fire now. After 64 rounds
    // the remaining events of a very long frame are dropped, though the time still moves on in
    // full.
    for (int n = 0; n < kMaxLoopsPerFrame && loopStart <= to; ++n, loopStart += d)
        if (!fireEvents(from - loopStart, to - loopStart, serial)) return;
    fresh_ = false;
    sample(std::fmod(time_, d));
}

}  // namespace ink
