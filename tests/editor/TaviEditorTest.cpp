// The panel window: every region where it belongs and painted in the panel's colours
// at 100 % and 150 %, the page keys and band keys as a musician presses them, the
// hidden picture switch, file drags, zoom and its setting, screen-reader names and
// keyboard order, and an idle poll that repaints nothing.

#include <gtest/gtest.h>

#include "PanelMouse.h"
#include "MessagePump.h"
#include "PanelShot.h"
#include "PlayingThread.h"
#include "core/PluginProcessor.h"
#include "editor/PanelLayout.h"
#include "editor/TaviEditor.h"
#include "ui/Palette.h"

using namespace tavi;
using namespace tavi::panel;
using tavi::test::colourNear;

namespace
{
// Every test process keeps its zoom setting in a file of its own: tests run in parallel
// and must not see each other's choices, nor the user's.
[[maybe_unused]] const bool ownSettings = [] {
    ZoomSetting::useFileForThisProcess (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                            .getChildFile ("kolt-panel-" + juce::Uuid().toString() + ".settings"));
    return true;
}();

// Keeps the user's zoom setting out of the tests' way and puts it back afterwards.
struct PanelEditorTest : ::testing::Test
{
    void SetUp() override
    {
        settings = ZoomSetting::defaultFile();
        hadSettings = settings.loadFileAsData (saved);
        settings.deleteFile();
    }
    void TearDown() override
    {
        if (hadSettings)
            settings.replaceWithData (saved.getData(), saved.getSize());
        else
            settings.deleteFile();
    }

    std::unique_ptr<TaviEditor> open()
    {
        auto* e = dynamic_cast<TaviEditor*> (processor.createEditor());
        return std::unique_ptr<TaviEditor> (e);
    }

    TaviProcessor processor;
    juce::File settings;
    juce::MemoryBlock saved;
    bool hadSettings = false;
};

// A pixel somewhere in a rectangle close to a colour: for text, whose strokes move.
bool anyPixelNear (const test::PanelShot& shot, juce::Rectangle<int> r, juce::Colour c, int tol = 12)
{
    return test::countNear (shot, r, c, tol) > 0;
}

// A host window that will not change size.
struct StubbornHost : juce::Component
{
    void childBoundsChanged (juce::Component* c) override
    {
        if (c->getWidth() != kept.getWidth() || c->getHeight() != kept.getHeight())
            c->setSize (kept.getWidth(), kept.getHeight());
    }
    juce::Rectangle<int> kept;
};

bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace

TEST_F (PanelEditorTest, TheProcessorOpensThePanelAtItsFullSize)
{
    auto ed = open();
    ASSERT_NE (ed, nullptr);
    EXPECT_EQ (ed->getZoom(), 100); // the test display is 1920 x 1080
    EXPECT_EQ (ed->getWidth(), 1440);
    EXPECT_EQ (ed->getHeight(), 806);
    EXPECT_EQ (ed->getMeter().getBounds(), layout::meter);
    EXPECT_EQ (ed->screenArea().getPageKeys().size(), 6u);
    EXPECT_EQ (ed->screenArea().getPageKeys()[0]->getX(), 152);
    EXPECT_EQ (ed->screenArea().getChips().size(), 10u); // SOUND's subpages
    for (int c = 0; c < 8; ++c)
        ASSERT_NE (ed->screenArea().getKnob (c), nullptr) << c;
    EXPECT_EQ (ed->screenArea().getKnob (5)->getBounds(), juce::Rectangle<int> (378, 372, 342, 84));
}

TEST_F (PanelEditorTest, ThePanelIsPaintedInItsColoursAtEveryScale)
{
    for (int zoom : { 100, 150 })
    {
        auto ed = open();
        ASSERT_TRUE (ed->setZoom (zoom, false));
        auto shot = test::shoot (*ed, 1.0f, "panel-" + juce::String (zoom));
        shot.scale = (float) zoom / 100.0f;
        ASSERT_EQ (shot.image.getWidth(), 1440 * zoom / 100);
        SCOPED_TRACE (zoom);

        EXPECT_TRUE (colourNear (shot.at (10, 400), pc::chassis, 1));  // window beside the well
        EXPECT_TRUE (colourNear (shot.at (10, 1), pc::raised, 2));     // top of the gradient
        EXPECT_TRUE (colourNear (shot.at (28, 600), pc::well, 1));     // well fill
        EXPECT_TRUE (colourNear (shot.at (22, 600), pc::lineSoft, 4)); // well outline
        EXPECT_TRUE (anyPixelNear (shot, layout::logoKolt, pc::ink));
        EXPECT_TRUE (anyPixelNear (shot, layout::logoVessa, pc::accent));
        EXPECT_FALSE (anyPixelNear (shot, layout::logoKolt, pc::accent, 30));

        // The shown page's key is outlined in the accent, the others in the key line.
        const auto keys = ed->screenArea().getPageKeys();
        EXPECT_TRUE (colourNear (shot.at ((float) keys[0]->getX(), 33), pc::accent, 30));
        EXPECT_TRUE (colourNear (shot.at ((float) keys[1]->getX(), 33), pc::keyLine, 4));
        EXPECT_TRUE (colourNear (shot.at ((float) keys[1]->getX() + 3, 33), pc::keyBg, 2));

        // Band keys: LOCK is off, so its outline is the key line.
        EXPECT_TRUE (colourNear (shot.at (166, 493), pc::keyLine, 4));
        // Meter: silence leaves every segment in its unlit colour.
        EXPECT_TRUE (colourNear (shot.at (1440 - 140 + 28 + 2, 33), juce::Colour (0xFF3A332A), 2));
    }
}

TEST_F (PanelEditorTest, PageKeysWalkSubpagesAndRememberThem)
{
    auto ed = open();
    auto keys = ed->screenArea().getPageKeys();
    auto chipLit = [&] (int i) { return ed->screenArea().getChips()[(size_t) i]->isLit(); };

    test::click (*keys[0]);
    EXPECT_TRUE (chipLit (1));
    EXPECT_EQ (ed->screenArea().currentSub().index, 1);
    EXPECT_STREQ (ed->screenArea().currentSub().subpage.name, "OSC 2");

    test::click (*keys[2]); // SHAPE shows its first subpage
    EXPECT_EQ (ed->screenArea().currentPage(), 2);
    EXPECT_EQ (ed->screenArea().currentSub().index, 0);
    for (int i = 0; i < 4; ++i)
        test::click (*keys[2]);
    EXPECT_EQ (ed->screenArea().currentSub().index, 0); // four subpages: wrapped round

    test::click (*keys[0]); // SOUND comes back on OSC 2
    EXPECT_EQ (ed->screenArea().currentSub().index, 1);

    // A press released outside the key does nothing.
    test::press (*keys[3], { 5, 5 });
    test::release (*keys[3], { -40, 5 }, { 5, 5 });
    EXPECT_EQ (ed->screenArea().currentPage(), 0);
}

TEST_F (PanelEditorTest, BandKeysSwitchTheirModes)
{
    auto ed = open();
    auto& mute = ed->getBandKey ("MUTE");
    auto& ptn = ed->getBandKey ("PTN");

    test::click (ptn);
    EXPECT_TRUE (ptn.isLit());
    EXPECT_EQ (ed->getHint(), "pattern: the trig row is the sixteen of this bank");
    test::click (mute); // mute mode turns pattern mode off
    EXPECT_TRUE (mute.isLit());
    EXPECT_FALSE (ptn.isLit());
    EXPECT_EQ (ed->getHint(), "mute: the trig row is the eight tracks");
    test::click (ptn);
    EXPECT_FALSE (mute.isLit());
    test::click (ptn);
    EXPECT_EQ (ed->getHint(), "");

    // SEQ is the seqOn parameter, toggled as one gesture.
    const float before = processor.parameters.getParameter ("seqOn")->getValue();
    test::click (ed->getBandKey ("SEQ"));
    EXPECT_NE (processor.parameters.getParameter ("seqOn")->getValue() >= 0.5f, before >= 0.5f);
    EXPECT_EQ (ed->getBandKey ("SEQ").isLit(), processor.parameters.getParameter ("seqOn")->getValue() >= 0.5f);

    test::click (ed->getBandKey ("FUNC"));
    EXPECT_TRUE (ed->getBandKey ("FUNC").isLit());
}

TEST_F (PanelEditorTest, FiveQuickClicksOnTheLogoSwitchThePicture)
{
    auto ed = open();
    const juce::Point<int> logo (40, 30);
    juce::int64 t = 10000;
    for (int i = 0; i < 4; ++i)
        ed->logoClick (logo, t += 300);
    EXPECT_FALSE (ed->isPictureShown());
    ed->logoClick (logo, t += 300);
    EXPECT_TRUE (ed->isPictureShown());

    // A pause of more than 1.5 s starts the count again.
    for (int i = 0; i < 4; ++i)
        ed->logoClick (logo, t += 300);
    ed->logoClick (logo, t += 1600);
    EXPECT_TRUE (ed->isPictureShown());
    for (int i = 0; i < 4; ++i)
        ed->logoClick (logo, t += 300);
    EXPECT_FALSE (ed->isPictureShown());

    // Clicks beside the logo never count.
    for (int i = 0; i < 5; ++i)
        ed->logoClick ({ 140, 30 }, t += 100);
    EXPECT_FALSE (ed->isPictureShown());

    // The picture lies faintly over the chassis.
    ASSERT_TRUE (ed->hasPicture());
    const auto plain = test::shoot (*ed).at (10, 400);
    for (int i = 0; i < 5; ++i)
        ed->logoClick (logo, t += 200);
    const auto pictured = test::shoot (*ed, 1.0f, "panel-picture").at (10, 400);
    EXPECT_TRUE (colourNear (plain, pc::chassis, 1));
    EXPECT_FALSE (colourNear (pictured, pc::chassis, 2));
    EXPECT_TRUE (colourNear (pictured, pc::chassis, 60)); // faint: 16 % of the picture
}

TEST_F (PanelEditorTest, AudioFileDragsAreOutlinedAndOthersIgnored)
{
    auto ed = open();
    EXPECT_FALSE (ed->isInterestedInFileDrag ({ "/tmp/notes.txt", "/tmp/a.mid" }));
    EXPECT_TRUE (ed->isInterestedInFileDrag ({ "/tmp/notes.txt", "/tmp/kick.WAV" }));
    for (auto* f : { "x.aif", "x.aiff", "x.flac", "x.mp3", "x.ogg" })
        EXPECT_TRUE (ed->isInterestedInFileDrag ({ f })) << f;

    ed->fileDragEnter ({ "/tmp/kick.wav" }, 10, 10);
    auto shot = test::shoot (*ed, 1.0f, "panel-drag");
    EXPECT_TRUE (colourNear (shot.at (3, 400), pc::accent, 30));
    ed->fileDragExit ({ "/tmp/kick.wav" });
    EXPECT_FALSE (ed->isDragOver());
}

TEST_F (PanelEditorTest, ZoomResizesTheWindowAndIsRemembered)
{
    {
        auto ed = open();
        for (int z : kZoomPercents)
        {
            ASSERT_TRUE (ed->setZoom (z, false));
            EXPECT_EQ (ed->getWidth(), 1440 * z / 100);
            EXPECT_EQ (ed->getHeight(), 806 * z / 100);
        }
        EXPECT_FALSE (settings.existsAsFile());
        ASSERT_TRUE (ed->setZoom (125, true));
    }
    auto again = open();
    EXPECT_EQ (again->getZoom(), 125);
    EXPECT_EQ (again->getWidth(), 1800);

    // A host that keeps its window keeps the panel at its scale.
    StubbornHost host;
    host.kept = again->getBounds();
    host.addAndMakeVisible (*again);
    EXPECT_FALSE (again->setZoom (200, true));
    EXPECT_EQ (again->getZoom(), 125);
    EXPECT_EQ (again->getWidth(), 1800);
    host.removeChildComponent (again.get());
    EXPECT_EQ (ZoomSetting().load().value_or (0), 125);
}

TEST_F (PanelEditorTest, ABrokenSettingsFileGivesTheDefaults)
{
    for (auto* text : { "", "<PANEL zoom=\"333\"/>", "not xml at all", "<OTHER zoom=\"150\"/>" })
    {
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText (text);
        EXPECT_FALSE (ZoomSetting().load().has_value()) << text;
        auto ed = open();
        EXPECT_EQ (ed->getZoom(), 100) << text;
    }
}

TEST (PanelZoom, TheFirstOpeningFitsTheDisplay)
{
    EXPECT_EQ (fittingZoom ({ 0, 0, 1366, 740 }), 75); // a small laptop
    EXPECT_EQ (fittingZoom ({ 0, 0, 1920, 1050 }), 100);
    EXPECT_EQ (fittingZoom ({ 0, 0, 3840, 2100 }), 100); // never above 100 % unasked
    EXPECT_EQ (fittingZoom ({ 0, 0, 800, 500 }), 75);    // the smallest we have
}

TEST_F (PanelEditorTest, KnobsAndKeysSpeakTheirNamesAndValues)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";
    auto ed = open();
    ed->addToDesktop (0);         // screen readers only see components in a window
    auto* knob = ed->screenArea().getKnob (1); // OSC 1 WAVE
    ASSERT_NE (knob, nullptr);
    auto* handler = knob->getSlider().getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    auto* param = processor.parameters.getParameter (knob->getParameterId());
    EXPECT_EQ (handler->getTitle(), param->getName (64));
    ASSERT_NE (handler->getValueInterface(), nullptr);
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), param->getCurrentValueAsText());

    auto* key = ed->screenArea().getPageKeys()[2]->getAccessibilityHandler();
    ASSERT_NE (key, nullptr);
    EXPECT_EQ (key->getRole(), juce::AccessibilityRole::button);
    EXPECT_EQ (key->getTitle(), "SHAPE");
    key->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (ed->screenArea().currentPage(), 2);
    ed->removeFromDesktop();
}

TEST_F (PanelEditorTest, TabWalksThePanelInReadingOrder)
{
    auto ed = open();
    auto order = juce::KeyboardFocusTraverser().getAllComponents (ed.get());
    auto at = [&] (juce::Component* c) { return std::find (order.begin(), order.end(), c) - order.begin(); };
    const auto keys = ed->screenArea().getPageKeys();
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_LT (at (keys[i - 1]), at (keys[i]));
    EXPECT_LT (at (keys.back()), at (ed->screenArea().getChips()[0]));
    EXPECT_LT (at (ed->screenArea().getChips().back()), at (&ed->screenArea().getKnob (0)->getSlider()));
    EXPECT_LT (at (&ed->screenArea().getKnob (3)->getSlider()), at (&ed->screenArea().getKnob (4)->getSlider()));
    EXPECT_LT (at (&ed->screenArea().getKnob (7)->getSlider()), at (&ed->getBandKey ("SEQ")));
    EXPECT_LT (at (&ed->getBandKey ("SEQ")), at (&ed->getBandKey ("RAND")));
    EXPECT_LT (at (&ed->getBandKey ("RAND")), (long) order.size());
}

TEST_F (PanelEditorTest, AnIdlePollRepaintsNothingAndAHostChangeShowsInOne)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";
    auto ed = open();
    ed->addToDesktop (0);
    ed->setVisible (true);
    auto* peer = ed->getPeer();
    ASSERT_NE (peer, nullptr);
    // Until three flushes in a row paint nothing: a paint held back earlier must not land
    // in the idle count below.
    auto settle = [&] {
        for (int quiet = 0, last = -1, i = 0; quiet < 3 && i < 60; ++i)
        {
            test::pumpMessages (30);
            peer->performAnyPendingRepaintsNow();
            quiet = ed->getWindowPaints() == last ? quiet + 1 : 0;
            last = ed->getWindowPaints();
        }
    };
    ed->pollProcessor();
    settle();
    ASSERT_GT (ed->getWindowPaints(), 0);

    const int before = ed->getWindowPaints();
    for (int i = 0; i < 5; ++i)
        ed->pollProcessor();
    peer->performAnyPendingRepaintsNow();
    EXPECT_EQ (ed->getWindowPaints(), before);

    // The host turns the sequencer off: one poll lights the key differently and paints.
    auto* seqOn = processor.parameters.getParameter ("seqOn");
    seqOn->setValueNotifyingHost (seqOn->getValue() < 0.5f ? 1.0f : 0.0f);
    ed->pollProcessor();
    // X11 holds a paint back while the previous one is still being copied to the screen,
    // so a loaded machine may need a few flushes before it shows.
    for (int i = 0; i < 40 && ed->getWindowPaints() == before; ++i)
    {
        test::pumpMessages (25);
        peer->performAnyPendingRepaintsNow();
    }
    EXPECT_GT (ed->getWindowPaints(), before);
    EXPECT_EQ (ed->getBandKey ("SEQ").isLit(), seqOn->getValue() >= 0.5f);
    ed->removeFromDesktop();
}

// The host opens and closes the window while the instrument plays: nothing the panel
// reads or writes may race the audio thread (the ThreadSanitizer build runs this).
TEST (PanelLife, OpensAndClosesWhileTheAudioThreadRenders)
{
    TaviProcessor p;
    p.prepareToPlay (48000.0, 256);
    test::PlayingThread audio (p, 256, test::PlayingThread::playNotes);
    for (int i = 0; i < 20; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> ed (p.createEditorIfNeeded());
        auto* panel = dynamic_cast<TaviEditor*> (ed.get());
        ASSERT_NE (panel, nullptr);
        panel->pollProcessor();
        test::click (*panel->screenArea().getPageKeys()[(size_t) (i % 6)]);
        panel->pollProcessor();
        p.editorBeingDeleted (ed.get()); // as a host does before closing the window
    }
    audio.stop();
    EXPECT_GT (audio.blocks(), 0);
}

TEST_F (PanelEditorTest, TheBandValuesMoveTheirParametersAsGestures)
{
    auto ed = open();
    auto* volume = processor.parameters.getParameter ("volume");
    struct Ear : juce::AudioProcessorParameter::Listener
    {
        int begins = 0, ends = 0;
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    } ear;
    volume->addListener (&ear);

    auto& vol = ed->getBandValue ("VOL");
    const float before = volume->getValue();
    // The volume keeps to tenths of a decibel: a step lands within one of them.
    const float tenth = 0.1f / volume->getNormalisableRange().getRange().getLength();
    vol.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_NEAR (volume->getValue() - before, 0.012f, tenth);
    vol.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_NEAR (volume->getValue() - before, 0.012f - 0.12f, 2.0f * tenth);
    EXPECT_EQ (ear.begins, 2);
    EXPECT_EQ (ear.ends, 2);
    ed->pollProcessor();
    EXPECT_EQ (vol.shownText(), volume->getCurrentValueAsText());

    // A double click puts the default back, as one more gesture.
    test::doubleClick (vol, { 10, 10 });
    EXPECT_FLOAT_EQ (volume->getValue(), volume->getDefaultValue());
    EXPECT_EQ (ear.begins, 3);
    volume->removeListener (&ear);

    // LEN moves the armed track's length under the lock and stops at 1 and 128.
    auto& len = ed->getBandValue ("LEN");
    for (int i = 0; i < 20; ++i)
        len.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0));
    ed->pollProcessor();
    EXPECT_EQ (len.shownText(), "128");
    for (int i = 0; i < 20; ++i)
        len.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0));
    ed->pollProcessor();
    EXPECT_EQ (len.shownText(), "1");

    // SCAL walks 1/8, 1/16, 1/32 and stays at the ends; BANK A..H.
    auto& scal = ed->getBandValue ("SCAL");
    for (int i = 0; i < 4; ++i)
        scal.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    ed->pollProcessor();
    EXPECT_EQ (scal.shownText(), "1/32");
    auto& bank = ed->getBandValue ("BANK");
    for (int i = 0; i < 10; ++i)
        bank.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    ed->pollProcessor();
    EXPECT_EQ (bank.shownText(), "H");
}

TEST_F (PanelEditorTest, TheFieldMarksAChangedPresetAndOffersToSaveIt)
{
    auto ed = open();
    ed->pollProcessor();
    const auto clean = ed->getPresetField().name.getButtonText();
    EXPECT_FALSE (clean.endsWith ("*"));
    EXPECT_FALSE (ed->getPresetField().save.isVisible());

    auto* cutoff = processor.parameters.getParameter ("fACutoff");
    cutoff->setValueNotifyingHost (cutoff->getValue() < 0.5f ? 0.9f : 0.1f);
    ed->pollProcessor();
    EXPECT_EQ (ed->getPresetField().name.getButtonText(), clean + "  *");
    EXPECT_TRUE (ed->getPresetField().save.isVisible());
    EXPECT_TRUE (ed->getPresetField().save.isEnabled());

    // The name opens and closes the browser.
    ed->getPresetField().name.triggerClick();
    test::pumpMessages (20);
    EXPECT_TRUE (ed->getBrowser().isVisible());
    ed->getPresetField().name.triggerClick();
    test::pumpMessages (20);
    EXPECT_FALSE (ed->getBrowser().isVisible());
}

TEST_F (PanelEditorTest, HelpOpensTheManualOverThePanelAndCloseHidesIt)
{
    auto ed = open();
    auto& help = ed->getBandKey ("HELP");
    ed->getPresetField().name.triggerClick();
    test::pumpMessages (20);
    ASSERT_TRUE (ed->getBrowser().isVisible());

    test::click (help);
    EXPECT_TRUE (ed->getManual().isVisible());
    EXPECT_FALSE (ed->getBrowser().isVisible()); // one overlay at a time
    EXPECT_TRUE (help.isLit());
    EXPECT_EQ (ed->getManual().getBounds(), layout::manual());
    EXPECT_GT (ed->getManual().getSections().size(), 0);

    auto shot = test::shoot (*ed, 1.0f, "panel-manual");
    EXPECT_TRUE (colourNear (shot.at (720, 138), col::backdrop, 6)); // the manual covers the screen

    ed->getManual().onClose();
    EXPECT_FALSE (ed->getManual().isVisible());
    EXPECT_FALSE (help.isLit());
    test::click (help);
    test::click (help);
    EXPECT_FALSE (ed->getManual().isVisible());
}
