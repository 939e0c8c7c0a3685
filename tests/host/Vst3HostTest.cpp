// Loads the built VST3 bundle through JUCE's VST3 hosting, as a DAW does, and plays it.
// The bundle path comes from KOLT_VST3_BUNDLE.

#include <gtest/gtest.h>

#include <cmath>

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{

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
    auto layoutWith = [] (const juce::AudioChannelSet& set)
    {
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

    plugin->setStateInformation (junk.getData(), (int) junk.getSize());
    plugin->setStateInformation (junk.getData(), 0);
    plugin->setStateInformation (liar.getData(), (int) liar.getSize());

    EXPECT_FLOAT_EQ (cutoff->getValue(), before);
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

} // namespace
