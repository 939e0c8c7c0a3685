// Loads the built VST3 bundle through JUCE's VST3 hosting, as a DAW does, and plays it.
// The bundle path comes from KOLT_VST3_BUNDLE.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <juce_audio_processors/juce_audio_processors.h>

#include "PlayingThread.h"
#include "persistence/PatternBlob.h"

namespace
{

// A host keeps a VST3 instrument's state as the component's bytes inside its own
// envelope; these wrap and unwrap the plug-in's block the way a DAW's project does.
juce::MemoryBlock hostEnvelope (const juce::MemoryBlock& pluginBlock)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (pluginBlock.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (state, result);
    return result;
}

juce::MemoryBlock componentBlock (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock block;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            block.fromBase64Encoding (component->getAllSubText());
    return block;
}

// The instrument's own state inside a host state (the framework appends its private
// data and may put a compatibility header in front).
std::unique_ptr<juce::XmlElement> instrumentXml (const juce::MemoryBlock& hostState)
{
    const auto block = componentBlock (hostState);
    const auto* bytes = static_cast<const char*> (block.getData());
    for (size_t i = 0; i + 4 <= block.getSize(); ++i)
        if (std::memcmp (bytes + i, "VC2!", 4) == 0)
            return juce::AudioProcessor::getXmlFromBinary (bytes + i, (int) (block.getSize() - i));
    return nullptr;
}

struct PlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setTimeInSamples (samples);
        info.setPpqPosition ((double) samples / rate * bpm / 60.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
        return info;
    }
    double rate = 48000.0, bpm = 124.0;
    juce::int64 samples = 0;
};

juce::File bundlePath()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("KOLT_VST3_BUNDLE", {}));
}

class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto bundle = bundlePath();
        ASSERT_TRUE (bundle.exists()) << "no bundle at \"" << bundle.getFullPathName() << "\" (set KOLT_VST3_BUNDLE)";

        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle.getFullPathName());
        ASSERT_EQ (types.size(), 1);
        description = *types[0];
        plugin = create();
        ASSERT_NE (plugin, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> create()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    // The plug-in's own parameters come first, in the order they were added.
    juce::AudioProcessorParameter* param (int index) const { return plugin->getParameters()[index]; }

    juce::AudioProcessorParameter* paramNamed (const juce::String& name) const
    {
        for (auto* p : plugin->getParameters())
            if (p->getName (100) == name)
                return p;
        ADD_FAILURE() << "no parameter named " << name;
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (Vst3Host, DescribesAnInstrumentWithOneOutputBus)
{
    EXPECT_EQ (description.name, "Kolt VESSA");
    EXPECT_EQ (description.manufacturerName, "KOLT Audio Engineering");
    EXPECT_TRUE (description.isInstrument);

    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
}

TEST_F (Vst3Host, AcceptsMonoAndStereoButRefusesSurround)
{
    auto layoutWith = [] (const juce::AudioChannelSet& set) {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        return layout;
    };

    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::create5point1())));
}

TEST_F (Vst3Host, ExposesAll208ParametersWithTheirNamesDefaultsAndTexts)
{
    const auto& params = plugin->getParameters();
    ASSERT_GE (params.size(), 208);
    // Beyond ours, only what the VST3 wrapper adds: its bypass switch and the hidden
    // controllers that carry MIDI CC, pitch bend and pressure into the plug-in.
    for (int i = 208; i < params.size(); ++i)
    {
        const auto name = params[i]->getName (100);
        EXPECT_TRUE (name == "Bypass" || name.startsWith ("MIDI CC ")) << "unexpected parameter " << name;
    }

    // Host order starts with the oscillator blocks and ends with the key zones.
    EXPECT_EQ (param (0)->getName (100), "Osc 1 on");
    EXPECT_EQ (param (10)->getName (100), "Osc 2 on");
    EXPECT_EQ (param (20)->getName (100), "Osc 2 sync");
    EXPECT_EQ (param (134)->getName (100), "EQ on"); // the effects follow the matrix
    EXPECT_EQ (param (207)->getName (100), "Osc 4 fade out");

    struct Case
    {
        const char* name;
        const char* defaultText;
    };
    const Case cases[] = {
        { "Filter A cutoff", "1.80 kHz" },
        { "Filter B cutoff", "640 Hz" },
        { "Pan", "C" },
        { "EQ rumble cut", "off" },
        { "Blend A-B", "A" },
        { "Osc 2 detune", "+3.0 ct" },
        { "Volume", "-12.0 dB" },
        { "Preset morph time", "off" },
        { "Osc 1 key high", "G8" },
        { "Env amp attack", "12 ms" },
        { "Space room", "Luxe" },
        { "Accuracy", "Great" },
    };
    for (const auto& c : cases)
        if (auto* p = paramNamed (c.name))
            EXPECT_EQ (p->getText (p->getDefaultValue(), 100), c.defaultText) << c.name;

    if (auto* blend = paramNamed ("Blend A-B"))
        EXPECT_EQ (blend->getText (0.4f, 100), "40 % B");
}

TEST_F (Vst3Host, ClampsOutOfRangeValuesFromTheHost)
{
    auto* volume = paramNamed ("Volume");
    ASSERT_NE (volume, nullptr);
    volume->setValue (1.5f);
    EXPECT_EQ (volume->getCurrentValueAsText(), "24.0 dB");
    volume->setValue (-3.0f);
    EXPECT_EQ (volume->getCurrentValueAsText(), "-60.0 dB");
}

TEST_F (Vst3Host, ProcessesEveryRateAndBlockSizeWithFiniteOutput)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int blockSize : { 1, 64, 512, 4096 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (blockSize));
            plugin->releaseResources();
            plugin->prepareToPlay (rate, blockSize);

            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            bool finite = true;
            const int blocks = juce::jmax (2, 8192 / blockSize);
            for (int b = 0; b < blocks; ++b)
            {
                midi.clear();
                if (b == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
                if (b == blocks - 1)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
                buffer.clear();
                plugin->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        finite = finite && std::isfinite (buffer.getSample (ch, i));
            }
            EXPECT_TRUE (finite);
        }
    }
}

TEST_F (Vst3Host, IgnoresCorruptStateBlocks)
{
    auto* cutoff = paramNamed ("Filter A cutoff");
    ASSERT_NE (cutoff, nullptr);
    cutoff->setValue (0.25f);
    const float before = cutoff->getValue();

    juce::Random random (1234);
    juce::MemoryBlock junk (4096);
    for (size_t i = 0; i < junk.getSize(); ++i)
        junk[i] = (char) random.nextInt (256);

    // An envelope that claims far more XML than the block holds.
    juce::MemoryBlock liar;
    juce::MemoryOutputStream out (liar, false);
    out.writeInt (0x21324356);
    out.writeInt (0x7fffffff);
    out.writeString ("<TAVI4000><PARAM id=\"fACutoff\" value=\"20\"/>");
    out.flush();

    juce::MemoryBlock truncated;
    plugin->getStateInformation (truncated);
    truncated = componentBlock (truncated);
    truncated.setSize (truncated.getSize() / 2);

    // Straight to the host and wrapped as a project carries them, so that they reach the plug-in.
    for (const auto* block : { &junk, &liar, &truncated })
    {
        plugin->setStateInformation (block->getData(), (int) block->getSize());
        const auto wrapped = hostEnvelope (*block);
        plugin->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    }
    plugin->setStateInformation (junk.getData(), 0);

    // The host reads the values back after every restore; the plug-in's are snapped to its steps.
    EXPECT_NEAR (cutoff->getValue(), before, 1.0e-4f);
}

TEST_F (Vst3Host, StateRestoresIntoASecondInstance)
{
    paramNamed ("Filter A cutoff")->setValue (0.3f);
    paramNamed ("Osc 3 wave")->setValue (paramNamed ("Osc 3 wave")->getValueForText ("Bell"));
    paramNamed ("Volume")->setValue (0.9f);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = create();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());

    // The first instance's host-side values are as set; the plug-in snapped them to
    // each parameter's step, so compare within a step and by the shown text.
    for (int i = 0; i < 208; ++i)
    {
        EXPECT_NEAR (second->getParameters()[i]->getValue(), param (i)->getValue(), 1.0e-4f) << param (i)->getName (100);
        EXPECT_EQ (second->getParameters()[i]->getCurrentValueAsText(), param (i)->getCurrentValueAsText());
    }
    EXPECT_EQ (second->getParameters()[0]->getName (100), "Osc 1 on");
}

// A DAW project with stored patterns: saved from one instance, reopened in a second,
// it restores the same state to the byte and plays the same audio.
TEST_F (Vst3Host, AProjectWithPatternsReopensInASecondInstanceAndPlaysTheSame)
{
    using namespace tavi;

    // Two stored patterns; the current one plays four tracks, each with its own sound
    // and one step with locks.
    PatternSlots slots;
    for (const int index : { 0, 9 })
    {
        auto slot = std::make_unique<PatternSlot>();
        for (auto& row : slot->kit)
            for (int i = 0; i < kNumParams; ++i)
                row[i] = paramDefault (i);
        for (int t = 0; t < 4; ++t)
        {
            auto& track = slot->seq.tracks[t];
            track.length = 16 - 3 * t;
            slot->kit[t][pid::fACutoff] = 300.0f + 900.0f * (float) t;
            slot->kit[t][pid::pan] = -0.6f + 0.4f * (float) t;
            for (int s = t; s < track.length; s += 4)
            {
                auto& step = track.steps[s];
                step.trig = 1;
                step.notes[0] = (int8_t) (36 + 12 * t + index);
                step.notes[1] = t == 2 ? (int8_t) (55 + index) : (int8_t) -1;
                step.velocity = (uint8_t) (70 + 10 * t);
                step.length = 0.5f + 0.5f * (float) t;
            }
            track.steps[t].setLock (pid::fACutoff, 6000.0f);
            track.steps[t].setLock (pid::fARes, 70.0f);
        }
        slots[(size_t) index] = std::move (slot);
    }

    juce::MemoryBlock defaults;
    plugin->getStateInformation (defaults);
    auto xml = instrumentXml (defaults);
    ASSERT_NE (xml, nullptr);
    for (auto* p : xml->getChildWithTagNameIterator ("PARAM"))
        if (p->getStringAttribute ("id") == "seqOn")
            p->setAttribute ("value", 1.0);
    xml->removeChildElement (xml->getChildByName ("patterns"), true);
    const auto blob = encodePatternBlob (slots);
    auto* patterns = xml->createNewChildElement ("patterns");
    patterns->setAttribute ("current", 0);
    patterns->setAttribute ("raw", (int) blob.getSize());
    patterns->setAttribute ("base64:data", compressPatternBlob (blob).toBase64Encoding());
    juce::MemoryBlock project;
    juce::AudioProcessor::copyXmlToBinary (*xml, project);
    const auto opened = hostEnvelope (project);
    plugin->setStateInformation (opened.getData(), (int) opened.getSize());

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    auto second = create();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock resaved;
    second->getStateInformation (resaved);
    EXPECT_TRUE (instrumentXml (resaved)->isEquivalentTo (instrumentXml (saved).get(), false));
    EXPECT_EQ (resaved, saved);

    // Both play two bars from the same host position.
    auto render = [] (juce::AudioPluginInstance& instance) {
        constexpr int block = 480;
        PlayHead head;
        instance.setPlayHead (&head);
        instance.prepareToPlay (head.rate, block);
        juce::AudioBuffer<float> out (2, (int) (head.rate * 4.0));
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int at = 0; at + block <= out.getNumSamples(); at += block)
        {
            buffer.clear();
            instance.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, at, buffer, ch, 0, block);
            head.samples += block;
        }
        instance.releaseResources();
        instance.setPlayHead (nullptr);
        return out;
    };
    const auto a = render (*plugin);
    const auto b = render (*second);

    float peak = 0.0f, difference = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            peak = std::max (peak, std::abs (a.getSample (ch, i)));
            difference = std::max (difference, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        }
    EXPECT_GT (peak, 0.01f) << "the restored pattern should play";
    EXPECT_LT (difference, 1.0e-6f * std::max (peak, 1.0f));
}

} // namespace

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// A DAW opens and closes the instrument's window over and over while it plays; the
// sanitizer builds watch the plug-in for leaks, races and stray memory.
TEST_F (Vst3Host, OpensAndClosesItsPanelAHundredTimesWhilePlaying)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display";
    plugin->prepareToPlay (48000.0, 256);
    tavi::test::PlayingThread audio (*plugin, 256, tavi::test::PlayingThread::playNotes);

    for (int i = 0; i < 100; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
        ASSERT_NE (window, nullptr);
        window->addToDesktop (0);
        window->setVisible (true);
        // Let the window attach the plug-in's view and its timers run once or twice.
        const auto until = juce::Time::getMillisecondCounter() + 30;
        while (juce::Time::getMillisecondCounter() < until)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        if (i == 0)
        {
            EXPECT_GE (window->getWidth(), 1080); // the panel, not an empty frame
            EXPECT_GE (window->getHeight(), 604);
        }
        window->setVisible (false);
        window->removeFromDesktop();
    }
    audio.stop();
    EXPECT_GT (audio.blocks(), 100);
}
