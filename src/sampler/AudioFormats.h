#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tavi
{

// WAV, AIFF, FLAC and Ogg Vorbis, then the platform's own reader: Core Audio on
// macOS (which also reads MP3), JUCE's MP3 reader elsewhere.
void registerSampleFormats (juce::AudioFormatManager& formats);

} // namespace tavi
