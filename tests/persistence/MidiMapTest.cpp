/*
 * Tests MIDI learn, which binds controller numbers to parameter indices and keeps those bindings
 * in an XML file. Each test gets a temporary folder from MapFile and a processor whose parameter
 * tree receives the controller values that drain applies. The learn helper follows the order a
 * binding needs: arm a parameter, deliver a controller value, then drain. The tests cover keeping
 * bindings one-to-one when learning again, the saved file's root and line endings, lenient reading
 * of bad entries, the size limit, and a bound controller moving its parameter through processBlock
 * and a timer tick.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "persistence/MidiMap.h"

using namespace tavi;

namespace
{
// Owns a temporary folder that belongs to one test. The random 64-bit hex suffix keeps concurrent
// runs apart, and the destructor deletes the folder with everything in it.
struct MapFile
{
    MapFile() { dir.createDirectory(); }
    ~MapFile() { dir.deleteRecursively(); }

    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("kolt-map-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    // The map file sits inside a "sub" folder that is not created here, so the first save has to
    // create its parent before it can write.
    juce::File file = dir.getChildFile ("sub").getChildFile ("midi-map.xml");
};

// Calls drain last so that the controller delivered by controllerArrived has been handled before
// the caller looks at the map. The value 64 plays no part in the checks.
void learn (MidiMap& map, juce::AudioProcessorValueTreeState& params, int param, int cc)
{
    map.startLearning (param);
    map.controllerArrived (cc, 64);
    map.drain (params);
}
} // namespace

TEST (MidiMap, LearningKeepsOneControllerPerParameterAndSavesTheFile)
{
    MapFile f;
    TaviProcessor p;
    MidiMap map (f.file);

    learn (map, p.parameters, pid::fACutoff, 74);
    // When controller 74 is learned for a second parameter, the first parameter loses it. A
    // controller drives at most one parameter.
    learn (map, p.parameters, pid::fBCutoff, 74); // the controller moves on
    EXPECT_EQ (map.controllerOf (pid::fACutoff), -1);
    EXPECT_EQ (map.controllerOf (pid::fBCutoff), 74);
    EXPECT_EQ (map.parameterOf (74), pid::fBCutoff);

    learn (map, p.parameters, pid::volume, 21);
    // Learning volume again on 20 releases 21, so a parameter also holds at most one controller.
    learn (map, p.parameters, pid::volume, 20); // the parameter moves on
    EXPECT_EQ (map.parameterOf (21), -1);
    EXPECT_EQ (map.controllerOf (pid::volume), 20);

    // Learning is cancelled before any controller arrives, so the later CC 5 binds nothing.
    map.startLearning (pid::pan);
    map.stopLearning();
    map.controllerArrived (5, 10);
    map.drain (p.parameters);
    EXPECT_EQ (map.controllerOf (pid::pan), -1);

    // Learning alone wrote this file, with no save call. The root tag, the plugin attribute and
    // CRLF line endings are all part of the saved format.
    auto xml = juce::parseXML (f.file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TAVI4000_MIDI_MAP");
    EXPECT_EQ (xml->getStringAttribute ("plugin"), "Kolt VESSA");
    EXPECT_TRUE (f.file.loadFileAsString().contains ("\r\n"));

    // A new instance reading the same path shows that the bindings were saved.
    MidiMap reread (f.file);
    EXPECT_EQ (reread.controllerOf (pid::fBCutoff), 74);
    EXPECT_EQ (reread.controllerOf (pid::volume), 20);

    // clearBinding saves too: a third instance no longer finds volume.
    reread.clearBinding (pid::volume);
    EXPECT_EQ (MidiMap (f.file).controllerOf (pid::volume), -1);
}

TEST (MidiMap, BrokenOrOddFilesGiveAnEmptyMapOrSkipTheirBadEntries)
{
    MapFile f;
    f.file.getParentDirectory().createDirectory();
    // The lower-case root and the upper-case MAP entry still bind volume to 7, so tag names are
    // matched without regard to case. Entries with cc -1 or 128 (outside 0..127), with no cc, with
    // an unknown parameter name or with another tag are skipped without losing the good entry.
    f.file.replaceWithText ("<tavi4000_midi_map><MAP cc=\"7\" param=\"volume\"/><map cc=\"-1\" param=\"pan\"/>"
                            "<map cc=\"128\" param=\"spread\"/><map param=\"analogue\"/><map cc=\"9\" param=\"nope\"/>"
                            "<other cc=\"3\" param=\"glideTime\"/></tavi4000_midi_map>");
    MidiMap map (f.file);
    EXPECT_EQ (map.controllerOf (pid::volume), 7);
    for (int p : { pid::pan, pid::spread, pid::analogue, pid::glideTime })
        EXPECT_EQ (map.controllerOf (p), -1);
    // The unknown name "nope" leaves controller 9 unbound.
    EXPECT_EQ (map.parameterOf (9), -1);

    // Only whole numbers in range bind: the framework read "nan" as 0 and "1e99" as 1.
    f.file.replaceWithText ("<TAVI4000_MIDI_MAP><map cc=\"nan\" param=\"volume\"/><map cc=\"1e99\" param=\"pan\"/>"
                            "<map cc=\"2.5\" param=\"spread\"/><map cc=\"3x\" param=\"analogue\"/><map cc=\"\" param=\"glideTime\"/>"
                            "<map cc=\" 12 \" param=\"fACutoff\"/></TAVI4000_MIDI_MAP>");
    // A lenient reader would turn "nan", "1e99", "2.5", "3x" and "" into controllers 0 to 3, so
    // those four must stay unbound as well. " 12 " shows that surrounding spaces are allowed.
    MidiMap strict (f.file);
    for (int p : { pid::volume, pid::pan, pid::spread, pid::analogue, pid::glideTime })
        EXPECT_EQ (strict.controllerOf (p), -1) << paramId (p);
    for (int cc : { 0, 1, 2, 3 })
        EXPECT_EQ (strict.parameterOf (cc), -1) << cc;
    EXPECT_EQ (strict.controllerOf (pid::fACutoff), 12);

    f.file.replaceWithText ("<<< not xml");
    EXPECT_EQ (MidiMap (f.file).controllerOf (pid::volume), -1);

    // Found by fuzzing: an instruction between text inside an element sent the
    // XML parser round in circles for ever. Such a file is refused unread.
    f.file.replaceWithText ("<TAVI4000_MIDI_MAP><map cc=\"7\" param=\"volume\"/>x<?p?>y</TAVI4000_MIDI_MAP>");
    EXPECT_EQ (MidiMap (f.file).controllerOf (pid::volume), -1);

    // The file is read whole, so one larger than the limit is refused unread.
    const juce::String text ("<TAVI4000_MIDI_MAP><map cc=\"7\" param=\"volume\"/></TAVI4000_MIDI_MAP>");
    // The text is ASCII, so characters equal bytes. Padding to exactly kMaxFileBytes still loads,
    // and one byte more is refused, so the limit includes its own value.
    f.file.replaceWithText (text + juce::String::repeatedString (" ", (int) MidiMap::kMaxFileBytes - text.length()));
    EXPECT_EQ (MidiMap (f.file).controllerOf (pid::volume), 7);
    f.file.replaceWithText (text + juce::String::repeatedString (" ", (int) MidiMap::kMaxFileBytes - text.length() + 1));
    EXPECT_EQ (MidiMap (f.file).controllerOf (pid::volume), -1);
}

// Controller values arrive through processBlock and reach the parameter only when timerCallback
// runs. CC 30 at 0 gives normalised 0.0 and at 127 gives 1.0, so the two ends of the MIDI range
// map onto the parameter's ends.
TEST (MidiMap, ABoundControllerMovesItsParameterOnTheNextTimerTick)
{
    TaviProcessor p;
    MapFile f;
    // Points the processor's own map at the temporary file, so the save made by learning stays
    // inside the test folder.
    p.midiMap.useFile (f.file);

    learn (p.midiMap, p.parameters, pid::fACutoff, 30);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 30, 0), 0);
    juce::AudioBuffer<float> buffer (2, 64);
    // Prepared with the same 64-sample block size as the buffer before the first processBlock.
    p.prepareToPlay (48000.0, 64);
    p.processBlock (buffer, midi);
    p.timerCallback();
    EXPECT_FLOAT_EQ (p.parameters.getParameter ("fACutoff")->getValue(), 0.0f);

    midi.clear();
    // Sample offset 10 places the event inside the 64-sample block.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 30, 127), 10);
    p.processBlock (buffer, midi);
    p.timerCallback();
    EXPECT_FLOAT_EQ (p.parameters.getParameter ("fACutoff")->getValue(), 1.0f);
}
