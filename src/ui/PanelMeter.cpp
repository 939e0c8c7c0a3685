/*
 * Drives the output meter from a peak source polled by its own timer. Each tick takes the louder
 * channel, then either holds that peak or lets the shown level fall by kFall, and maps the result
 * to a count of lit segments. Only a change in that count repaints, and paint draws from the
 * stored count alone. Accessibility reports the same falling linear level, spoken in dBFS.
 */
#include "ui/PanelMeter.h"

#include "ui/Palette.h"
#include "ui/Type.h"

namespace tavi::panel
{
PanelMeter::PanelMeter (PeakSource source) : peaks (std::move (source))
{
    setTitle ("Output level");
    lit = litSegments (0.0f);
    startTimer (kTickMs);
}

// Each segment is 42 / 14 = 3 dB above -42 dBFS. A level of 0.5 gives -6.02 + 42 = 35.98, times 14
// / 42 = 11.99, so 12 are lit; 1.0 lights all 14. Silence maps to -6, which lights none.
int PanelMeter::litSegments (float level)
{
    const float db = level > 1.0e-5f ? 20.0f * std::log10 (level) + 42.0f : -18.0f;
    return (int) std::round (db * (float) kSegments / 42.0f); // half away from zero
}

void PanelMeter::tick()
{
    float peak = 0.0f;
    if (peaks)
    {
        const auto [l, r] = peaks();
        peak = std::max (l, r);
    }
    // The shown level decays 18% per 33 ms tick: from 1.0, the next quiet tick shows 0.82, which
    // is 13 segments.
    displayed = peak > displayed ? peak : displayed * kFall;
    // Only what is drawn decides a repaint: a quiet meter costs nothing.
    const int nowLit = litSegments (displayed);
    if (nowLit != lit)
    {
        lit = nowLit;
        repaint();
    }
}

void PanelMeter::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setFont (type::mono (8.0f, 0.1f));
    g.setColour (pc::faint);
    g.drawText ("OUT", 0, 0, juce::jmin (w, 26), h, juce::Justification::centredLeft, false);
    for (int i = 0; i < kSegments; ++i)
    {
        // The first eleven lit segments are green and segments 11 to 13 red; unlit ones use a
        // fixed dark colour.
        g.setColour (i < lit ? (i <= 10 ? pc::green : pc::accent) : juce::Colour (0xFF3A332A));
        g.fillRoundedRectangle ((float) (28 + 6 * i), (float) h * 0.5f - 7.0f, 4.0f, 14.0f, 1.0f);
    }
}

std::unique_ptr<juce::AccessibilityHandler> PanelMeter::createAccessibilityHandler()
{
    struct Level : juce::AccessibilityValueInterface
    {
        explicit Level (PanelMeter& m) : meter (m) {}
        bool isReadOnly() const override { return true; }
        double getCurrentValue() const override { return meter.level(); }
        void setValue (double) override {}
        juce::String getCurrentValueAsString() const override
        {
            const float l = meter.level();
            return l > 1.0e-5f ? juce::String (20.0f * std::log10 (l), 1) + " dB" : juce::String ("silent");
        }
        void setValueAsString (const juce::String&) override {}
        AccessibleValueRange getRange() const override { return { { 0.0, 1.0 }, 0.0 }; }
        PanelMeter& meter;
    };
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::progressBar, juce::AccessibilityActions {},
        juce::AccessibilityHandler::Interfaces { std::make_unique<Level> (*this) });
}
} // namespace tavi::panel
