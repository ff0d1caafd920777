/*
 * Turns a parsed recipe into sound samples, then adapts finished clips for playback. Rendering
 * sums the notes into one interleaved float buffer, runs the master low-pass and echo over that
 * sum, scales the result to the recipe's peak and fades the end of a clip that does not loop.
 * Looping shapes several stages: note tails wrap round to the start, the master effects are warmed
 * up first, and resampling blends the last frame into the first. The mixer backend changes the
 * pitch of a rendered clip before encoding it as an in-memory WAV.
 */
#include "platform/audio/audio_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/audio/clip_recipe_data.h"

namespace ink {

using namespace synth;

namespace {

// Second-order low-pass or high-pass filter. set() replaces the coefficients but keeps the history
// in z1 and z2, so a cutoff can move in mid-note without restarting the filter.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    void set(bool highpass, double cutoff) {
        // The cap keeps the cutoff below half the sample rate. Above that, sin(w) turns negative
        // and the filter becomes unstable.
        double w = 2 * std::numbers::pi * std::min(cutoff, 0.45 * kRate) / kRate;
        double c = std::cos(w), alpha = std::sin(w) / std::numbers::sqrt2;  // Q = 1/sqrt(2): no resonance
        double a0 = 1 + alpha;
        double k = highpass ? (1 + c) / 2 : (1 - c) / 2;
        b0 = k / a0;
        b1 = (highpass ? -(1 + c) : (1 - c)) / a0;
        b2 = k / a0;
        a1 = -2 * c / a0;
        a2 = (1 - alpha) / a0;
    }
    double run(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Level while the note is held: a straight rise to 1, then a quadratic fall to sustain. With
// sustain 0.5, halfway through the decay gives 0.5 + 0.5 * 0.25 = 0.625. A decay of 0 skips its
// branch, so nothing divides by zero.
double adsLevel(const Envelope& e, double t) {
    double attack = std::max(e.attack, kMinRamp);
    if (t < attack) return t / attack;
    t -= attack;
    if (t < e.decay) {
        double u = 1 - t / e.decay;
        return e.sustain + (1 - e.sustain) * u * u;
    }
    return e.sustain;
}

// The release starts from the level reached at the end of the hold, so a note let go during its
// attack does not jump. If that level is 0.5, halfway through the release it is 0.5 * 0.25 =
// 0.125.
double envelopeLevel(const Envelope& e, double t, double hold) {
    if (t < hold) return adsLevel(e, t);
    double u = (t - hold) / std::max(e.release, kMinRamp);
    if (u >= 1) return 0;
    return adsLevel(e, hold) * (1 - u) * (1 - u);
}

// Smooths the saw's jump where the phase wraps, within one step dt on either side. It gives -1 at
// phase 0 and nearly 1 just before phase 1; subtracted from the raw saw, both sides meet at 0.
double polyBlep(double p, double dt) {
    if (p < dt) {
        p /= dt;
        return p + p - p * p - 1;
    }
    if (p > 1 - dt) {
        p = (p - 1) / dt;
        return p * p + p + p + 1;
    }
    return 0;
}

// Xorshift generator: a state of 0 would stay 0 for good, so it must be seeded with a nonzero
// value.
struct Noise {
    uint32_t state;
    double b0 = 0, b1 = 0, b2 = 0;
    double white() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
    // Sums three smoothed copies of the white noise, each with a different memory, so low
    // frequencies outweigh high ones.
    double pink() {
        double w = white();
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        return (b0 + b1 + b2 + w * 0.1848) * 0.25;
    }
};

// Adds one note to what is already in out, which must have its final size beforehand because the
// frame count is taken from it.
void renderNote(const Voice& v, const NoteEvent& n, bool loop, int channels, std::vector<float>& out) {
    const size_t frames = out.size() / static_cast<size_t>(channels);
    const size_t first = static_cast<size_t>(std::lround(n.start * kRate));
    const double release = std::max(v.envelope.release, kMinRamp);
    const size_t count = static_cast<size_t>(std::lround((n.hold + release) * kRate));
    const double bendTime = v.bendTime > 0 ? v.bendTime : n.hold;
    const bool modulated = v.bendSemitones != 0 || v.vibratoCents > 0;
    const double duration = n.hold + release;

    Biquad low, high;
    // Setting the lowest bit rules out a zero state; seeds 6 and 7 therefore give the same noise.
    Noise noise{n.seed | 1u};
    double phase = 0;
    double dt = n.hz * std::exp2(v.detuneCents / 1200) / kRate;
    // Equal-power panning: -1 is left only, 0 gives both sides about 0.707, and 1 is right only. A
    // mono clip ignores pan and uses a gain of 1.
    double theta = (v.pan + 1) * std::numbers::pi / 4;
    double gains[2] = {channels == 2 ? std::cos(theta) : 1.0, std::sin(theta)};

    for (size_t i = 0; i < count; ++i) {
        size_t at = first + i;
        // In a loop of 1000 frames, position 1050 lands on frame 50, so the tail sounds over the
        // start.
        if (loop)
            at %= frames;
        else if (at >= frames)
            break;
        double t = static_cast<double>(i) / kRate;
        if (i % 32 == 0) {  // filters sweep in small steps
            // The first sample also gets here, so the coefficients are set before either filter
            // runs.
            double u = std::min(1.0, t / duration);
            if (v.lowpass.on()) low.set(false, v.lowpass.from + (v.lowpass.to - v.lowpass.from) * u);
            if (v.highpass.on()) high.set(true, v.highpass.from + (v.highpass.to - v.highpass.from) * u);
        }
        if (modulated && !v.noise()) {
            double semis = v.bendSemitones * std::min(1.0, t / bendTime);
            if (v.vibratoCents > 0 && t > v.vibratoDelay) {
                // The vibrato's sine counts from the note's start, not from the delay, so fading
                // it in avoids a pitch jump.
                double fadeIn = std::min(1.0, (t - v.vibratoDelay) / 0.1);
                semis += fadeIn * v.vibratoCents / 100 * std::sin(2 * std::numbers::pi * v.vibratoRate * t);
            }
            // dt is rebuilt from the note's base pitch, so the detune has to be included again.
            dt = n.hz * std::exp2((semis + v.detuneCents / 100) / 12) / kRate;
        }
        double s = 0;
        switch (v.wave) {
            case Wave::Sine:
                s = std::sin(2 * std::numbers::pi * phase);
                break;
            case Wave::Triangle:
                s = 4 * std::abs(phase - 0.5) - 1;
                break;
            case Wave::Square:
                // The tanh rounds the square's edges, and the division brings its peaks back to 1.
                s = std::tanh(kSquareSoftness * std::sin(2 * std::numbers::pi * phase)) /
                    std::tanh(kSquareSoftness);
                break;
            case Wave::Saw:
                s = 2 * phase - 1 - polyBlep(phase, dt);
                break;
            case Wave::White:
                s = noise.white();
                break;
            case Wave::Pink:
                s = noise.pink();
                break;
        }
        phase += dt;
        phase -= std::floor(phase);
        if (v.lowpass.on()) s = low.run(s);
        if (v.highpass.on()) s = high.run(s);
        // The envelope comes after the filters, so their ringing also dies away with the release.
        s *= envelopeLevel(v.envelope, t, n.hold) * v.gain * n.gain;
        for (int c = 0; c < channels; ++c)
            out[at * static_cast<size_t>(channels) + static_cast<size_t>(c)] +=
                static_cast<float>(s * gains[c]);
    }
}

// Master low-pass and echo per channel. A looping clip runs them once to warm
// their state on its own end, so its start continues where its end leaves off.
void renderMaster(const ClipRecipe::Data& d, std::vector<float>& buf) {
    if (d.lowpass <= 0 && !d.echo.on()) return;
    const size_t ch = static_cast<size_t>(d.channels);
    const size_t frames = buf.size() / ch;
    const size_t delay = std::max<size_t>(1, static_cast<size_t>(std::lround(d.echo.time * kRate)));
    for (size_t c = 0; c < ch; ++c) {
        Biquad low;
        if (d.lowpass > 0) low.set(false, d.lowpass);
        std::vector<double> line(d.echo.on() ? delay : 0, 0.0);
        size_t pos = 0;
        // Without write the buffer stays dry and only the filter and delay line advance, so the
        // second pass does not process the effects twice.
        auto pass = [&](bool write) {
            for (size_t i = 0; i < frames; ++i) {
                double y = buf[i * ch + c];
                if (d.lowpass > 0) y = low.run(y);
                if (!line.empty()) {
                    double echoed = line[pos];
                    // With feedback and mix both 0.5, a single sample of 1 returns as 0.5, 0.25,
                    // 0.125 and so on.
                    line[pos] = y + d.echo.feedback * echoed;
                    pos = (pos + 1) % line.size();
                    y += d.echo.mix * echoed;
                }
                if (write) buf[i * ch + c] = static_cast<float>(y);
            }
        };
        if (d.loop) pass(false);
        pass(true);
    }
}

}  // namespace

AudioClip ClipRecipe::render(const std::string& name) const {
    const Data& d = *data_;
    AudioClip clip;
    clip.name = name;
    clip.channels = d.channels;
    clip.loops = d.loop;
    const size_t frames = std::max<size_t>(1, static_cast<size_t>(std::lround(d.length * kRate)));
    clip.samples.assign(frames * static_cast<size_t>(d.channels), 0.0f);
    for (auto& n : d.notes) renderNote(d.voices[n.voice], n, d.loop, d.channels, clip.samples);
    renderMaster(d, clip.samples);

    float peak = 0;
    for (float s : clip.samples) peak = std::max(peak, std::abs(s));
    // Measured after the master effects, since they change the peak. A silent clip gets scale 0
    // instead of a division by zero.
    float scale = peak > 0 ? static_cast<float>(d.peak) / peak : 0.0f;
    for (float& s : clip.samples) s = std::clamp(s * scale, -1.0f, 1.0f);
    if (!d.loop) {
        // A tail cut short by an authored length must not end on a step.
        size_t fade = std::min(frames, static_cast<size_t>(kTailFade * kRate));
        // Counts back from the last frame, which is multiplied by 0.
        for (size_t i = 0; i < fade; ++i)
            for (int c = 0; c < d.channels; ++c)
                clip.samples[(frames - 1 - i) * static_cast<size_t>(d.channels) + static_cast<size_t>(c)] *=
                    static_cast<float>(i) / static_cast<float>(fade);
    }
    return clip;
}

// Linear interpolation that changes speed and pitch together: 1000 frames at pitch 2 become 500.
AudioClip resampled(const AudioClip& clip, float pitch) {
    pitch = std::clamp(pitch, 0.25f, 4.0f);
    if (std::abs(pitch - 1.0f) < 1e-4f || clip.frames() == 0) return clip;
    AudioClip out = clip;
    const size_t ch = static_cast<size_t>(clip.channels);
    const size_t in = clip.frames();
    const size_t frames =
        std::max<size_t>(1, static_cast<size_t>(std::lround(static_cast<double>(in) / pitch)));
    // Taken from the rounded frame count rather than from pitch, so the output spans the whole
    // input and a loop still closes at its end.
    const double step = static_cast<double>(in) / static_cast<double>(frames);
    out.samples.assign(frames * ch, 0.0f);
    for (size_t i = 0; i < frames; ++i) {
        double pos = static_cast<double>(i) * step;
        size_t a = static_cast<size_t>(pos);
        size_t b = a + 1 < in ? a + 1 : (clip.loops ? 0 : in - 1);
        float frac = static_cast<float>(pos - static_cast<double>(a));
        for (size_t c = 0; c < ch; ++c)
            out.samples[i * ch + c] = clip.samples[a * ch + c] * (1 - frac) + clip.samples[b * ch + c] * frac;
    }
    return out;
}

// Writes a 44-byte header and 16-bit samples, low byte first whatever the host's byte order.
std::vector<uint8_t> encodeWav(const AudioClip& clip) {
    const uint32_t ch = static_cast<uint32_t>(clip.channels);
    const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    auto text = [&](const char* s) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(s[i]));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    text("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(ch);
    u32(AudioClip::kSampleRate);
    u32(AudioClip::kSampleRate * ch * 2);
    u16(ch * 2);
    u16(16);
    text("data");
    u32(dataBytes);
    for (float s : clip.samples) {
        // Scaling by 32767 keeps both -1 and 1 within 16 bits.
        auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        u16(static_cast<uint16_t>(v));
    }
    return out;
}

}  // namespace ink
