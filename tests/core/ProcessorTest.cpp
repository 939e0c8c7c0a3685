/*
 * Tests TaviProcessor directly as a plugin. It covers the bus and program description, rendering
 * at several rates and block sizes, reading the host clock, how parameters flow into the shared
 * voice record and into the per-track kit, the level meter, and saving and restoring state,
 * damaged state blocks included. The helpers set and read parameters in their raw units rather
 * than 0..1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "OfflineRender.h"
#include "core/PluginProcessor.h"
#include "core/ProcessorTestAccess.h"

using namespace tavi;

namespace
{

// Converts a raw value to the parameter's 0..1 range and sets it through the host-notifying path.
// ASSERT_NE returns only from this helper, so the calling test goes on after an unknown id.
void setRaw (TaviProcessor& p, int index, float raw)
{
    auto* param = p.parameters.getParameter (paramId (index));
    ASSERT_NE (param, nullptr);
    param->setValueNotifyingHost (param->convertTo0to1 (raw));
}

float raw (TaviProcessor& p, int index)
{
    return p.parameters.getRawParameterValue (paramId (index))->load();
}

// Any NaN or infinity in any channel fails.
bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

void processOneBlock (TaviProcessor& p, int n = 256)
{
    juce::AudioBuffer<float> buffer (2, n);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

} // namespace

// The plugin's face to a host: a 10 s tail, MIDI in but not out, one program, no input bus and one
// stereo output bus. A mono output layout is accepted; quad and 5.1 are refused.
TEST (Processor, PresentsItselfAsAStereoInstrumentWithOneProgram)
{
    TaviProcessor p;
    EXPECT_EQ (p.getName(), "Kolt VESSA");
    EXPECT_EQ (p.getTailLengthSeconds(), 10.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "Init");

    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    auto layoutWith = [] (const juce::AudioChannelSet& set) {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        return layout;
    };
    EXPECT_TRUE (p.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::quadraphonic())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::create5point1())));
}

TEST (Processor, RendersFiniteAudioAtEveryRateAndBlockSize)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int block : { 1, 64, 512, 4096 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block));
            TaviProcessor p;
            render::Settings s;
            s.sampleRate = rate;
            s.blockSize = block;
            s.seconds = 0.25;
            s.playing = true;
            juce::MidiMessageSequence notes;
            notes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0.01);
            notes.addEvent (juce::MidiMessage::noteOff (1, 60), 0.2);
            const auto result = render::render (p, s, notes);
            EXPECT_EQ (result.audio.getNumSamples(), (int) std::llround (0.25 * rate));
            EXPECT_TRUE (allFinite (result.audio));
        }
    }
}

// Prepared for 64 samples, then given 4096 filled with 0.7. With no MIDI the instrument is silent,
// so a magnitude of 0 shows the whole buffer was overwritten, not only its first 64 samples.
TEST (Processor, ABlockLargerThanPreparedIsProcessedWhole)
{
    TaviProcessor p;
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 4096);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.7f, 4096);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    // Whatever was in the host's buffer is replaced by the instrument's output.
    EXPECT_EQ (buffer.getMagnitude (0, 4096), 0.0f);
    EXPECT_TRUE (allFinite (buffer));
}

// After a render with a playing host at 137 BPM, the processor records playing, the tempo and a
// ppq past 0. A play head that provides no position falls back to stopped, 120 BPM and ppq 0. With
// no play head at all, the tempo also reads 120.
TEST (Processor, ReadsTheHostClockEveryBlock)
{
    TaviProcessor p;
    render::Settings s;
    s.seconds = 0.05;
    s.bpm = 137.0;
    s.playing = true;
    render::render (p, s, {});
    EXPECT_TRUE (p.hostPlaying.load());
    EXPECT_DOUBLE_EQ (p.hostBpm.load(), 137.0);
    EXPECT_GT (ProcessorTestAccess::lastHostClock (p).ppq, 0.0);

    // A host without transport information: 120 BPM, position 0, stopped.
    render::SimulatedPlayHead silentHead;
    silentHead.providePosition = false;
    p.setPlayHead (&silentHead);
    p.prepareToPlay (48000.0, 256);
    processOneBlock (p);
    EXPECT_FALSE (p.hostPlaying.load());
    EXPECT_DOUBLE_EQ (p.hostBpm.load(), 120.0);
    EXPECT_EQ (ProcessorTestAccess::lastHostClock (p).ppq, 0.0);

    p.setPlayHead (nullptr);
    processOneBlock (p);
    EXPECT_DOUBLE_EQ (p.hostBpm.load(), 120.0);
}

// Oscillator 1's detune of -42.5 is copied unchanged. LFO 1 synced to 1/4 at 90 BPM becomes 90 /
// 60 = 1.5 cycles per second.
TEST (Processor, BuildsTheSharedVoiceRecordFromTheParametersAndHostTempo)
{
    TaviProcessor p;
    p.prepareToPlay (48000.0, 256);
    setRaw (p, oscParam (1, oscField::detune), -42.5f);
    setRaw (p, pid::lfo1Sync, 1.0f);
    setRaw (p, pid::lfo1Div, 3.0f); // 1/4

    render::Settings s;
    s.seconds = 0.02;
    s.bpm = 90.0;
    render::render (p, s, {});

    const auto& v = ProcessorTestAccess::sharedVoiceParams (p);
    EXPECT_FLOAT_EQ (v.osc[1].detune, -42.5f);
    EXPECT_FLOAT_EQ (v.lfo1Rate, 1.5f) << "a quarter-note cycle at 90 BPM";
}

// lockBackup is filled with the current values, except its cutoff is 333 while the knob says 5000.
// In lock mode the voice record is built from the backup, and from the knobs again once lock mode
// is off.
TEST (Processor, LockModePlaysTheBackedUpSound)
{
    TaviProcessor p;
    p.prepareToPlay (48000.0, 256);
    for (int i = 0; i < kNumParams; ++i)
        p.lockBackup[i] = raw (p, i);
    p.lockBackup[pid::fACutoff] = 333.0f;
    setRaw (p, pid::fACutoff, 5000.0f);

    p.lockMode = true;
    processOneBlock (p);
    EXPECT_FLOAT_EQ (ProcessorTestAccess::sharedVoiceParams (p).filterA.cutoff, 333.0f);

    p.lockMode = false;
    processOneBlock (p);
    EXPECT_FLOAT_EQ (ProcessorTestAccess::sharedVoiceParams (p).filterA.cutoff, 5000.0f);
}

// Every track's kit row starts at cutoff 1800. With track 2 armed, a knob move reaches kit[2]
// alone during the next block. Volume, an instrument-wide value, stays at -12 in the kit instead
// of taking 3. The pending 700 lands only once kitLock is free and kitPending is clear.
TEST (Processor, KnobChangesReachTheArmedTracksKitRowOnly)
{
    TaviProcessor p;
    p.prepareToPlay (48000.0, 256);

    for (int t = 0; t < kNumTracks; ++t)
        EXPECT_EQ (p.kit[t][pid::fACutoff], 1800.0f) << "every track starts with the default sound";

    p.armedTrack = 2;
    setRaw (p, pid::fACutoff, 900.0f);
    setRaw (p, pid::volume, 3.0f);
    processOneBlock (p);

    EXPECT_EQ (p.kit[2][pid::fACutoff], 900.0f);
    EXPECT_EQ (p.kit[1][pid::fACutoff], 1800.0f);
    EXPECT_EQ (p.kit[2][pid::volume], -12.0f) << "instrument-wide values are not part of a track's sound";

    // While the message thread holds the kit, or a kit row waits to be pushed into
    // the parameters, the audio thread leaves the kit alone.
    setRaw (p, pid::fACutoff, 700.0f);
    {
        // The block runs while this same thread holds kitLock, so the processor must not wait on
        // that lock, or the test would never return.
        const juce::SpinLock::ScopedLockType hold (p.kitLock);
        processOneBlock (p);
    }
    EXPECT_EQ (p.kit[2][pid::fACutoff], 900.0f);

    p.kitPending = true;
    processOneBlock (p);
    EXPECT_EQ (p.kit[2][pid::fACutoff], 900.0f);

    p.kitPending = false;
    processOneBlock (p);
    EXPECT_EQ (p.kit[2][pid::fACutoff], 700.0f);
}

// Each silent block lowers meterLevel by 0.5 dB from -3, giving -3.5, -4, -4.5 and -5. After 200
// more blocks it rests at -60 and goes no lower, with peak and RMS at zero.
TEST (Processor, MeterSinksHalfADecibelPerSilentBlock)
{
    TaviProcessor p;
    p.prepareToPlay (48000.0, 64);
    p.meterLevel = -3.0f;
    for (int block = 1; block <= 4; ++block)
    {
        processOneBlock (p, 64);
        EXPECT_FLOAT_EQ (p.meterLevel.load(), -3.0f - 0.5f * (float) block);
    }
    for (int block = 0; block < 200; ++block)
        processOneBlock (p, 64);
    EXPECT_EQ (p.meterLevel.load(), -60.0f);
    EXPECT_EQ (p.peakLeft.load(), 0.0f);
    EXPECT_EQ (p.rmsRight.load(), 0.0f);
}

// Every parameter of the fresh processor must match, not only the four set here.
TEST (Processor, StateRoundTripsEveryParameter)
{
    TaviProcessor a;
    setRaw (a, pid::fACutoff, 2345.67f);
    setRaw (a, pid::spacePreset, 1.0f);
    setRaw (a, pid::volume, 6.5f);
    setRaw (a, oscZoneParam (3, zoneField::keyHi), 99.0f);

    juce::MemoryBlock state;
    a.getStateInformation (state);

    TaviProcessor b;
    b.setStateInformation (state.getData(), (int) state.getSize());
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ (raw (b, i), raw (a, i)) << paramId (i);
}

// The fixed seed 99 makes the 100000 noise bytes the same on every run. envelope() writes a fixed
// 32-bit header, a claimed length, the XML text and a terminating zero. The cases cover a length
// far beyond the data, a negative length, the wrong root tag, bad or unknown PARAM entries, and
// XML cut short. Neither these nor a null pointer, zero bytes or eight bytes may change any
// parameter.
TEST (Processor, CorruptStateBlocksChangeNothing)
{
    TaviProcessor p;
    setRaw (p, pid::fACutoff, 1234.0f);
    float before[kNumParams];
    for (int i = 0; i < kNumParams; ++i)
        before[i] = raw (p, i);

    juce::Random random (99);
    juce::MemoryBlock noise (100000);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    auto envelope = [] (const juce::String& xml, int claimedLength) {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (claimedLength);
        out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
        out.writeByte (0);
        out.flush();
        return block;
    };

    const juce::MemoryBlock blocks[] = {
        noise,
        envelope ("<TAVI4000><PARAM id=\"fACutoff\" value=\"20\"/>", 0x7fffffff), // claims far more than it has
        envelope ("<TAVI4000><PARAM id=\"fACutoff\" value=\"20\"/></TAVI4000>", -5),
        envelope ("<OTHER><PARAM id=\"fACutoff\" value=\"20\"/></OTHER>", 50),
        envelope ("<TAVI4000><PARAM id=\"fACutoff\" value=\"nan\"/><PARAM id=\"fACutoff\" value=\"1e999\"/>"
                  "<PARAM id=\"fACutoff\" value=\"\"/><PARAM id=\"nope\" value=\"1\"/></TAVI4000>",
                  200),
        envelope ("<TAVI4000><PARAM id=\"fACutoff\" val", 20), // cut short
    };

    for (const auto& b : blocks)
        p.setStateInformation (b.getData(), (int) b.getSize());
    p.setStateInformation (nullptr, 0);
    p.setStateInformation (noise.getData(), 0);
    p.setStateInformation (noise.getData(), 8);

    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ (raw (p, i), before[i]) << paramId (i);
}

// The block is built with copyXmlToBinary, the same binary form the processor reads. Volume 900
// must come back as 24 and osc1Wave -4 as 0.
TEST (Processor, StoredValuesOutsideARangeAreClamped)
{
    TaviProcessor p;
    const juce::String xml = "<TAVI4000><PARAM id=\"volume\" value=\"900\"/><PARAM id=\"osc1Wave\" value=\"-4\"/></TAVI4000>";
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (raw (p, pid::volume), 24.0f);
    EXPECT_EQ (raw (p, oscParam (0, oscField::wave)), 0.0f);
}
