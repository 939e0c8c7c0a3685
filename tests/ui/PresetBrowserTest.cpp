/*
 * Tests the preset browser against a real processor, a preset manager that reads the small factory
 * bank below, and a user folder in the temp directory that each fixture makes and deletes. Each
 * test builds a Fixture, acts on the browser's lists, buttons, search field and save dialogs, and
 * then checks the manager's entries, the current preset, the files on disk or the pixels of a
 * snapshot. Message boxes the browser opens are found as the modal component and deleted by hand,
 * as Cancel would. The picture tests read colours at fixed points, so they depend on the layout
 * sizes that the layout test pins down.
 */
#include <gtest/gtest.h>

#include "MessagePump.h"
#include "PanelShot.h"
#include "core/PluginProcessor.h"
#include "core/ProcessorTestAccess.h"
#include "editor/EditorDrive.h"
#include "persistence/PresetFormat.h"
#include "ui/Palette.h"
#include "ui/PresetBrowser.h"

using namespace tavi;
using tavi::test::colourNear;

namespace
{
// Five entries in three categories, where Pads appears first, Basses second and Keys last, which
// sets the order of the category column. Every entry has morphTime 0, so loading any of them turns
// the glide off. The cutoffs differ so that a load shows up in the processor.
const char* const kBank = R"json({
  "presets": [
    { "name": "Warm Bed", "category": "Pads", "params": { "fACutoff": 1200, "morphTime": 0 } },
    { "name": "Rubber Bass", "category": "Basses", "params": { "fACutoff": 420, "morphTime": 0 } },
    { "name": "Glass Pad", "category": "Pads", "params": { "fACutoff": 5000, "morphTime": 0 } },
    { "name": "Sub Glass", "category": "Basses", "params": { "fACutoff": 300, "morphTime": 0 } },
    { "name": "Glass Keys", "category": "Keys", "params": { "fACutoff": 6000, "morphTime": 0 } }
  ]
})json";

// Owns the processor, the manager and the browser for one test, and counts the browser's onClose
// calls in closes.
struct Fixture
{
    // The folder is made before the manager opens it. The browser is given *manager, so the
    // manager must exist first. The 1000 x 560 size is the one that the layout and picture numbers
    // assume.
    Fixture()
    {
        folder.createDirectory();
        manager = std::make_unique<PresetManager> (ProcessorTestAccess::presetTarget (processor), folder);
        manager->useFactoryBank (kBank);
        browser = std::make_unique<PresetBrowser> (*manager);
        browser->setSize (1000, 560);
        browser->onClose = [this] { ++closes; };
    }
    // Closes stray message boxes first, then destroys the browser before the manager it was built
    // on, and only then removes the folder with everything saved into it.
    ~Fixture()
    {
        closeBoxes();
        browser.reset();
        manager.reset();
        folder.deleteRecursively();
    }

    // Position of the first entry with this exact name in the manager's list, or -1. When a user
    // file shares a factory name, this is whichever of the two comes first.
    int indexOf (const juce::String& name) const
    {
        const auto& e = manager->getEntries();
        for (int i = 0; i < (int) e.size(); ++i)
            if (e[(size_t) i].name == name)
                return i;
        return -1;
    }

    // Turns a name into its row in the filtered list: the browser's visibleEntries holds manager
    // indices in row order, so the row is where the name's index sits there. Gives -1 when the
    // entry is filtered out or gone.
    int rowOf (const juce::String& name) const
    {
        const auto& v = browser->visibleEntries();
        const auto at = std::find (v.begin(), v.end(), indexOf (name));
        return at == v.end() ? -1 : (int) (at - v.begin());
    }

    // Names of the rows now shown, top to bottom, read through the manager's entries.
    std::vector<juce::String> visibleNames() const
    {
        std::vector<juce::String> names;
        for (const int i : browser->visibleEntries())
            names.push_back (manager->getEntries()[(size_t) i].name);
        return names;
    }

    // File names of the .tavi files directly in the user folder, not in subfolders.
    juce::StringArray userFiles() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.tavi"))
            names.add (f.getFileName());
        return names;
    }

    // A message box the browser opened (not its own save dialog), or null.
    static juce::AlertWindow* messageBox()
    {
        // The save dialog is modal too, so it can also come back from here. closeBoxes tells the
        // two apart.
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }
    // The first Label child carries the box's message text. Gives an empty string when there is
    // none.
    static juce::String messageOf (juce::AlertWindow& box)
    {
        for (auto* child : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText();
        return {};
    }
    // Deletes modal alert boxes one after another until none is left, but stops at the browser's
    // own save dialog so that a test can still answer it.
    void closeBoxes()
    {
        while (auto* box = messageBox())
        {
            if (box == browser->dialogs().getDialog())
                break;
            delete box; // as the message loop would after Cancel
        }
    }

    // A left-button event at (10, 10) on c, with the given click count, where source and origin
    // are both c.
    juce::MouseEvent mouseOn (juce::Component& c, int clicks) const
    {
        const juce::Point<float> p (10.0f, 10.0f);
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, clicks, false };
    }

    // The list's own row component under row `row`, as the mouse would find it.
    juce::Component* rowComponent (int row)
    {
        // Finds the row component at x 40 and the vertical middle of the row, the same place a
        // mouse press would hit.
        auto& list = browser->entryList();
        return list.getComponentAt (40, row * list.getRowHeight() + list.getRowHeight() / 2);
    }

    // Down then up with one click. Because ASSERT_NE sits in a void helper, a missing row ends
    // only this helper and not the test.
    void clickRow (int row)
    {
        auto* c = rowComponent (row);
        ASSERT_NE (c, nullptr);
        c->mouseDown (mouseOn (*c, 1));
        c->mouseUp (mouseOn (*c, 1));
    }

    // A random 64-bit hex suffix keeps each fixture's folder apart from earlier runs. Being
    // declared first, the folder is set up before the manager uses it.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kolt-browser-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    TaviProcessor processor;
    std::unique_ptr<PresetManager> manager;
    std::unique_ptr<PresetBrowser> browser;
    int closes = 0;
};
} // namespace

// The category column, the search field and the count caption, checked together on the five bank
// entries.
TEST (PresetBrowser, CategoryAndSearchFilterTheListWhileTheHeaderCountsEveryEntry)
{
    Fixture f;
    // All and Favourites come first; the bank's categories follow in the order they first appear.
    EXPECT_EQ (f.browser->getCategories(), juce::StringArray ({ "All", "Favourites", "Pads", "Basses", "Keys" }));
    EXPECT_EQ (f.browser->visibleEntries().size(), 5u);
    EXPECT_EQ (f.browser->countCaption(), "5 TOTAL");

    // Row 3 of All, Favourites, Pads, Basses, Keys.
    f.browser->categoryList().selectRow (3); // Basses
    EXPECT_EQ (f.browser->selectedCategory(), "Basses");
    EXPECT_EQ (f.visibleNames(), (std::vector<juce::String> { "Rubber Bass", "Sub Glass" }));

    // setText with false sends no change message, so the test calls onTextChange itself. The mixed
    // case shows that matching ignores case.
    f.browser->searchField().setText ("gLaSs", false);
    ASSERT_TRUE (f.browser->searchField().onTextChange != nullptr);
    f.browser->searchField().onTextChange();
    EXPECT_EQ (f.visibleNames(), (std::vector<juce::String> { "Sub Glass" }));
    // The list model counts the filtered rows, while the caption still counts all five entries.
    EXPECT_EQ (f.browser->entryList().getModel()->getNumRows(), 1);
    EXPECT_EQ (f.browser->countCaption(), "5 TOTAL");

    // With the category back on All, the search alone leaves the three Glass entries in bank
    // order.
    f.browser->categoryList().selectRow (0); // All, the search still applies
    EXPECT_EQ (f.visibleNames(), (std::vector<juce::String> { "Glass Pad", "Sub Glass", "Glass Keys" }));

    // A user file with a new category joins the column; the chosen category stays chosen.
    f.browser->categoryList().selectRow (4);
    ASSERT_TRUE (f.manager->savePreset ("Mine", "Drones").wasOk());
    f.browser->refresh();
    EXPECT_EQ (f.browser->getCategories(), juce::StringArray ({ "All", "Favourites", "Pads", "Basses", "Keys", "Drones" }));
    EXPECT_EQ (f.browser->selectedCategory(), "Keys");
    EXPECT_EQ (f.browser->countCaption(), "6 TOTAL");
}

// Covers SAVE and SAVE AS, an empty name, the replace question with both answers, and saving a
// sound under a taken name.
TEST (PresetBrowser, SaveAsNeedsANameAndAsksBeforeOverwritingThenSelectsIt)
{
    Fixture f;
    // false is SAVE. With no current preset the name field offers Init.
    f.browser->dialogs().doSave (false);
    auto* dialog = f.browser->dialogs().getDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save preset");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Init"); // nothing current yet
    EXPECT_EQ (dialog->getComboBoxComponent ("cat")->getText(), "Pads");
    EXPECT_EQ (dialog->getComboBoxComponent ("cat")->getNumItems(), 3);
    EXPECT_TRUE (dialog->isCurrentlyModal());
    // Button 0 cancels: the dialog goes and nothing is written.
    EXPECT_TRUE (f.browser->dialogs().dismissDialog (0).wasOk()); // Cancel
    EXPECT_EQ (f.browser->dialogs().getDialog(), nullptr);
    EXPECT_TRUE (f.userFiles().isEmpty());

    f.browser->dialogs().doSave (true);
    EXPECT_EQ (f.browser->dialogs().getDialog()->getTextEditorContents ("name"), "");
    // A name of spaces only counts as none. The error comes back from dismissDialog and is also
    // shown in a Save failed box, which closeBoxes then deletes.
    f.browser->dialogs().getDialog()->getTextEditor ("name")->setText ("   ");
    EXPECT_EQ (f.browser->dialogs().dismissDialog (1).getErrorMessage(), "The preset needs a name.");
    EXPECT_TRUE (f.userFiles().isEmpty());
    auto* failure = Fixture::messageBox();
    ASSERT_NE (failure, nullptr);
    EXPECT_EQ (failure->getName(), "Save failed");
    EXPECT_TRUE (Fixture::messageOf (*failure).endsWith ("The preset needs a name.")) << Fixture::messageOf (*failure);
    f.closeBoxes();

    // Opens SAVE AS, fills in the name and category without notifications, and confirms with
    // button 1, returning its result.
    const auto saveAs = [&f] (const juce::String& name, const juce::String& category) {
        f.browser->dialogs().doSave (true);
        f.browser->dialogs().getDialog()->getTextEditor ("name")->setText (name);
        f.browser->dialogs().getDialog()->getComboBoxComponent ("cat")->setText (category, juce::dontSendNotification);
        return f.browser->dialogs().dismissDialog (1);
    };
    auto* cutoff = f.processor.parameters.getParameter ("fACutoff");
    // Sets the cutoff to 800 before the first save so that the second save, at 2400, writes
    // different content. The name is trimmed to Deep.tavi.
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (800.0f));
    ASSERT_TRUE (saveAs (" Deep ", "Basses").wasOk());
    const auto firstSave = f.folder.getChildFile ("Deep.tavi").loadFileAsString();
    // Loading another preset makes Deep no longer current, so saving as Deep again hits an
    // existing name.
    f.manager->load (f.indexOf ("Warm Bed"));
    f.browser->refresh();

    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (2400.0f));
    ASSERT_TRUE (saveAs ("Deep", "Basses").wasOk());
    // The save reports ok but only asks for now: the file still holds the first save's content.
    ASSERT_TRUE (f.browser->dialogs().isAskingToReplace()); // nothing written yet
    auto* question = Fixture::messageBox();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Replace preset");
    EXPECT_TRUE (Fixture::messageOf (*question).endsWith ("\"Deep\" already exists. Replace it?")) << Fixture::messageOf (*question);
    EXPECT_EQ (f.folder.getChildFile ("Deep.tavi").loadFileAsString(), firstSave);

    // Cancel goes back to the dialog with what was typed, to pick another name.
    f.closeBoxes();
    // Declining reopens the dialog with the typed name and category. Confirming again asks again.
    EXPECT_TRUE (f.browser->dialogs().confirmReplace (false).wasOk());
    ASSERT_NE (f.browser->dialogs().getDialog(), nullptr);
    EXPECT_EQ (f.browser->dialogs().getDialog()->getTextEditorContents ("name"), "Deep");
    EXPECT_EQ (f.browser->dialogs().getDialog()->getComboBoxComponent ("cat")->getText(), "Basses");
    EXPECT_TRUE (f.browser->dialogs().dismissDialog (1).wasOk());
    ASSERT_TRUE (f.browser->dialogs().isAskingToReplace());
    f.closeBoxes();
    // Accepting writes over the file, leaves one user file, makes Deep current and selects its
    // row.
    ASSERT_TRUE (f.browser->dialogs().confirmReplace (true).wasOk());
    EXPECT_FALSE (f.browser->dialogs().isAskingToReplace());
    EXPECT_EQ (f.userFiles(), juce::StringArray ("Deep.tavi"));
    EXPECT_NE (f.folder.getChildFile ("Deep.tavi").loadFileAsString(), firstSave);
    EXPECT_EQ (f.manager->getCurrentName(), "Deep");
    EXPECT_EQ (f.manager->getCurrentIndex(), f.indexOf ("Deep"));
    EXPECT_EQ (f.browser->entryList().getSelectedRow(), f.rowOf ("Deep"));

    // SAVE of the current preset writes over it without the replace question.
    f.browser->dialogs().doSave (false); // SAVE offers the current name and writes over it unasked
    EXPECT_EQ (f.browser->dialogs().getDialog()->getTextEditorContents ("name"), "Deep");
    EXPECT_TRUE (f.browser->dialogs().dismissDialog (1).wasOk());
    EXPECT_FALSE (f.browser->dialogs().isAskingToReplace());

    // A sound under a name already taken asks too: it would replace that preset.
    f.browser->dialogs().openSaveSoundDialog();
    f.browser->dialogs().getDialog()->getTextEditor ("name")->setText ("Deep");
    EXPECT_TRUE (f.browser->dialogs().dismissDialog (1).wasOk());
    EXPECT_TRUE (f.browser->dialogs().isAskingToReplace());
    f.closeBoxes();
    f.browser->dialogs().confirmReplace (false);
    EXPECT_EQ (f.browser->dialogs().getDialog()->getName(), "Save the sound of track 1");
    f.browser->dialogs().dismissDialog (0);
    EXPECT_FALSE (f.manager->getEntries()[(size_t) f.indexOf ("Deep")].sound);
}

// The dialog fixes its track when it opens. Arming another track before confirming must not change
// whose sound gets saved.
TEST (PresetBrowser, SaveSoundKeepsTheTrackArmedWhenTheDialogOpened)
{
    Fixture f;
    // Track index 1 shows as track 2, both in the dialog title here and in the TO TRK caption.
    f.processor.armTrack (1);
    auto* cutoff = f.processor.parameters.getParameter ("fACutoff");
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (900.0f)); // heard on track 2, not yet in its row
    f.browser->dialogs().openSaveSoundDialog();
    auto* dialog = f.browser->dialogs().getDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save the sound of track 2");
    EXPECT_EQ (dialog->getComboBoxComponent ("cat")->getText(), "Sounds");

    // Arming index 6 here must not move the save away from track 2.
    f.processor.armTrack (6); // while the dialog is open
    dialog->getTextEditor ("name")->setText ("Two");
    ASSERT_TRUE (f.browser->dialogs().dismissDialog (1).wasOk());
    const int two = f.indexOf ("Two");
    ASSERT_GE (two, 0);
    EXPECT_TRUE (f.manager->getEntries()[(size_t) two].sound);
    // The file holds the 900 Hz cutoff that was set before the dialog opened.
    float values[kNumParams];
    ASSERT_TRUE (readSoundFromFile (f.folder.getChildFile ("Two.tavi"), values));
    EXPECT_FLOAT_EQ (values[pid::fACutoff], 900.0f);
}

// Only user files can be deleted. A factory entry or no selection opens no box.
TEST (PresetBrowser, DeleteAsksOnlyForUserEntries)
{
    Fixture f;
    ASSERT_TRUE (f.manager->savePreset ("Mine", "").wasOk());
    f.browser->refresh();

    f.browser->entryList().selectRow (f.rowOf ("Warm Bed"));
    // With factory Warm Bed selected, the remove button does nothing: no box and still six
    // entries, five from the bank plus Mine.
    f.browser->button (PresetBrowser::Button::remove).onClick();
    EXPECT_EQ (Fixture::messageBox(), nullptr);
    EXPECT_EQ (f.manager->getEntries().size(), 6u);

    f.browser->entryList().deselectAllRows();
    f.browser->confirmDelete();
    EXPECT_EQ (Fixture::messageBox(), nullptr);

    f.browser->entryList().selectRow (f.rowOf ("Mine"));
    f.browser->confirmDelete();
    auto* box = Fixture::messageBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Delete preset");
    EXPECT_TRUE (Fixture::messageOf (*box).endsWith ("Move \"Mine\" to the trash?")) << Fixture::messageOf (*box);
    // Deleting the box is taken as Cancel, so Mine.tavi stays.
    f.closeBoxes(); // Cancel
    EXPECT_TRUE (f.folder.getChildFile ("Mine.tavi").existsAsFile());
}

// The TO TRK button follows the armed track, and while it is on a single click loads just the
// sound into that track.
TEST (PresetBrowser, ToTrackCaptionFollowsTheArmedTrackAndClicksLoadOnlyTheSound)
{
    Fixture f;
    auto& toTrack = f.browser->button (PresetBrowser::Button::toTrack);
    EXPECT_EQ (toTrack.getButtonText(), "TO TRK 1");
    f.processor.armTrack (2);
    // The caption updates on refresh: armed index 2 reads TO TRK 3.
    f.browser->refresh();
    EXPECT_EQ (toTrack.getButtonText(), "TO TRK 3");

    toTrack.setToggleState (true, juce::dontSendNotification);
    f.clickRow (f.rowOf ("Glass Keys"));
    // Glass Keys' cutoff reaches kit row 2 only. The current preset index goes to -1 and the
    // browser stays open.
    EXPECT_FLOAT_EQ (f.processor.kit[2][pid::fACutoff], 6000.0f);
    EXPECT_NE (f.processor.kit[3][pid::fACutoff], 6000.0f);
    EXPECT_EQ (f.manager->getCurrentIndex(), -1); // a sound on a track is no preset
    EXPECT_EQ (f.closes, 0);

    // With the toggle off, a single click loads Rubber Bass as the preset and still does not
    // close.
    toTrack.setToggleState (false, juce::dontSendNotification);
    f.clickRow (f.rowOf ("Rubber Bass"));
    EXPECT_EQ (f.manager->getCurrentName(), "Rubber Bass");
    EXPECT_EQ (f.closes, 0);
}

// A double click loads and closes in one go, and the close button then runs onClose once more.
TEST (PresetBrowser, DoubleClickLoadsAndCloses)
{
    Fixture f;
    const int row = f.rowOf ("Glass Pad");
    auto* c = f.rowComponent (row);
    ASSERT_NE (c, nullptr);
    c->mouseDoubleClick (f.mouseOn (*c, 2));
    EXPECT_EQ (f.manager->getCurrentName(), "Glass Pad");
    EXPECT_EQ (f.closes, 1);

    f.browser->button (PresetBrowser::Button::close).onClick();
    EXPECT_EQ (f.closes, 2);
}

// The fixed 1000 x 560 layout. The buttons sit at y 514, which is 560 - 16 - 30. Gaps are 6 within
// a group and 14 between groups: 16 + 104 + 6 = 126, then 126 + 104 + 14 = 244, then 244 + 88 + 6
// = 338. CLOSE sits at 1000 - 16 - 88 = 896.
TEST (PresetBrowser, LaysOutItsRowOfButtonsAndListsFromTheTable)
{
    Fixture f;
    using B = PresetBrowser::Button;
    struct Expect
    {
        B button;
        int x, width;
    };
    for (const auto& e : { Expect { B::toTrack, 16, 104 }, Expect { B::saveSound, 126, 104 }, Expect { B::save, 244, 88 },
                           Expect { B::saveAs, 338, 88 }, Expect { B::remove, 432, 88 }, Expect { B::reveal, 526, 88 },
                           Expect { B::close, 896, 88 } })
    {
        EXPECT_EQ (f.browser->button (e.button).getBounds(), juce::Rectangle<int> (e.x, 514, e.width, 30)) << f.browser->button (e.button).getButtonText();
    }
    // The search field spans 1000 - 32 = 968. The lists run from y 74 for 430 pixels, ending at
    // 504, 10 above the buttons. The entry list starts at 16 + 128 + 17 = 161 and is 984 - 161 =
    // 823 wide.
    EXPECT_EQ (f.browser->searchField().getBounds(), juce::Rectangle<int> (16, 40, 968, 24));
    EXPECT_EQ (f.browser->categoryList().getBounds(), juce::Rectangle<int> (16, 74, 128, 430));
    EXPECT_EQ (f.browser->entryList().getBounds(), juce::Rectangle<int> (161, 74, 823, 430));

    // At 150 x 60 nothing fits. Each child must still have no negative size and stay inside the
    // browser.
    f.browser->setSize (150, 60); // too small: everything cut, nothing negative
    for (auto* c : f.browser->getChildren())
        EXPECT_TRUE (c->getWidth() >= 0 && c->getHeight() >= 0 && c->getRight() <= 150 && c->getBottom() <= 60);
}

// Loads Glass Pad so that one row is current, then shoots the browser and reads the frame, the
// title, the count, the category rows and the entry rows.
TEST (PresetBrowserPicture, PaintsTheFrameTitleCountAndRows)
{
    Fixture f;
    f.manager->load (f.indexOf ("Glass Pad"));
    f.browser->refresh();
    f.browser->categoryList().selectRow (0);
    const auto shot = tavi::test::shoot (*f.browser, 1.0f, "browser");

    // The corner pixel lies outside the rounded frame, so it stays almost transparent. The top
    // edge is the rule, and 8 pixels down is the body.
    EXPECT_LT (shot.image.getPixelAt (0, 0).getAlpha(), 10); // outside the rounded corner
    EXPECT_TRUE (colourNear (shot.at (500, 0), col::ruleDark, 4));
    EXPECT_TRUE (colourNear (shot.at (500, 8), col::backdrop, 4));

    // Number of pixels in the area that lie within the tolerance of the given colour.
    const auto countNear = [&shot] (juce::Rectangle<int> area, juce::Colour colour, int tolerance) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += colourNear (shot.at ((float) x, (float) y), colour, tolerance) ? 1 : 0;
        return n;
    };
    // Small grey text never reaches its full colour in thin strokes: it is there when
    // pixels stand out from the backdrop, grey, and none is brighter than its colour.
    const auto greyText = [&shot] (juce::Rectangle<int> area, juce::Colour colour) -> ::testing::AssertionResult {
        int lit = 0, brightest = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = shot.at ((float) x, (float) y);
                if (std::abs ((int) c.getGreen() - (int) c.getRed()) > 6)
                    return ::testing::AssertionFailure() << "a coloured pixel at " << x << ", " << y;
                lit += c.getRed() > col::backdrop.getRed() + 0x14 ? 1 : 0;
                brightest = std::max (brightest, (int) c.getRed());
            }
        if (lit < 5 || brightest > colour.getRed() + 8)
            return ::testing::AssertionFailure() << lit << " pixels lit, the brightest " << brightest;
        return ::testing::AssertionSuccess();
    };
    EXPECT_GT (countNear ({ 16, 12, 70, 14 }, col::koltGreen, 40), 10); // PRESETS
    EXPECT_TRUE (greyText ({ 900, 12, 84, 14 }, col::detailGrey));      // 5 TOTAL
    // Between the green title and the count, a 700-pixel strip has no green.
    EXPECT_EQ (countNear ({ 100, 12, 700, 14 }, col::koltGreen, 40), 0);

    const auto& cats = f.browser->categoryList();
    const auto& list = f.browser->entryList();
    // The rule stands 8 pixels right of the category list. The chosen ALL row is green, and PADS
    // below it, 22 pixels lower, is grey.
    EXPECT_TRUE (colourNear (shot.at ((float) cats.getRight() + 8, (float) cats.getY() + 100), col::ruleDark, 4));
    EXPECT_GT (countNear ({ cats.getX() + 8, cats.getY(), 40, 22 }, col::koltGreen, 40), 5); // ALL, chosen
    EXPECT_TRUE (greyText ({ cats.getX() + 8, cats.getY() + 22, 60, 22 }, col::detailGrey)); // PADS

    const int current = f.rowOf ("Glass Pad"), other = f.rowOf ("Warm Bed");
    // Rows are taken as 24 pixels tall. The current row has a green dot at x + 4 and a green name.
    // Another row's name is white and has no dot, even at the wide tolerance of 60.
    const int rowY = list.getY() + current * 24;
    EXPECT_TRUE (colourNear (shot.at ((float) list.getX() + 4, (float) rowY + 12), col::koltGreen, 30)); // the dot
    EXPECT_GT (countNear ({ list.getX() + 14, rowY, 80, 24 }, col::koltGreen, 40), 10);
    EXPECT_GT (countNear ({ list.getX() + 14, list.getY() + other * 24, 80, 24 }, col::textOnVoid, 30), 10);
    // The category tag sits in the last 84 pixels of the row.
    EXPECT_TRUE (greyText ({ list.getRight() - 84, rowY, 76, 24 }, col::textGrey)); // PADS tag
    EXPECT_FALSE (colourNear (shot.at ((float) list.getX() + 4, (float) list.getY() + other * 24 + 12), col::koltGreen, 60));

    // Only saves a snapshot of the open save dialog. Nothing is asserted about it.
    f.browser->dialogs().doSave (true);
    tavi::test::shoot (*f.browser, 1.0f, "browser-save-dialog");
}

namespace
{
// The centre of the star's box for a row, in entry-list coordinates, offset down by whole rows.
juce::Point<int> starOf (PresetBrowser& b, int row)
{
    const auto& list = b.entryList();
    const int width = list.getVisibleRowWidth();
    return PresetBrowser::starBounds (width, list.getRowHeight()).getCentre() + juce::Point<int> (0, row * list.getRowHeight());
}

// One click, or the two presses and the double click event a double click makes.
void clickAt (juce::Component& c, juce::Point<int> p, int clicks = 1)
{
    // For two clicks, this sends a press and release with count 1, another with count 2, and then
    // the double-click event, as a real double click delivers them.
    const auto at = p.toFloat();
    const auto now = juce::Time::getCurrentTime();
    for (int n = 1; n <= clicks; ++n)
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &c, &c, now, at, now, n, false);
        c.mouseDown (e);
        c.mouseUp (e);
        if (n == 2)
            c.mouseDoubleClick (e);
    }
}

// A click at a point of the entry list, delivered to the row component under it.
void clickList (PresetBrowser& b, juce::Point<int> p, int clicks = 1)
{
    // Finds the row component under the list point and converts the point into its coordinates
    // before clicking.
    auto& list = b.entryList();
    auto* row = list.getComponentAt (p);
    ASSERT_NE (row, nullptr);
    clickAt (*row, row->getLocalPoint (&list, p), clicks);
}
} // namespace

// Stars are set from the row's star, listed under Favourites, stepped through, kept across a
// rename and a new manager, set from the keyboard, and dropped when their file is corrupt.
TEST (PresetBrowser, AStarBesideAnEntryTogglesItAndTheFavouritesRowListsTheStarred)
{
    Fixture f;
    // A user file named like a factory entry, to show that the star belongs to the factory one.
    ASSERT_TRUE (f.manager->savePreset ("Warm Bed", "Pads").wasOk()); // a user file of a factory name
    ASSERT_TRUE (f.manager->savePreset ("Other", "Pads").wasOk());
    f.browser->refresh();
    const juce::String before = f.manager->getCurrentName();

    // A click on the star stars; it loads nothing and closes nothing, even twice quickly.
    clickList (*f.browser, starOf (*f.browser, f.rowOf ("Glass Pad")));
    clickList (*f.browser, starOf (*f.browser, f.rowOf ("Sub Glass")), 2);
    clickList (*f.browser, starOf (*f.browser, f.rowOf ("Sub Glass")));
    clickList (*f.browser, starOf (*f.browser, 0)); // the factory Warm Bed
    // Clicking a star loads nothing and closes nothing.
    EXPECT_EQ (f.manager->getCurrentName(), before);
    EXPECT_EQ (f.closes, 0);
    EXPECT_TRUE (f.manager->isFavourite (f.indexOf ("Glass Pad")));
    EXPECT_TRUE (f.manager->isFavourite (0));
    EXPECT_TRUE (f.manager->isFavourite (f.indexOf ("Sub Glass"))); // a double click toggled twice, a click once more

    f.browser->categoryList().selectRow (1);
    EXPECT_EQ (f.browser->selectedCategory(), "Favourites");
    // The first Favourites row is the factory entry, not the user's Warm Bed.
    EXPECT_EQ (f.visibleNames(), (std::vector<juce::String> { "Warm Bed", "Glass Pad", "Sub Glass" }));
    EXPECT_TRUE (f.manager->getEntries()[(size_t) f.browser->visibleEntries()[0]].factory); // not the user's Warm Bed
    f.browser->searchField().setText ("pad", false);
    f.browser->searchField().onTextChange();
    // The search also matches categories: Warm Bed stays through its Pads category.
    EXPECT_EQ (f.visibleNames(), (std::vector<juce::String> { "Warm Bed", "Glass Pad" })); // Warm Bed by its category
    f.browser->searchField().setText ({}, false);
    f.browser->searchField().onTextChange();

    // The preset arrows step within the starred.
    f.manager->load (f.indexOf ("Sub Glass"));
    // Stepping forward from Sub Glass, the last starred entry, lands on Warm Bed, the first one,
    // because the step keeps to the browser's filter.
    f.manager->step (1, f.browser->selectedCategory(), f.browser->searchText());
    EXPECT_EQ (f.manager->getCurrentName(), "Warm Bed");

    // Unstarring from inside the filter drops the row; renaming another file on disk
    // leaves the stars, a new manager on the folder reads them back.
    clickList (*f.browser, starOf (*f.browser, f.rowOf ("Glass Pad")));
    EXPECT_EQ (f.visibleNames(), (std::vector<juce::String> { "Warm Bed", "Sub Glass" }));
    // Renaming an unstarred file and rescanning leaves the stars alone. A second manager on the
    // same folder reads the two stars back.
    ASSERT_TRUE (f.folder.getChildFile ("Other.tavi").moveFileTo (f.folder.getChildFile ("Renamed.tavi")));
    f.manager->rescan();
    f.browser->refresh();
    EXPECT_EQ (f.visibleNames(), (std::vector<juce::String> { "Warm Bed", "Sub Glass" }));
    PresetManager reread (ProcessorTestAccess::presetTarget (f.processor), f.folder);
    reread.useFactoryBank (kBank);
    EXPECT_EQ (reread.indicesFor ("Favourites", {}).size(), 2u);

    // The star key on the selected entry, and the row says it to a screen reader.
    f.browser->categoryList().selectRow (0);
    f.browser->entryList().selectRow (f.rowOf ("Renamed"));
    // The '*' key toggles the selected entry, and the row's accessible name then ends with ",
    // favourite".
    EXPECT_TRUE (f.browser->keyPressed (juce::KeyPress ('*', juce::ModifierKeys(), '*')));
    EXPECT_TRUE (f.manager->isFavourite (f.indexOf ("Renamed")));
    EXPECT_TRUE (f.browser->entryList().getModel()->getNameForRow (f.rowOf ("Renamed")).endsWith (", favourite"));

    // A corrupt file means none; the list still shows, unstarred.
    f.folder.getChildFile (Favourites::fileName).replaceWithText ("<TAVI4000_FAVOURITES><PRESET name=");
    f.manager->rescan();
    f.browser->refresh();
    EXPECT_TRUE (f.manager->indicesFor ("Favourites", {}).empty());
    EXPECT_EQ (f.browser->visibleEntries().size(), f.manager->getEntries().size());
}

// With a morph time set, a click glides the parameters on the manager's timer. Without one, the
// click sets them at once.
TEST (PresetBrowser, AClickGlidesOverTheMorphTimeAndJumpsWithoutOne)
{
    Fixture f;
    auto* cutoff = f.processor.parameters.getParameter ("fACutoff");
    auto* morph = f.processor.parameters.getParameter ("morphTime");
    f.clickRow (f.rowOf ("Warm Bed")); // its morphTime is 0: at once
    EXPECT_FALSE (f.manager->isMorphing());
    const float start = cutoff->getValue();
    EXPECT_FLOAT_EQ (cutoff->convertFrom0to1 (start), 1200.0f);

    // morphTime 0.3 makes the next load glide. Right after the click nothing has moved, though the
    // name has already changed.
    morph->setValueNotifyingHost (morph->convertTo0to1 (0.3f));
    const auto clicked = juce::Time::getMillisecondCounterHiRes();
    f.clickRow (f.rowOf ("Glass Keys"));
    ASSERT_TRUE (f.manager->isMorphing());
    EXPECT_FLOAT_EQ (cutoff->getValue(), start); // nothing has moved yet
    EXPECT_EQ (f.manager->getCurrentName(), "Glass Keys");

    // Driven by the manager's own timer, as in the plug-in.
    float between = start;
    // Pumps the message loop, at most 200 rounds, until the cutoff leaves its start. The value in
    // between must lie strictly between 1200 and 6000.
    for (int i = 0; i < 200 && between == start; ++i)
    {
        tavi::test::pumpMessages (5);
        between = cutoff->getValue();
    }
    EXPECT_GT (cutoff->convertFrom0to1 (between), 1200.0f);
    EXPECT_LT (cutoff->convertFrom0to1 (between), 6000.0f);
    // Pumps until the glide ends, at most 400 rounds. The time since the click must be at least
    // 280 ms for a 0.3 morph time, and the glide must end on 6000 with the preset unchanged.
    for (int i = 0; i < 400 && f.manager->isMorphing(); ++i)
        tavi::test::pumpMessages (5);
    EXPECT_FALSE (f.manager->isMorphing());
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - clicked, 280.0);
    EXPECT_NEAR (cutoff->convertFrom0to1 (cutoff->getValue()), 6000.0f, 0.5f);
    EXPECT_FALSE (f.manager->hasChanged());

    // Glass Keys turned the morph off: the next click lands at once.
    f.clickRow (f.rowOf ("Rubber Bass"));
    EXPECT_FALSE (f.manager->isMorphing());
    EXPECT_NEAR (cutoff->convertFrom0to1 (cutoff->getValue()), 420.0f, 0.5f);
}

// A folder deleted while the browser is open: the user entries and stars go, an amber note shows,
// polling sees the folder come back or vanish, and a save makes it again.
TEST (PresetBrowser, AFolderDeletedWhileOpenEmptiesTheUserListSaysSoAndSavingMakesItAgain)
{
    Fixture f;
    ASSERT_TRUE (f.manager->savePreset ("Mine", "Drones").wasOk());
    f.manager->setFavourite (f.indexOf ("Mine"), true);
    f.browser->refresh();
    const int mine = f.rowOf ("Mine");
    ASSERT_GE (mine, 0);
    EXPECT_FALSE (f.browser->isFolderMissing());

    ASSERT_TRUE (f.folder.deleteRecursively());
    // Clicking Mine after its file is gone loads nothing. It sends the browser to the missing
    // state and leaves the five factory entries.
    f.clickRow (mine); // its file is gone: nothing loads, the list catches up
    EXPECT_TRUE (f.browser->isFolderMissing());
    EXPECT_EQ (f.rowOf ("Mine"), -1);
    EXPECT_EQ (f.browser->visibleEntries().size(), 5u); // the factory bank stays
    EXPECT_TRUE (f.manager->indicesFor ("Favourites", {}).empty());
    f.browser->checkFolder();
    EXPECT_TRUE (f.browser->isFolderMissing());

    const auto shot = tavi::test::shoot (*f.browser, 1.0f, "browser-folder-missing");
    int amber = 0;
    // Counts amber pixels in the title strip from x 250 to 750 at a wide tolerance. More than 20
    // means the note is painted.
    for (int x = 250; x < 750; ++x)
        for (int y = 12; y < 26; ++y)
            amber += colourNear (shot.at ((float) x, (float) y), panel::pc::amberKey, 60) ? 1 : 0;
    EXPECT_GT (amber, 20);

    // The poll notices the folder coming back too.
    ASSERT_TRUE (f.folder.createDirectory().wasOk());
    f.browser->checkFolder();
    EXPECT_FALSE (f.browser->isFolderMissing());
    ASSERT_TRUE (f.folder.deleteRecursively());
    f.browser->checkFolder();
    EXPECT_TRUE (f.browser->isFolderMissing());

    // Saving while the folder is missing makes it again, clears the missing state and lists the
    // new entry.
    f.browser->dialogs().doSave (true);
    f.browser->dialogs().getDialog()->getTextEditor ("name")->setText ("Again");
    ASSERT_TRUE (f.browser->dialogs().dismissDialog (1).wasOk());
    EXPECT_TRUE (f.folder.getChildFile ("Again.tavi").existsAsFile());
    EXPECT_FALSE (f.browser->isFolderMissing());
    EXPECT_GE (f.rowOf ("Again"), 0);
}

// Writes that cannot happen return "Could not write" with the path and open a Save failed box. A
// failed overwrite keeps the old file whole.
TEST (PresetBrowser, SaveFailsVisiblyWhenTheFolderCannotBeWrittenAndKeepsWhatWasSaved)
{
    Fixture f;
    ASSERT_TRUE (f.manager->savePreset ("Kept", "Pads").wasOk());
    const auto kept = f.folder.getChildFile ("Kept.tavi").loadFileAsString();

    // A folder whose path runs through a file can never be made.
    const auto blocker = f.folder.getChildFile ("blocker");
    // A plain file named blocker makes blocker/Presets impossible to create.
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    PresetManager stuck (ProcessorTestAccess::presetTarget (f.processor), blocker.getChildFile ("Presets"));
    PresetBrowser browser (stuck);
    browser.setSize (1000, 560);
    browser.dialogs().doSave (true);
    browser.dialogs().getDialog()->getTextEditor ("name")->setText ("Lost");
    const auto failed = browser.dialogs().dismissDialog (1);
    EXPECT_TRUE (failed.getErrorMessage().startsWith ("Could not write " + blocker.getChildFile ("Presets").getChildFile ("Lost.tavi").getFullPathName()))
        << failed.getErrorMessage();
    auto* box = Fixture::messageBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Save failed");
    EXPECT_TRUE (Fixture::messageOf (*box).endsWith (failed.getErrorMessage()));
    // Deleted directly, as closeBoxes would.
    delete box;

    // A read-only folder, where the system enforces it (it does not for root): the
    // failed overwrite leaves the file that was there, whole.
    f.folder.setReadOnly (true, false);
    if (! f.folder.getChildFile ("probe").create().wasOk())
    {
        f.manager->load (f.indexOf ("Rubber Bass"));
        EXPECT_TRUE (f.manager->savePreset ("Kept", "Pads").getErrorMessage().startsWith ("Could not write "));
        EXPECT_EQ (f.folder.getChildFile ("Kept.tavi").loadFileAsString(), kept);
    }
    f.folder.setReadOnly (false, false);
}

// Typed names are turned into file names: some characters removed, surrounding spaces trimmed,
// leading dots dropped, the length cut. The entry is listed under the file's name.
TEST (PresetBrowser, NamesThatAreNoFileNamesAreMadeIntoOnesAndListedUnderThem)
{
    Fixture f;
    // A character built from four UTF-8 bytes. longEmoji repeats it 300 times.
    const juce::String emoji = juce::String::fromUTF8 ("\xF0\x9F\x8E\xB9");
    juce::String longEmoji;
    for (int i = 0; i < 300; ++i)
        longEmoji << emoji;
    struct Case
    {
        juce::String typed, listed;
    };
    // Expected names: 300 letters keep 128, and 300 of the four-byte character keep 50. The
    // assertion below also requires each file name to stay within 255 UTF-8 bytes.
    const Case cases[] = {
        { "Kick 1/2", "Kick 12" },
        { "  v1.2 Pad. ", "v1.2 Pad." },
        { "..hidden", "hidden" },
        { emoji + " Keys", emoji + " Keys" },
        { juce::String::repeatedString ("a", 300), juce::String::repeatedString ("a", 128) },
        { longEmoji, juce::String::repeatedString (emoji, 50) },
    };
    for (const auto& c : cases)
    {
        f.browser->dialogs().doSave (true);
        f.browser->dialogs().getDialog()->getTextEditor ("name")->setText (c.typed);
        ASSERT_TRUE (f.browser->dialogs().dismissDialog (1).wasOk()) << c.typed;
        const int at = f.indexOf (c.listed);
        ASSERT_GE (at, 0) << c.listed;
        EXPECT_TRUE (juce::File (f.manager->getEntries()[(size_t) at].file).existsAsFile());
        EXPECT_LE (juce::File (f.manager->getEntries()[(size_t) at].file).getFileName().getNumBytesAsUTF8(), 255u);
        // Right after saving, the current name is the typed text trimmed. Loading the entry gives
        // the listed name.
        EXPECT_EQ (f.manager->getCurrentName(), c.typed.trim()); // the preset field keeps what was typed
        f.manager->load (at);
        EXPECT_EQ (f.manager->getCurrentName(), c.listed);
    }

    // Each of these reduces to nothing, so it is refused like an empty name.
    for (const auto* nothing : { "...", " / ", "\"*?" })
    {
        f.browser->dialogs().doSave (true);
        f.browser->dialogs().getDialog()->getTextEditor ("name")->setText (nothing);
        EXPECT_EQ (f.browser->dialogs().dismissDialog (1).getErrorMessage(), "The preset needs a name.") << nothing;
        f.closeBoxes();
    }
    // Each case made one distinct file, so the count matches the cases.
    EXPECT_EQ (f.userFiles().size(), (int) std::size (cases));
}

// Reveal calls the revealFolder hook with the folder, making it first if needed. Delete, confirmed
// with OK, removes the file and its row.
TEST (PresetBrowser, RevealShowsThePresetsFolderAndDeleteMovesTheFileToTheTrash)
{
    Fixture f;
    juce::Array<juce::File> revealed;
    // Replacing the hook records the folder instead of opening it.
    f.browser->revealFolder = [&revealed] (const juce::File& folder) { revealed.add (folder); };
    ASSERT_TRUE (f.folder.deleteRecursively());
    f.browser->button (PresetBrowser::Button::reveal).onClick();
    ASSERT_EQ (revealed.size(), 1);
    EXPECT_EQ (revealed[0], f.folder);
    EXPECT_TRUE (f.folder.isDirectory()); // made again, or there would be nothing to show

    ASSERT_TRUE (f.manager->savePreset ("Bin Me", "").wasOk());
    f.browser->refresh();
    f.browser->entryList().selectRow (f.rowOf ("Bin Me"));
    f.browser->confirmDelete();
    auto* box = Fixture::messageBox();
    ASSERT_NE (box, nullptr);
    juce::Button* ok = nullptr;
    // The OK button is found among the box's children by its text.
    for (auto* child : box->getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "OK")
            ok = b;
    ASSERT_NE (ok, nullptr);
    ok->triggerClick();
    // The removal can land after the click, so this pumps messages until the row is gone, at most
    // 100 rounds.
    for (int i = 0; i < 100 && f.rowOf ("Bin Me") >= 0; ++i)
        tavi::test::pumpMessages (10);
    EXPECT_EQ (f.rowOf ("Bin Me"), -1);
    EXPECT_FALSE (f.folder.getChildFile ("Bin Me.tavi").exists());
}

// Opens the browser from the editor's preset field, types a search letter by letter, and checks
// the overlay, the field and where the filtered list ends.
TEST (PresetBrowserPicture, OverThePanelWithASearchInProgress)
{
    TaviProcessor processor;
    auto ed = tavi::test::openOn (processor);
    ed->getPresetField().name.triggerClick();
    tavi::test::pumpMessages (20);
    auto& b = ed->getBrowser();
    ASSERT_TRUE (b.isVisible());
    auto& search = b.searchField();
    // Each step sets the text without notification and then calls onTextChange, as typing would.
    for (const juce::String typed : { "g", "gl", "gla" }) // letter by letter, as typed
    {
        search.setText (typed, false);
        search.onTextChange();
    }
    const auto shown = b.visibleEntries().size();
    ASSERT_GT (shown, 0u);
    // Fewer than 14 matches leaves empty list below the last row, which the last check reads.
    ASSERT_LT (shown, 14u); // room below the last row to see the list end
    for (const int e : b.visibleEntries())
    {
        const auto& entry = processor.presetManager->getEntries()[(size_t) e];
        EXPECT_TRUE (entry.name.containsIgnoreCase ("gla") || entry.category.containsIgnoreCase ("gla")) << entry.name;
    }

    const auto shot = tavi::test::shoot (*ed, 1.0f, "browser-over-panel-search");
    // Browser coordinates converted into the editor shot's coordinates.
    const auto origin = ed->getLocalPoint (&b, juce::Point<int>());
    const auto at = [&] (juce::Point<int> p) { return shot.at ((float) (origin.x + p.x), (float) (origin.y + p.y)); };
    const auto count = [&] (juce::Rectangle<int> area, juce::Colour colour, int tolerance) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += colourNear (at ({ x, y }), colour, tolerance) ? 1 : 0;
        return n;
    };

    EXPECT_TRUE (colourNear (at ({ 500, 8 }), col::backdrop, 6)); // the overlay covers the panel
    const auto cats = b.categoryList().getBounds();
    EXPECT_GT (count ({ cats.getX() + 8, cats.getY(), 40, 22 }, col::koltGreen, 40), 5); // ALL lit, untouched
    const auto field = search.getBounds();
    // The typed text is light in the field's first 60 pixels, and the grey prompt is absent from
    // the rest.
    EXPECT_GT (count (field.withWidth (60).reduced (2), col::textOnVoid, 40), 8);     // "gla" in the field
    EXPECT_EQ (count (field.withTrimmedLeft (80).reduced (3), col::textGrey, 10), 0); // no SEARCH prompt behind it

    const auto list = b.entryList().getBounds();
    // Rows are taken as 24 tall. The first and last matching rows have light text, and nothing
    // light appears below the last one.
    const int rowsBottom = list.getY() + (int) shown * 24;
    EXPECT_GT (count ({ list.getX() + 14, list.getY(), 200, 24 }, col::textOnVoid, 40), 10);     // the first match
    EXPECT_GT (count ({ list.getX() + 14, rowsBottom - 24, 200, 24 }, col::textOnVoid, 40), 10); // the last
    EXPECT_EQ (count ({ list.getX(), rowsBottom + 2, list.getWidth(), list.getBottom() - rowsBottom - 2 }, col::textOnVoid, 60), 0);
}
