#pragma once

// The output meter beside the master volume: fourteen segments of 3 dB from -42 dBFS,
// the last three red. It reads the last block's peaks itself, 30 times a second, and
// falls by a fixed factor per tick so a transient stays visible. Message thread only.

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavi::panel
{
class PanelMeter : public juce::Component,
                   private juce::Timer
{
public:
    // Returns the left and right output peaks of the last block, linear.
    using PeakSource = std::function<std::pair<float, float>()>;

    explicit PanelMeter (PeakSource source = {});
    void setPeakSource (PeakSource source) { peaks = std::move (source); }

    static constexpr int kTickMs = 33;
    static constexpr int kSegments = 14;
    static constexpr float kFall = 0.82f;

    // One timer tick; public so tests can step time.
    void tick();
    float level() const noexcept { return displayed; }
    // Segments lit for a linear level.
    static int litSegments (float level);

    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void timerCallback() override { tick(); }

    PeakSource peaks;
    float displayed = 0.0f;
    int lit = -1;
};
} // namespace tavi::panel
