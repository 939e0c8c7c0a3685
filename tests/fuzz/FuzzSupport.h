#pragma once

// What the fuzz targets share: JUCE started once, one processor that plays on
// between inputs as it would in a host, a short sample file for the sampler's
// zones, and a scratch file for the readers that take a file.

#include <cstddef>
#include <cstdint>
#include <unistd.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include "core/PluginProcessor.h"
#include "core/ProcessorTestAccess.h"

namespace tavi::fuzz
{

// Seeds name this path in their zones, so that restored zones really play.
inline juce::File sampleFile()
{
    return juce::File ("/tmp/kolt-fuzz-sample.wav");
}

struct PlayHead : juce::AudioPlayHead
{
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (240.0);
        info.setPpqPosition (ppq);
        info.setTimeInSamples ((juce::int64) (ppq * 12000.0));
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
        return info;
    }
};

inline void writeSampleFile()
{
    juce::AudioBuffer<float> audio (2, 4000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto s = std::sin ((float) i * 0.05f) * 0.5f;
        audio.setSample (0, i, s);
        audio.setSample (1, i, -s);
    }

    const auto tmp = sampleFile().getSiblingFile ("kolt-fuzz-sample-" + juce::String (juce::Time::currentTimeMillis()) + ".wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (tmp), 48000.0, 2, 16, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    // Other runs may read the file at the same moment: replace it whole.
    tmp.moveFileTo (sampleFile());
}

// Never shut down: the framework's own statics may be gone by the time ours are.
inline void startJuce()
{
    static const bool started = (juce::initialiseJuce_GUI(), writeSampleFile(), true);
    juce::ignoreUnused (started);
}

struct Instrument
{
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 256;

    Instrument()
    {
        processor.setPlayConfigDetails (0, 2, kRate, kBlock);
        processor.setNonRealtime (true);
        processor.setPlayHead (&head);
        processor.prepareToPlay (kRate, kBlock);
    }

    // A few blocks with the sequencer playing from a place the input chooses, and
    // a few keys held, so that restored steps, kits and zones are all played.
    void play (const uint8_t* data, size_t size)
    {
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < std::min<size_t> (size, 64); ++i)
            h = (h ^ data[i]) * 16777619u;
        head.ppq = (double) (h % 512) * 0.25;

        auto* seqOn = processor.parameters.getParameter ("seqOn");
        seqOn->setValueNotifyingHost (1.0f);

        juce::AudioBuffer<float> buffer (2, kBlock);
        for (int b = 0; b < 4; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                for (const int note : { 36, 60, 84 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            if (b == 3)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            buffer.clear();
            processor.processBlock (buffer, midi);
            head.ppq += kBlock / kRate * 4.0; // 240 beats a minute
        }
    }

    TaviProcessor processor;
    PlayHead head;
};

inline Instrument& instrument()
{
    startJuce();
    static Instrument instance;
    return instance;
}

// A file of this process's own holding the input, for the readers that take a file.
inline juce::File scratchFile (const uint8_t* data, size_t size, const char* extension)
{
    static const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("kolt-fuzz-" + juce::String ((int) ::getpid()));
    dir.createDirectory();
    auto file = dir.getChildFile (juce::String ("input") + extension);
    file.replaceWithData (data, size);
    return file;
}

} // namespace tavi::fuzz
