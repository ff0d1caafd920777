// The clock of the running game: frame time, the fixed physics step and the
// time scale. A time scale of 0 freezes physics, scaled waits and frame time.
#pragma once

namespace ink {

struct Time {
    static constexpr float kFixedDeltaTime = 0.02f;
    // Enough for the slowest frame a run may ask for (0.25 s); beyond, time is dropped
    // rather than letting steps pile up.
    static constexpr int kMaxStepsPerFrame = 16;

    float timeScale = 1.0f;
    float deltaTime = 0;          // scaled seconds of this frame; the step's length inside a physics step
    float unscaledDeltaTime = 0;  // real seconds of this frame
    float fixedDeltaTime = kFixedDeltaTime;
    double time = 0;                  // scaled seconds since start
    double fixedTime = 0;             // scaled seconds simulated by physics steps
    double realtimeSinceStartup = 0;  // real seconds since start
    long long frameCount = 0;
    bool inFixedStep = false;
};

// The clock of the running engine.
Time& gameTime();

}  // namespace ink
