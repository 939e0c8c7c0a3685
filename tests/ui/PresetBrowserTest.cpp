#include <gtest/gtest.h>

#include "PanelShot.h"
#include "core/PluginProcessor.h"
#include "core/ProcessorTestAccess.h"
#include "persistence/PresetFormat.h"
#include "ui/Palette.h"
#include "ui/PresetBrowser.h"

using namespace tavi;
using tavi::test::colourNear;

namespace
{
const char* const kBank = R"json({
  "presets": [
    { "name": "Warm Bed", "category": "Pads", "params": { "fACutoff": 1200, "morphTime": 0 } },
    { "name": "Rubber Bass", "category": "Basses", "params": { "fACutoff": 420, "morphTime": 0 } },
    { "name": "Glass Pad", "category": "Pads", "params": { "fACutoff": 5000, "morphTime": 0 } },
    { "name": "Sub Glass", "category": "Basses", "params": { "fACutoff": 300, "morphTime": 0 } },
    { "name": "Glass Keys", "category": "Keys", "params": { "fACutoff": 6000, "morphTime": 0 } }
  ]
})json";

struct Fixture
{
    Fixture()
    {
        folder.createDirectory();
        manager = std::make_unique<PresetManager> (ProcessorTestAccess::presetTarget (processor), folder);
        manager->useFactoryBank (kBank);
        browser = std::make_unique<PresetBrowser> (*manager);
        browser->setSize (1000, 560);
        browser->onClose = [this] { ++closes; };
    }
    ~Fixture()
    {
        closeBoxes();
        browser.reset();
        manager.reset();
        folder.deleteRecursively();
    }

    int indexOf (const juce::String& name) const
    {
        const auto& e = manager->getEntries();
        for (int i = 0; i < (int) e.size(); ++i)
            if (e[(size_t) i].name == name)
                return i;
        return -1;
    }

    int rowOf (const juce::String& name) const
    {
        const auto& v = browser->visibleEntries();
        const auto at = std::find (v.begin(), v.end(), indexOf (name));
        return at == v.end() ? -1 : (int) (at - v.begin());
    }

    std::vector<juce::String> visibleNames() const
    {
        std::vector<juce::String> names;
        for (const int i : browser->visibleEntries())
            names.push_back (manager->getEntries()[(size_t) i].name);
        return names;
    }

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
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }
    static juce::String messageOf (juce::AlertWindow& box)
    {
        for (auto* child : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText();
        return {};
    }
    void closeBoxes()
    {
        while (auto* box = messageBox())
        {
            if (box == browser->getDialog())
                break;
            delete box; // as the message loop would after Cancel
        }
    }

    juce::MouseEvent mouseOn (juce::Component& c, int clicks) const
    {
        const juce::Point<float> p (10.0f, 10.0f);
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, clicks, false };
    }

    // The list's own row component under row `row`, as the mouse would find it.
    juce::Component* rowComponent (int row)
    {
        auto& list = browser->entryList();
        return list.getComponentAt (40, row * list.getRowHeight() + list.getRowHeight() / 2);
    }

    void clickRow (int row)
    {
        auto* c = rowComponent (row);
        ASSERT_NE (c, nullptr);
        c->mouseDown (mouseOn (*c, 1));
        c->mouseUp (mouseOn (*c, 1));
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kolt-browser-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    TaviProcessor processor;
    std::unique_ptr<PresetManager> manager;
    std::unique_ptr<PresetBrowser> browser;
    int closes = 0;
};
} // namespace

TEST (PresetBrowser, CategoryAndSearchFilterTheListWhileTheHeaderCountsEveryEntry)
{
    Fixture f;
    EXPECT_EQ (f.browser->getCategories(), juce::StringArray ({ "All", "Pads", "Basses", "Keys" }));
    EXPECT_EQ (f.browser->visibleEntries().size(), 5u);
    EXPECT_EQ (f.browser->countCaption(), "5 TOTAL");

    f.browser->categoryList().selectRow (2); // Basses
    EXPECT_EQ (f.browser->selectedCategory(), "Basses");
    EXPECT_EQ (f.visibleNames(), (std::vector<juce::String> { "Rubber Bass", "Sub Glass" }));

    f.browser->searchField().setText ("gLaSs", false);
    ASSERT_TRUE (f.browser->searchField().onTextChange != nullptr);
    f.browser->searchField().onTextChange();
    EXPECT_EQ (f.visibleNames(), (std::vector<juce::String> { "Sub Glass" }));
    EXPECT_EQ (f.browser->entryList().getModel()->getNumRows(), 1);
    EXPECT_EQ (f.browser->countCaption(), "5 TOTAL");

    f.browser->categoryList().selectRow (0); // All, the search still applies
    EXPECT_EQ (f.visibleNames(), (std::vector<juce::String> { "Glass Pad", "Sub Glass", "Glass Keys" }));

    // A user file with a new category joins the column; the chosen category stays chosen.
    f.browser->categoryList().selectRow (3);
    ASSERT_TRUE (f.manager->savePreset ("Mine", "Drones").wasOk());
    f.browser->refresh();
    EXPECT_EQ (f.browser->getCategories(), juce::StringArray ({ "All", "Pads", "Basses", "Keys", "Drones" }));
    EXPECT_EQ (f.browser->selectedCategory(), "Keys");
    EXPECT_EQ (f.browser->countCaption(), "6 TOTAL");
}

TEST (PresetBrowser, SaveAsNeedsANameAndSavingOverANameOverwritesAndSelectsIt)
{
    Fixture f;
    f.browser->doSave (false);
    auto* dialog = f.browser->getDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save preset");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Init"); // nothing current yet
    EXPECT_EQ (dialog->getComboBoxComponent ("cat")->getText(), "Pads");
    EXPECT_EQ (dialog->getComboBoxComponent ("cat")->getNumItems(), 3);
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_TRUE (f.browser->dismissDialog (0).wasOk()); // Cancel
    EXPECT_EQ (f.browser->getDialog(), nullptr);
    EXPECT_TRUE (f.userFiles().isEmpty());

    f.browser->doSave (true);
    EXPECT_EQ (f.browser->getDialog()->getTextEditorContents ("name"), "");
    f.browser->getDialog()->getTextEditor ("name")->setText ("   ");
    EXPECT_EQ (f.browser->dismissDialog (1).getErrorMessage(), "The preset needs a name.");
    EXPECT_TRUE (f.userFiles().isEmpty());
    auto* failure = Fixture::messageBox();
    ASSERT_NE (failure, nullptr);
    EXPECT_EQ (failure->getName(), "Save failed");
    EXPECT_TRUE (Fixture::messageOf (*failure).endsWith ("The preset needs a name.")) << Fixture::messageOf (*failure);
    f.closeBoxes();

    const auto saveAs = [&f] (const juce::String& name, const juce::String& category) {
        f.browser->doSave (true);
        f.browser->getDialog()->getTextEditor ("name")->setText (name);
        f.browser->getDialog()->getComboBoxComponent ("cat")->setText (category, juce::dontSendNotification);
        return f.browser->dismissDialog (1);
    };
    auto* cutoff = f.processor.parameters.getParameter ("fACutoff");
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (800.0f));
    ASSERT_TRUE (saveAs (" Deep ", "Basses").wasOk());
    const auto firstSave = f.folder.getChildFile ("Deep.tavi").loadFileAsString();
    f.manager->load (f.indexOf ("Warm Bed"));
    f.browser->refresh();

    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (2400.0f));
    ASSERT_TRUE (saveAs ("Deep", "Basses").wasOk());
    EXPECT_EQ (f.userFiles(), juce::StringArray ("Deep.tavi"));
    EXPECT_NE (f.folder.getChildFile ("Deep.tavi").loadFileAsString(), firstSave);
    EXPECT_EQ (f.manager->getCurrentName(), "Deep");
    EXPECT_EQ (f.manager->getCurrentIndex(), f.indexOf ("Deep"));
    EXPECT_EQ (f.browser->entryList().getSelectedRow(), f.rowOf ("Deep"));

    f.browser->doSave (false); // SAVE offers the current name
    EXPECT_EQ (f.browser->getDialog()->getTextEditorContents ("name"), "Deep");
}

TEST (PresetBrowser, SaveSoundKeepsTheTrackArmedWhenTheDialogOpened)
{
    Fixture f;
    f.processor.armTrack (1);
    auto* cutoff = f.processor.parameters.getParameter ("fACutoff");
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (900.0f)); // heard on track 2, not yet in its row
    f.browser->openSaveSoundDialog();
    auto* dialog = f.browser->getDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save the sound of track 2");
    EXPECT_EQ (dialog->getComboBoxComponent ("cat")->getText(), "Sounds");

    f.processor.armTrack (6); // while the dialog is open
    dialog->getTextEditor ("name")->setText ("Two");
    ASSERT_TRUE (f.browser->dismissDialog (1).wasOk());
    const int two = f.indexOf ("Two");
    ASSERT_GE (two, 0);
    EXPECT_TRUE (f.manager->getEntries()[(size_t) two].sound);
    float values[kNumParams];
    ASSERT_TRUE (readSoundFromFile (f.folder.getChildFile ("Two.tavi"), values));
    EXPECT_FLOAT_EQ (values[pid::fACutoff], 900.0f);
}

TEST (PresetBrowser, DeleteAsksOnlyForUserEntries)
{
    Fixture f;
    ASSERT_TRUE (f.manager->savePreset ("Mine", "").wasOk());
    f.browser->refresh();

    f.browser->entryList().selectRow (f.rowOf ("Warm Bed"));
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
    f.closeBoxes(); // Cancel
    EXPECT_TRUE (f.folder.getChildFile ("Mine.tavi").existsAsFile());
}

TEST (PresetBrowser, ToTrackCaptionFollowsTheArmedTrackAndClicksLoadOnlyTheSound)
{
    Fixture f;
    auto& toTrack = f.browser->button (PresetBrowser::Button::toTrack);
    EXPECT_EQ (toTrack.getButtonText(), "TO TRK 1");
    f.processor.armTrack (2);
    f.browser->refresh();
    EXPECT_EQ (toTrack.getButtonText(), "TO TRK 3");

    toTrack.setToggleState (true, juce::dontSendNotification);
    f.clickRow (f.rowOf ("Glass Keys"));
    EXPECT_FLOAT_EQ (f.processor.kit[2][pid::fACutoff], 6000.0f);
    EXPECT_NE (f.processor.kit[3][pid::fACutoff], 6000.0f);
    EXPECT_EQ (f.manager->getCurrentIndex(), -1); // a sound on a track is no preset
    EXPECT_EQ (f.closes, 0);

    toTrack.setToggleState (false, juce::dontSendNotification);
    f.clickRow (f.rowOf ("Rubber Bass"));
    EXPECT_EQ (f.manager->getCurrentName(), "Rubber Bass");
    EXPECT_EQ (f.closes, 0);
}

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
    EXPECT_EQ (f.browser->searchField().getBounds(), juce::Rectangle<int> (16, 40, 968, 24));
    EXPECT_EQ (f.browser->categoryList().getBounds(), juce::Rectangle<int> (16, 74, 128, 430));
    EXPECT_EQ (f.browser->entryList().getBounds(), juce::Rectangle<int> (161, 74, 823, 430));

    f.browser->setSize (150, 60); // too small: everything cut, nothing negative
    for (auto* c : f.browser->getChildren())
        EXPECT_TRUE (c->getWidth() >= 0 && c->getHeight() >= 0 && c->getRight() <= 150 && c->getBottom() <= 60);
}

TEST (PresetBrowserPicture, PaintsTheFrameTitleCountAndRows)
{
    Fixture f;
    f.manager->load (f.indexOf ("Glass Pad"));
    f.browser->refresh();
    f.browser->categoryList().selectRow (0);
    const auto shot = tavi::test::shoot (*f.browser, 1.0f, "browser");

    EXPECT_LT (shot.image.getPixelAt (0, 0).getAlpha(), 10); // outside the rounded corner
    EXPECT_TRUE (colourNear (shot.at (500, 0), col::ruleDark, 4));
    EXPECT_TRUE (colourNear (shot.at (500, 8), col::backdrop, 4));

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
    EXPECT_EQ (countNear ({ 100, 12, 700, 14 }, col::koltGreen, 40), 0);

    const auto& cats = f.browser->categoryList();
    const auto& list = f.browser->entryList();
    EXPECT_TRUE (colourNear (shot.at ((float) cats.getRight() + 8, (float) cats.getY() + 100), col::ruleDark, 4));
    EXPECT_GT (countNear ({ cats.getX() + 8, cats.getY(), 40, 22 }, col::koltGreen, 40), 5); // ALL, chosen
    EXPECT_TRUE (greyText ({ cats.getX() + 8, cats.getY() + 22, 60, 22 }, col::detailGrey)); // PADS

    const int current = f.rowOf ("Glass Pad"), other = f.rowOf ("Warm Bed");
    const int rowY = list.getY() + current * 24;
    EXPECT_TRUE (colourNear (shot.at ((float) list.getX() + 4, (float) rowY + 12), col::koltGreen, 30)); // the dot
    EXPECT_GT (countNear ({ list.getX() + 14, rowY, 80, 24 }, col::koltGreen, 40), 10);
    EXPECT_GT (countNear ({ list.getX() + 14, list.getY() + other * 24, 80, 24 }, col::textOnVoid, 30), 10);
    EXPECT_TRUE (greyText ({ list.getRight() - 84, rowY, 76, 24 }, col::textGrey)); // PADS tag
    EXPECT_FALSE (colourNear (shot.at ((float) list.getX() + 4, (float) list.getY() + other * 24 + 12), col::koltGreen, 60));

    f.browser->doSave (true);
    tavi::test::shoot (*f.browser, 1.0f, "browser-save-dialog");
}
