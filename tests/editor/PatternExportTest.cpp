// The pattern out as MIDI from the panel: PTN's right click and drag, the menu, and the
// files written for one pattern, for all of them and for a drag.

#include <gtest/gtest.h>

#include "PanelMouse.h"
#include "core/PluginProcessor.h"
#include "editor/TaviEditor.h"

using namespace tavi;

namespace
{
// Fixture: a processor, an editor built on it and a temporary folder with a random name, so
// concurrent runs never share export files.
struct PatternExportTest : ::testing::Test
{
    void SetUp() override
    {
        dir.createDirectory();
        // The editor is owned through ed, and its drag folder is placed inside dir, so any file a
        // drag writes is deleted along with the folder in TearDown.
        ed.reset (dynamic_cast<TaviEditor*> (processor.createEditor()));
        ed->patternExport().setDragFolder (dir.getChildFile ("drag"));
    }
    void TearDown() override
    {
        // Any popup still open from a menu test is dismissed before the editor is destroyed, so no
        // menu is left showing when ed.reset() runs.
        juce::PopupMenu::dismissAllActiveMenus();
        // The editor goes before the folder does; the drag test relies on the editor's destruction
        // to remove its last drag file.
        ed.reset();
        dir.deleteRecursively();
    }

    void placeTrig (int track, int step)
    {
        // Only the trig flag is set, and it goes through the link's editSequence, the same path
        // the panel uses; every other field of the step keeps its default.
        link.editSequence ([&] (SeqData& seq) { seq.tracks[track].steps[step].trig = 1; });
    }

    static int noteTracks (const juce::File& file)
    {
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        // One is subtracted for the tempo track that every exported file carries. An empty pattern
        // therefore gives 0, and trigs on one track give 1. An unreadable or missing file gives
        // -1, which can never match a real count.
        return in.openedOk() && midi.readFrom (in) ? midi.getNumTracks() - 1 : -1;
    }

    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("kolt-ptn-export-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    TaviProcessor processor;
    ProcessorLink link { processor };
    std::unique_ptr<TaviEditor> ed;
};
} // namespace

// Tests panel::Key on its own, with no editor: each callback only counts how often it fires.
TEST (PanelKey, ARightClickOpensItsMenuAndADragOutStartsOnceWithoutAClick)
{
    panel::Key key ("PTN");
    key.setBounds (0, 0, 62, 24);
    int clicks = 0, menus = 0, drags = 0;
    key.onClick = [&] { ++clicks; };
    key.onMenu = [&] { ++menus; };
    key.onDragOut = [&] { ++drags; };

    // The key is 62 x 24, so (40, 12) is still on it, while out lies 40 px above its top edge.
    const juce::Point<float> in (30, 12), out (30, -40);
    // A right press and release fires onMenu and is not counted as a click.
    test::press (key, in, juce::ModifierKeys::rightButtonModifier);
    test::release (key, in, in, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (clicks, 0);

    test::press (key, in);
    test::drag (key, in, { 40, 12 }); // still on the key: nothing yet
    EXPECT_EQ (drags, 0);
    // The first drag that leaves the key fires onDragOut. A further drag must not fire it again,
    // and the release after a drag-out is not a click either.
    test::drag (key, in, out);
    test::drag (key, in, out + juce::Point<float> (0, -30));
    test::release (key, in, in);
    EXPECT_EQ (drags, 1);
    EXPECT_EQ (clicks, 0);

    // A plain click after the drag counts once, which shows the drag state was cleared on release.
    test::click (key); // the next press is a click again
    EXPECT_EQ (clicks, 1);
}

TEST_F (PatternExportTest, PtnMenuOffersBothExportsAndSaysChanceIsTakenAsAlways)
{
    juce::StringArray items, headers;
    const auto menu = ed->patternExport().menu();
    // Section headers and ordinary items are collected into separate lists, so the two export
    // entries are compared exactly while the header only needs to contain its phrase.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        (it.getItem().isSectionHeader ? headers : items).add (it.getItem().text);
    EXPECT_EQ (items, juce::StringArray ({ "Export pattern as MIDI file...", "Export all patterns as MIDI files..." }));
    EXPECT_TRUE (headers.joinIntoString (" ").contains ("chance taken as always"));
}

TEST_F (PatternExportTest, ExportWritesTheLivePatternOrSaysWhyItFailed)
{
    // A trig on track 2, step 0 gives the exported file exactly one note track.
    placeTrig (2, 0);
    const auto file = dir.getChildFile ("mine.mid");
    EXPECT_TRUE (ed->patternExport().exportPatternTo (file));
    EXPECT_EQ (noteTracks (file), 1);
    EXPECT_EQ (ed->getHint(), "exported A01 to mine.mid");

    // The parent folder "gone" is never created. The export must fail, report that folder's path
    // in the hint, and leave the folder uncreated.
    const auto nowhere = dir.getChildFile ("gone").getChildFile ("A01.mid");
    EXPECT_FALSE (ed->patternExport().exportPatternTo (nowhere));
    EXPECT_TRUE (ed->getHint().startsWith ("Export failed: ")) << ed->getHint();
    EXPECT_TRUE (ed->getHint().contains (nowhere.getParentDirectory().getFullPathName()));
    EXPECT_FALSE (nowhere.getParentDirectory().exists());
}

TEST_F (PatternExportTest, ExportAllWritesOneFilePerPatternWithNotesNamedByPattern)
{
    placeTrig (0, 0);
    link.selectPattern (3); // stopped: A04 is live at once, A01 stored
    link.selectPattern (5); // A06 is created and stays empty
    link.selectPattern (3);
    placeTrig (1, 4);
    placeTrig (6, 8);

    // A06 was selected but never filled, so no file is written for it: only A01 and A04 appear,
    // and the hint counts 2.
    EXPECT_TRUE (ed->patternExport().exportAllPatternsTo (dir));
    EXPECT_EQ (noteTracks (dir.getChildFile ("A01.mid")), 1);
    // A04 has trigs on tracks 1 and 6, hence two note tracks.
    EXPECT_EQ (noteTracks (dir.getChildFile ("A04.mid")), 2); // the live steps of the current pattern
    EXPECT_EQ (dir.findChildFiles (juce::File::findFiles, false, "*").size(), 2);
    EXPECT_EQ (ed->getHint(), "exported 2 patterns to " + dir.getFileName());
}

TEST_F (PatternExportTest, TheDragFileIsReplacedByTheNextDragAndGoesWithTheWindow)
{
    placeTrig (0, 0);
    const auto first = ed->patternExport().writeDragFile();
    // The drag file goes into the drag folder and is named after the current pattern.
    EXPECT_EQ (first, dir.getChildFile ("drag").getChildFile ("A01.mid"));
    EXPECT_EQ (noteTracks (first), 1);

    link.selectPattern (1);
    const auto second = ed->patternExport().writeDragFile();
    EXPECT_EQ (second.getFileName(), "A02.mid");
    EXPECT_EQ (noteTracks (second), 0); // an empty pattern: the tempo track alone
    // Writing the next drag file deletes the previous one, so at most one drag file exists at a
    // time.
    EXPECT_FALSE (first.exists());

    // Destroying the editor removes the last drag file.
    ed.reset();
    EXPECT_FALSE (second.exists());
}
