// Writes the fuzz targets' seed corpora: small valid files of every kind, made by
// the instrument's own writers. Built and run by hand when the formats change:
//   cmake --build build/fuzz --target KoltVessaFuzzSeeds
//   build/fuzz/tests/fuzz/KoltVessaFuzzSeeds tests/fuzz/corpus resources/factory-presets.json

#include <iostream>

#include "FuzzSupport.h"

#include "persistence/MidiMap.h"
#include "persistence/PresetFormat.h"

namespace
{
using namespace tavi;

void set (TaviProcessor& p, int index, float raw)
{
    // The raw value is mapped into the parameter's 0-to-1 range, and the host is notified as for a
    // user change.
    auto* param = p.parameters.getParameter (paramId (index));
    param->setValueNotifyingHost (param->convertTo0to1 (raw));
}

juce::MemoryBlock stateOf (TaviProcessor& p)
{
    // The bytes the processor saves as its state, the same form the state-block corpus holds.
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Three patterns with notes, locks, retrigs and conditions, and two sample zones.
void fillInstrument (TaviProcessor& p)
{
    // Sampling and sequencing are switched on first, so the state carries both sections.
    set (p, pid::sampleOn, 1.0f);
    set (p, pid::seqOn, 1.0f);
    for (int pattern = 0; pattern < 3; ++pattern)
    {
        // Each pattern is selected before its tracks are filled. The tracks are then written under
        // seqLock through liveSeq.
        p.selectPattern (pattern);
        {
            const juce::SpinLock::ScopedLockType lock (p.seqLock);
            for (int t = 0; t < 3; ++t)
            {
                auto& track = p.liveSeq.tracks[t];
                // The length grows with track and pattern. For example, pattern 2, track 2 gives 8
                // + 8 + 2 = 18 steps.
                track.length = 8 + 4 * t + pattern;
                track.scale = t % 3;
                // Only every third step (0, 3, 6, ...) triggers. Step 3 alone gets a retrig of
                // rate 4 with 3 hits, and step 6 alone gets a condition. Even steps add a second
                // note of 67, and odd steps leave it at -1.
                for (int s = 0; s < track.length; s += 3)
                {
                    auto& step = track.steps[s];
                    step.trig = 1;
                    step.notes[0] = (int8_t) (36 + 12 * t + s);
                    step.notes[1] = (int8_t) (s % 2 == 0 ? 67 : -1);
                    step.velocity = (uint8_t) (60 + s);
                    step.length = 0.5f + (float) s * 0.25f;
                    step.micro = (int8_t) (s % 5 - 2);
                    step.condition = s == 6 ? 0x12 : 0;
                    step.retrigRate = s == 3 ? 4 : 0;
                    step.retrigHits = s == 3 ? 3 : 0;
                    step.retrigDecay = -6;
                    step.setLock (pid::fACutoff, 400.0f + 100.0f * (float) s);
                    step.setLock (pid::fxWet, 30.0f);
                }
                // Step 1 never triggers a note here, so its lock flag and resonance lock are the
                // only data it carries.
                track.steps[1].lockTrig = 1;
                track.steps[1].setLock (pid::fARes, 40.0f);
            }
        }
        // Set after the lock is released, once per pattern: 2000, 2500 and 3000.
        p.kit[1][pid::fACutoff] = 2000.0f + 500.0f * (float) pattern;
    }

    // Both zones and the slice source point at the sample file main writes before this runs.
    const auto sample = fuzz::sampleFile().getFullPathName().toStdString();
    SampleZone low, high;
    low.path = high.path = sample;
    low.name = "low";
    // The low zone takes keys up to 59 and the high zone from 60 up, so the two meet without
    // overlap.
    low.keyHigh = 59;
    low.loopMode = LoopMode::forward;
    low.loopStart = 100;
    low.loopEnd = 3000;
    low.crossfade = 200;
    high.name = "high";
    high.keyLow = 60;
    high.root = 72;
    high.loopMode = LoopMode::pingPong;
    high.loopStart = 500;
    high.loopEnd = 3900;
    high.start = 10;
    high.end = 3990;
    high.tune = 25.0f;
    high.gain = -3.0f;
    high.pan = 0.5f;
    p.sampleData.zones = { low, high };
    p.sampleData.sliceSourcePath = sample;
    p.sampleData.sliceMarkers = { 0, 1000, 2000, 3000 };
    // Called after the zones and slices are replaced, so the processor works from the new zone
    // list.
    p.refreshSampleZones();
}

// An old project: one version-4 sequence and a kit of 100 values per track.
juce::MemoryBlock legacyState (TaviProcessor& p)
{
    // The state is taken from the processor's current bytes, and its "patterns" element is removed
    // so that only the seq and kit elements written below remain.
    auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (p).getData(), (int) stateOf (p).getSize());
    xml->removeChildElement (xml->getChildByName ("patterns"), true);

    juce::MemoryOutputStream seq;
    // Two ints lead each stream, written little-endian by MemoryOutputStream.
    seq.writeInt (4);
    seq.writeInt (159840);
    for (int t = 0; t < kNumTracks; ++t)
    {
        // Each track holds 64 raw Step structs. A step triggers where s % 4 equals t % 4, so track
        // 1 triggers on steps 1, 5, 9 and so on.
        for (int s = 0; s < 64; ++s)
        {
            Step step;
            if (s % 4 == t % 4)
            {
                step.trig = 1;
                step.notes[0] = (int8_t) (40 + t * 3);
                step.setLock (pid::fACutoff, 800.0f);
            }
            seq.write (&step, sizeof (Step));
        }
        // Three int32 follow each track's steps; the first one differs per track (16 + t).
        const int32_t trailer[3] = { 16 + t, 1, 1 };
        seq.write (trailer, sizeof (trailer));
    }
    xml->createNewChildElement ("seq")->setAttribute ("base64:data", seq.getMemoryBlock().toBase64Encoding());

    juce::MemoryOutputStream kit;
    // A header of 1, the track count and 4, then kNumTracks × 4 floats of 0, 100, 200, and so on.
    kit.writeInt (1);
    kit.writeInt (kNumTracks);
    kit.writeInt (4);
    for (int i = 0; i < kNumTracks * 4; ++i)
        kit.writeFloat (100.0f * (float) i);
    xml->createNewChildElement ("kit")->setAttribute ("base64:data", kit.getMemoryBlock().toBase64Encoding());

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

void write (const juce::File& dir, const char* name, const juce::MemoryBlock& data)
{
    // The target folder is created on demand, and any existing seed of that name is overwritten.
    dir.createDirectory();
    dir.getChildFile (name).replaceWithData (data.getData(), data.getSize());
    std::cout << dir.getChildFile (name).getFullPathName() << ": " << data.getSize() << " bytes\n";
}

void copy (const juce::File& from, const juce::File& dir, const char* name)
{
    juce::MemoryBlock data;
    from.loadFileAsData (data);
    write (dir, name, data);
}
} // namespace

int main (int argc, char** argv)
{
    // Exits with code 2 unless exactly a corpus folder and a bank file are given.
    if (argc != 3)
    {
        std::cerr << "usage: KoltVessaFuzzSeeds CORPUS-FOLDER FACTORY-BANK-JSON\n";
        return 2;
    }
    // JUCE is initialised before any processor is created or any file is written.
    juce::ScopedJuceInitialiser_GUI juce;
    // The sample file must exist before fillInstrument gives its path to the zones.
    fuzz::writeSampleFile();
    // Relative paths resolve against the working directory.
    const juce::File corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const juce::File bank = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    // A temporary file name is turned into a scratch folder for intermediate files.
    const auto scratch = juce::File::createTempFile ("seeds");
    scratch.createDirectory();

    TaviProcessor fresh;
    const auto freshState = stateOf (fresh);
    write (corpus.getChildFile ("FuzzStateBlock"), "fresh", freshState);

    TaviProcessor full;
    fillInstrument (full);
    const auto fullState = stateOf (full);
    write (corpus.getChildFile ("FuzzStateBlock"), "patterns-and-zones", fullState);
    // Built from the fresh processor's state, not the filled one.
    write (corpus.getChildFile ("FuzzStateBlock"), "legacy-seq-and-kit", legacyState (fresh));

    writePresetFile (scratch.getChildFile ("preset.tavi"), "Full", "Leads", fullState);
    writePresetFile (scratch.getChildFile ("fresh.tavi"), "Fresh", "", freshState);
    writeSoundFile (scratch.getChildFile ("sound.tavi"), "Track Two", "Basses", full.kit[1]);
    // The preset and sound files go into both file targets, so each fuzzer also starts from the
    // other format. fresh.tavi goes only to the preset target.
    for (const char* target : { "FuzzPresetFile", "FuzzSoundFile" })
    {
        const auto dir = corpus.getChildFile (target);
        copy (scratch.getChildFile ("preset.tavi"), dir, "preset.tavi");
        copy (scratch.getChildFile ("sound.tavi"), dir, "sound.tavi");
    }
    copy (scratch.getChildFile ("fresh.tavi"), corpus.getChildFile ("FuzzPresetFile"), "fresh.tavi");

    copy (bank, corpus.getChildFile ("FuzzFactoryBank"), "factory-presets.json");

    {
        // The braces end the map's lifetime before its file is copied below.
        MidiMap map (scratch.getChildFile ("midi-map.xml"));
        for (const auto& [param, cc] : { std::pair { pid::fACutoff, 74 }, { pid::fARes, 71 }, { pid::fxWet, 91 }, { pid::seqSwing, 1 } })
        {
            // Each pair goes through the same sequence: learning for the parameter, a controller
            // message of value 64 on its CC, then a drain into the fresh processor's parameters.
            map.startLearning (param);
            map.controllerArrived (cc, 64);
            map.drain (fresh.parameters);
        }
    }
    copy (scratch.getChildFile ("midi-map.xml"), corpus.getChildFile ("FuzzMidiMap"), "midi-map.xml");

    // The scratch folder is removed; only the corpus copies remain.
    scratch.deleteRecursively();
    return 0;
}
