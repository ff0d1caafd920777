/*
 * Turns the JSON of a sound recipe into the checked list of voices and timed notes that rendering
 * works from. ClipRecipe::parse reads the clip-wide settings, then hands each layer to Parser,
 * which appends voices and note events to the shared Data; sequences are unrolled here into single
 * notes with absolute times in seconds. The small readers report a problem and carry on with a
 * fallback, so one pass gathers as many errors as it can. Parse then compares the error count with
 * the one it started from, and the half-filled Data is dropped if it grew. Order matters: channels
 * and tempo are read before the layers that depend on them, and the length is settled after the
 * layers.
 */
#include "platform/audio/clip_recipe_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <sstream>

#include "platform/core/registry.h"

namespace ink {

using namespace synth;

namespace {

// Stream formatting keeps messages short: 20000 prints as "20000", where std::to_string would give
// "20000.000000".
std::string num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

bool isObject(const Json& j, const ReadContext& ctx) {
    if (j.is_object()) return true;
    ctx.error("expected an object, found " + jsonTypeName(j));
    return false;
}

// Reports unknown fields, so a misspelt key is an error and not a silently used default. The
// allowed names come in two parts so that a caller can add its own keys to a shared voice table.
// Callers make sure that obj is an object first.
void checkKeys(const Json& obj, const ReadContext& ctx, std::initializer_list<std::string_view> known,
               std::span<const std::string_view> more = {}) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = std::find(known.begin(), known.end(), it.key()) != known.end() ||
                  std::find(more.begin(), more.end(), it.key()) != more.end();
        if (!ok) ctx.member(it.key()).error("unknown field \"" + it.key() + "\"");
    }
}

// Writes out only on success, so a caller's preset value survives a wrong type or an out-of-range
// number. Both bounds are inclusive.
bool readNumber(const Json& v, const ReadContext& ctx, double lo, double hi, double& out) {
    if (!v.is_number()) {
        ctx.error("expected a number, found " + jsonTypeName(v));
        return false;
    }
    double d = v.get<double>();
    // Written as a negated "inside" test so that NaN, which fails every comparison, is refused
    // too.
    if (!(d >= lo && d <= hi)) {
        ctx.error("must be from " + num(lo) + " to " + num(hi) + ", found " + num(d));
        return false;
    }
    out = d;
    return true;
}

// Returns the fallback both for an absent key and for a bad value; only the bad value is reported.
// The fallback itself is not range-checked, so callers can pass one outside lo..hi, such as 0 for
// a tempo, to mean "not given".
double number(const Json& obj, const ReadContext& ctx, const char* key, double fallback, double lo,
              double hi) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    double out = fallback;
    readNumber(*it, ctx.member(key), lo, hi, out);
    return out;
}

// The index of the named option; 0 when the key is absent, -1 (reported) when the name is unknown.
template <size_t N>
int choice(const Json& obj, const ReadContext& ctx, const char* key,
           const std::array<const char*, N>& names) {
    auto it = obj.find(key);
    if (it == obj.end()) return 0;
    if (it->is_string())
        for (size_t i = 0; i < N; ++i)
            if (it->get<std::string>() == names[i]) return static_cast<int>(i);
    std::string known;
    for (auto* n : names) known += std::string(known.empty() ? "" : ", ") + n;
    ctx.member(key).error("expected one of " + known + ", found " + it->dump());
    return -1;
}

// "A4" is 440 Hz; a letter A to G, an optional # or b, an octave from -1 to 9.
std::optional<double> noteFrequency(std::string_view name) {
    // Semitones above C, indexed from the letter A. Octaves start at C, which is why A is 9 and C
    // is 0.
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2) return std::nullopt;
    // Lower-case note letters are accepted. The cast matters because toupper is undefined for
    // negative char values.
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int semitone = kSemitone[letter - 'A'];
    size_t i = 1;
    // The accidental may push the semitone out of 0..11, and the arithmetic below still holds:
    // "Cb4" gives -1, so (4 + 1) * 12 - 1 = 59, the same pitch as "B3".
    if (name[i] == '#')
        ++semitone, ++i;
    else if (name[i] == 'b')
        --semitone, ++i;
    std::string_view octave = name.substr(i);
    // Octave -1 is the only one with two characters. Its base is (-1 + 1) * 12 = 0, so the
    // semitone alone is the MIDI number.
    if (octave == "-1") return 440.0 * std::exp2((semitone - 69) / 12.0);
    if (octave.size() != 1 || octave[0] < '0' || octave[0] > '9') return std::nullopt;
    // For "A4" this is (4 + 1) * 12 + 9 = 69, the reference that gives exactly 440 Hz; "C5" gives
    // 72, three semitones higher, about 523.25 Hz.
    int midi = (octave[0] - '0' + 1) * 12 + semitone;
    return 440.0 * std::exp2((midi - 69) / 12.0);
}

// One pitch (a note name or a frequency) or a chord of them.
bool readPitches(const Json& v, const ReadContext& ctx, std::vector<double>& out) {
    // Appends to out only when the pitch is good. An array inside a chord ends in the last branch,
    // so chords cannot nest.
    auto one = [&](const Json& p, const ReadContext& at) {
        std::optional<double> hz;
        if (p.is_string()) {
            hz = noteFrequency(p.get<std::string>());
            if (!hz)
                at.error("unknown note \"" + p.get<std::string>() +
                         "\" (a letter A to G, an optional # or b, and an octave, e.g. \"C#5\")");
        } else if (p.is_number()) {
            double f = 0;
            if (readNumber(p, at, 20, 20000, f)) hz = f;
        } else {
            at.error("expected a note name or a frequency, found " + jsonTypeName(p));
        }
        if (hz) out.push_back(*hz);
        return hz.has_value();
    };
    if (!v.is_array()) return one(v, ctx);
    if (v.empty() || v.size() > 8) {
        ctx.error("a chord has 1 to 8 notes, found " + num(static_cast<double>(v.size())));
        return false;
    }
    bool ok = true;
    // The call stands before "&& ok" so that later notes are still checked after a bad one. The
    // good notes of a faulty chord stay in out.
    for (size_t i = 0; i < v.size(); ++i) ok = one(v[i], ctx.element(i)) && ok;
    return ok;
}

// A single number gives a constant cutoff (from equals to); a pair gives a moving one. An absent
// or faulty key leaves the default Sweep.
Sweep readSweep(const Json& obj, const ReadContext& ctx, const char* key) {
    Sweep s;
    auto it = obj.find(key);
    if (it == obj.end()) return s;
    ReadContext at = ctx.member(key);
    if (it->is_array()) {
        if (it->size() != 2) {
            at.error("expected a cutoff in Hz or [from, to], found an array of " + num(double(it->size())));
            return s;
        }
        // Read into a temporary so that a pair with one bad end does not leave a half-set sweep.
        Sweep r;
        if (readNumber((*it)[0], at.element(0), 20, 20000, r.from) &&
            readNumber((*it)[1], at.element(1), 20, 20000, r.to))
            s = r;
        return s;
    }
    if (readNumber(*it, at, 20, 20000, s.from)) s.to = s.from;
    return s;
}

// The voice fields shared by standalone layers and the "voice" of a sequence. A field read in
// readVoice must be listed here too, or checkKeys refuses it.
constexpr std::array<std::string_view, 10> kToneVoiceKeys = {
    "wave", "gain", "envelope", "vibrato", "bend", "lowpass", "highpass", "detune", "pan", "strum"};
constexpr std::array<std::string_view, 6> kNoiseVoiceKeys = {"color",   "gain",     "envelope",
                                                             "lowpass", "highpass", "pan"};

// Reads the sound of a layer without its timing or pitch. An unknown wave or color has been
// reported by choice and falls back to the first wave or to white, which keeps the enum value
// valid while the remaining fields are checked. The wave cast relies on kToneWaves listing its
// names in the order of the Wave enumerators.
Voice readVoice(const Json& obj, const ReadContext& ctx, bool noise, int channels) {
    Voice v;
    if (noise)
        v.wave = choice(obj, ctx, "color", kNoiseColors) == 1 ? Wave::Pink : Wave::White;
    else
        v.wave = static_cast<Wave>(std::max(0, choice(obj, ctx, "wave", kToneWaves)));
    v.gain = number(obj, ctx, "gain", 1, 0, 4);
    if (auto it = obj.find("envelope"); it != obj.end()) {
        ReadContext at = ctx.member("envelope");
        if (isObject(*it, at)) {
            checkKeys(*it, at, {"attack", "decay", "sustain", "release"});
            v.envelope.attack = number(*it, at, "attack", v.envelope.attack, 0, 10);
            v.envelope.decay = number(*it, at, "decay", v.envelope.decay, 0, 10);
            v.envelope.sustain = number(*it, at, "sustain", v.envelope.sustain, 0, 1);
            v.envelope.release = number(*it, at, "release", v.envelope.release, 0, 10);
        }
    }
    v.lowpass = readSweep(obj, ctx, "lowpass");
    v.highpass = readSweep(obj, ctx, "highpass");
    if (auto it = obj.find("vibrato"); it != obj.end()) {
        ReadContext at = ctx.member("vibrato");
        if (isObject(*it, at)) {
            checkKeys(*it, at, {"rate", "cents", "delay"});
            // These fallbacks apply only when a "vibrato" object is present: an empty one means 5
            // and 15, while a missing one leaves Voice's own defaults.
            v.vibratoRate = number(*it, at, "rate", 5, 0.1, 40);
            v.vibratoCents = number(*it, at, "cents", 15, 0, 200);
            v.vibratoDelay = number(*it, at, "delay", 0, 0, 10);
        }
    }
    if (auto it = obj.find("bend"); it != obj.end()) {
        ReadContext at = ctx.member("bend");
        if (isObject(*it, at)) {
            checkKeys(*it, at, {"semitones", "time"});
            v.bendSemitones = number(*it, at, "semitones", 0, -48, 48);
            v.bendTime = number(*it, at, "time", 0, 0, 10);
        }
    }
    v.detuneCents = number(obj, ctx, "detune", 0, -100, 100);
    v.strum = number(obj, ctx, "strum", 0, 0, 1);
    v.pan = number(obj, ctx, "pan", 0, -1, 1);
    if (obj.contains("pan") && channels != 2)
        ctx.member("pan").error("pan needs a stereo clip (\"channels\": 2)");
    return v;
}

// Collects the layers into data. Notes refer to their voice by index, which stays valid while the
// voices vector grows.
struct Parser {
    ClipRecipe::Data& data;
    // Beats per minute; 0 means that the clip gives no tempo. Set it before the first call to
    // layer, since sequences use it as their fallback.
    double clipTempo = 0;
    struct LayerSpan {
        std::string where;
        double lastStart = 0;
    };
    // One entry for each layer that is an object, with its latest note start. The last entry
    // belongs to the layer being read, and addChord updates it, so layer must push it before any
    // note is added.
    std::vector<LayerSpan> spans;

    // Adds one event per pitch, each delayed by the voice's strum. With a hold of 0.5 s and a
    // strum of 0.1 s, three notes start at 0, 0.1 and 0.2 s and hold 0.5, 0.4 and 0.3 s. If the
    // strum uses up the hold, a note still gets kMinRamp and then ends later than the others.
    void addChord(size_t voice, double start, double hold, const std::vector<double>& hz, double gain,
                  size_t layer) {
        const Voice& v = data.voices[voice];
        for (size_t k = 0; k < hz.size(); ++k) {
            NoteEvent e;
            e.voice = voice;
            e.start = start + static_cast<double>(k) * v.strum;
            // Strummed notes end together.
            e.hold = std::max(hold - static_cast<double>(k) * v.strum, kMinRamp);
            e.hz = hz[k];
            e.gain = gain;
            // Depends only on the layer's index and the count of notes so far, so the same recipe
            // yields the same seeds on each parse, while repeated hits in a sequence get different
            // ones.
            e.seed = static_cast<uint32_t>(0x9E3779B9u * (layer + 1) + 2654435761u * (data.notes.size() + 1));
            data.notes.push_back(e);
            spans.back().lastStart = std::max(spans.back().lastStart, e.start);
        }
    }

    void layer(const Json& j, const ReadContext& ctx, size_t index) {
        if (!isObject(j, ctx)) return;
        spans.push_back({ctx.where(), 0});
        if (!j.contains("type")) return ctx.error("missing \"type\" (one of tone, noise, sequence)");
        // The numbers tested below are positions in kLayerTypes: 1 is noise and 2 is sequence, so
        // reordering that table changes what gets read.
        int kind = choice(j, ctx, "type", kLayerTypes);
        if (kind < 0) return;
        if (kind == 2) return sequence(j, ctx, index);
        bool noise = kind == 1;
        if (noise)
            checkKeys(j, ctx, {"type", "start", "duration"}, kNoiseVoiceKeys);
        else
            checkKeys(j, ctx, {"type", "start", "duration", "note"}, kToneVoiceKeys);
        data.voices.push_back(readVoice(j, ctx, noise, data.channels));
        double start = number(j, ctx, "start", 0, 0, 60);
        double duration = 0;
        if (!j.contains("duration"))
            ctx.error("missing \"duration\" (seconds the sound holds before its release)");
        else
            readNumber(j["duration"], ctx.member("duration"), 0.001, 60, duration);
        // Noise has no pitch but still needs one event, so it carries a single dummy frequency of
        // 0. An empty list would add no note at all.
        std::vector<double> hz{0};
        if (!noise) {
            hz.clear();
            if (!j.contains("note"))
                ctx.error("missing \"note\" (a note name, a frequency or a chord)");
            else
                readPitches(j["note"], ctx.member("note"), hz);
        }
        // A duration of 0 here means that it was missing or refused. A chord with some bad notes
        // may still be added, which does no harm because the reported error makes parse discard
        // the data.
        if (duration > 0 && !hz.empty()) addChord(data.voices.size() - 1, start, duration, hz, 1, index);
    }

    // Unrolls the steps into note events, repeat times over. All of them share one voice, and
    // nothing is added unless every step and the tempo are good.
    void sequence(const Json& j, const ReadContext& ctx, size_t index) {
        checkKeys(j, ctx, {"type", "voice", "steps", "tempo", "start", "repeat", "gate"});
        double tempo = number(j, ctx, "tempo", clipTempo, 20, 400);
        if (tempo <= 0) ctx.error("needs a \"tempo\" in beats per minute, here or on the clip");
        double start = number(j, ctx, "start", 0, 0, 60);
        double gate = number(j, ctx, "gate", 0.9, 0.05, 1);
        // The range limit of 1 to 256 is applied before the cast, so the conversion to int cannot
        // overflow. A fraction is cut here and then reported by the next check.
        int repeat = static_cast<int>(number(j, ctx, "repeat", 1, 1, 256));
        if (j.contains("repeat") && !j["repeat"].is_number_integer())
            ctx.member("repeat").error("expected a whole number");

        bool noise = false;
        ReadContext vctx = ctx.member("voice");
        auto vit = j.find("voice");
        if (vit == j.end()) return ctx.error("missing \"voice\" (the sound every step plays)");
        if (!isObject(*vit, vctx)) return;
        // The voice's type is optional and defaults to tone. After an unknown type, reading goes
        // on as for a tone.
        if (auto t = vit->find("type"); t != vit->end()) {
            noise = t->is_string() && t->get<std::string>() == "noise";
            if (!noise && !(t->is_string() && t->get<std::string>() == "tone"))
                vctx.member("type").error("expected tone or noise, found " + t->dump());
        }
        if (noise)
            checkKeys(*vit, vctx, {"type"}, kNoiseVoiceKeys);
        else
            checkKeys(*vit, vctx, {"type"}, kToneVoiceKeys);
        data.voices.push_back(readVoice(*vit, vctx, noise, data.channels));
        size_t voice = data.voices.size() - 1;

        ReadContext sctx = ctx.member("steps");
        auto steps = j.find("steps");
        if (steps == j.end()) return ctx.error("missing \"steps\" ([[note, beats], ...])");
        if (!steps->is_array() || steps->empty())
            return sctx.error("expected a non-empty array of [note, beats] or [note, beats, gain], found " +
                              jsonTypeName(*steps));
        struct Step {
            std::vector<double> hz;  // empty: a rest
            double beats = 1, gain = 1;
        };
        std::vector<Step> parsed;
        bool ok = true;
        for (size_t i = 0; i < steps->size(); ++i) {
            const Json& s = (*steps)[i];
            ReadContext at = sctx.element(i);
            if (!s.is_array() || s.size() < 2 || s.size() > 3) {
                at.error("expected [note, beats] or [note, beats, gain], found " + jsonExcerpt(s));
                ok = false;
                continue;
            }
            Step step;
            // Beats run from 1/64 to 64. As with chords, the reader is called before "&& ok", so
            // one bad step does not hide errors in the next.
            ok = readNumber(s[1], at.element(1), 1.0 / 64, 64, step.beats) && ok;
            if (s.size() == 3) ok = readNumber(s[2], at.element(2), 0, 4, step.gain) && ok;
            const Json& what = s[0];
            if (what == "-") {
                // a rest: no pitch
            } else if (noise && what == "x") {
                step.hz = {0};
            } else if (noise) {
                at.element(0).error("a noise voice plays \"x\" (a hit) or \"-\" (a rest), found " +
                                    jsonExcerpt(what));
                ok = false;
            } else if (what == "x") {
                at.element(0).error("a tone voice plays a note or \"-\" (a rest), not \"x\"");
                ok = false;
            } else {
                ok = readPitches(what, at.element(0), step.hz) && ok;
            }
            parsed.push_back(step);
        }
        // Must come before the division below, because tempo is 0 when neither the sequence nor
        // the clip gives a usable one.
        if (!ok || tempo <= 0) return;
        double beat = 60.0 / tempo;
        double t = start;
        for (int r = 0; r < repeat; ++r)
            for (auto& step : parsed) {
                // The gate shortens the hold but not the spacing. At tempo 120 a beat is 0.5 s, so
                // a one-beat step with gate 0.9 holds 0.45 s and the next step starts at 0.5 s.
                // Rests add no note but still move the time on.
                if (!step.hz.empty()) addChord(voice, t, step.beats * beat * gate, step.hz, step.gain, index);
                t += step.beats * beat;
            }
    }

    // Length of a clip that gives none itself: the latest end of hold plus release over all notes,
    // plus room for the echo. The release counts as at least kMinRamp.
    double contentEnd() const {
        double end = 0;
        for (auto& n : data.notes)
            end = std::max(end, n.start + n.hold + std::max(data.voices[n.voice].envelope.release, kMinRamp));
        if (data.echo.on()) {
            // Until the repeats fall below 1%, at most three seconds more.
            double repeats = std::ceil(std::log(0.01) / std::log(std::max(data.echo.feedback, 0.01)));
            // With feedback 0.3 and time 0.25 s, 3.82 rounds up to 4 repeats, which adds 1 s.
            // Feedback 0.9 needs 44 repeats, or 11 s, and is cut to 3 s. The floor of 0.01 on the
            // feedback avoids the logarithm of 0 and gives one repeat.
            end += std::min(3.0, data.echo.time * std::max(1.0, repeats));
        }
        return end;
    }
};

}  // namespace

std::optional<ClipRecipe> ClipRecipe::parse(const Json& j, const std::string& file,
                                            std::vector<std::string>& errors) {
    // The caller's list may already hold errors from other recipes, so success is judged by
    // whether it grew, not by whether it is empty.
    const size_t before = errors.size();
    if (!j.is_object()) {
        errors.push_back(file + ": expected a recipe object, found " + jsonTypeName(j));
        return std::nullopt;
    }
    ReadContext ctx;
    ctx.file = file;
    ctx.errors = &errors;
    auto whole = [&](const std::string& what) { errors.push_back(file + ": " + what); };
    auto data = std::make_shared<Data>();
    checkKeys(j, ctx, {"channels", "length", "beats", "tempo", "loop", "peak", "lowpass", "echo", "layers"});

    // Read before the layers, because readVoice accepts "pan" only when the clip has two channels.
    if (auto it = j.find("channels"); it != j.end() && !(*it == 1 || *it == 2))
        ctx.member("channels").error("expected 1 (mono) or 2 (stereo), found " + it->dump());
    else if (it != j.end())
        data->channels = it->get<int>();
    if (auto it = j.find("loop"); it != j.end()) {
        if (it->is_boolean())
            data->loop = it->get<bool>();
        else
            ctx.member("loop").error("expected a boolean, found " + jsonTypeName(*it));
    }
    data->peak = number(j, ctx, "peak", kDefaultPeak, 0.01, 1);
    // The fallback 0 lies outside the accepted range, so it can only mean that no usable clip-wide
    // lowpass was given.
    data->lowpass = number(j, ctx, "lowpass", 0, 20, 20000);
    if (auto it = j.find("echo"); it != j.end()) {
        ReadContext at = ctx.member("echo");
        if (isObject(*it, at)) {
            checkKeys(*it, at, {"time", "feedback", "mix"});
            data->echo.time = number(*it, at, "time", 0.25, 0.01, 2);
            data->echo.feedback = number(*it, at, "feedback", 0.3, 0, 0.9);
            data->echo.mix = number(*it, at, "mix", 0.3, 0, 1);
        }
    }

    Parser parser{*data};
    parser.clipTempo = number(j, ctx, "tempo", 0, 20, 400);
    auto layers = j.find("layers");
    if (layers == j.end())
        whole("missing \"layers\" (the sounds the clip is made of)");
    else if (!layers->is_array() || layers->empty())
        ctx.member("layers").error("expected a non-empty array of layers, found " + jsonTypeName(*layers));
    else
        for (size_t i = 0; i < layers->size(); ++i)
            parser.layer((*layers)[i], ctx.member("layers").element(i), i);

    // Giving both is an error, but reading goes on with "length" so that later checks still run.
    if (j.contains("length") && j.contains("beats")) whole("give \"length\" or \"beats\", not both");
    if (j.contains("length"))
        data->length = number(j, ctx, "length", 0, 0.01, 60);
    else if (j.contains("beats")) {
        // Sixteen beats at tempo 120 give 16 * 60 / 120 = 8 s.
        double beats = number(j, ctx, "beats", 0, 0.25, 1024);
        if (parser.clipTempo <= 0)
            ctx.member("beats").error("needs the clip's \"tempo\"");
        else
            data->length = beats * 60 / parser.clipTempo;
    } else if (data->loop)
        whole("a looping clip needs its \"length\" (seconds) or \"beats\"");
    else
        data->length = parser.contentEnd();
    // The single range checks do not cover this: 1024 beats at tempo 20 would last 3072 s, and a
    // length taken from the content can also pass the limit.
    if (data->length > 60) whole("lasts " + num(data->length) + " s; a clip lasts at most 60 s");

    // Reported only when nothing else went wrong, since a faulty layer often adds no notes and the
    // message would just repeat its error. A sequence made only of rests ends up here.
    if (errors.size() == before && data->notes.empty()) whole("plays no notes");
    // Skipped when no usable length was found. A start exactly at the end counts as too late: in
    // an 8 s clip at tempo 120, a step after 16 full beats starts at 8 s and is refused.
    if (data->length > 0)
        for (auto& span : parser.spans)
            if (span.lastStart >= data->length)
                errors.push_back(span.where + ": a note starts at " + num(span.lastStart) +
                                 " s, at or after the clip's end (" + num(data->length) + " s)");

    if (errors.size() != before) return std::nullopt;
    ClipRecipe recipe;
    // From here on the data is const, so copies of the recipe can share it without copying the
    // notes.
    recipe.data_ = std::move(data);
    return recipe;
}

// Like the other getters, this needs a recipe that came from parse, since a default-constructed
// one has no data to point to.
double ClipRecipe::seconds() const {
    return data_->length;
}
int ClipRecipe::channels() const {
    return data_->channels;
}
bool ClipRecipe::loops() const {
    return data_->loop;
}

}  // namespace ink
