#pragma once

// The processor asks for its window here. The panel lives above the core and is linked
// in beside it; the definition sits in the panel's seam, so the core never sees a panel
// header. Message thread only.

class TaviProcessor;

namespace juce
{
class AudioProcessorEditor;
}

namespace tavi
{
juce::AudioProcessorEditor* makeEditor (TaviProcessor& processor);
}
