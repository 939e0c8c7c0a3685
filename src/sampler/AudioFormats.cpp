/*
 * Registers the audio formats the sampler can decode, so the format manager can open those files.
 */
#include "AudioFormats.h"

namespace tavi
{

void registerSampleFormats (juce::AudioFormatManager& formats)
{
    // The true flag makes WAV the manager's default format.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
#if JUCE_MAC || JUCE_IOS
    formats.registerFormat (new juce::CoreAudioFormat(), false);
#else
    formats.registerFormat (new juce::MP3AudioFormat(), false);
#endif
}

} // namespace tavi
