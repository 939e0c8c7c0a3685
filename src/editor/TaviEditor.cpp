/*
 * Builds the plugin window: a panel surface drawn at a fixed layout and scaled by a zoom
 * transform, holding the screen, pads, trig row, transport, band keys and values, page keys,
 * preset field, browser and manual, each wired to the processor link. A 50 ms timer runs
 * pollProcessor, which reads one display snapshot, updates the lock and learn marks, the held keys
 * and step-record following, then refreshes the screen, the sequencer views and the preset field.
 * refreshSeq is the one place that copies the armed track under readSequence and hands snapshots
 * to the row, pads, dots and screen. The mode toggles change editor state and then call it.
 */
#include "editor/TaviEditor.h"

#include "KoltResources.h"
#include "editor/PanelLayout.h"
#include "persistence/PresetManager.h"
#include "ui/Palette.h"
#include "ui/Type.h"

using namespace tavi;
using namespace tavi::panel;

namespace
{
// A panel text button: the key's colours, so the preset field reads as part of the panel.
void stylePresetButton (juce::TextButton& b)
{
    b.setColour (juce::TextButton::buttonColourId, pc::keyBg);
    b.setColour (juce::TextButton::buttonOnColourId, pc::keyOnBg);
    b.setColour (juce::TextButton::textColourOffId, pc::ink);
    b.setColour (juce::TextButton::textColourOnId, pc::ink);
    b.setColour (juce::ComboBox::outlineColourId, pc::keyLine);
}

// Only the end of the name is checked, ignoring case; the file itself is not opened here.
bool isAudioFile (const juce::String& path)
{
    for (auto* ext : { ".wav", ".aif", ".aiff", ".flac", ".mp3", ".ogg" })
        if (path.endsWithIgnoreCase (ext))
            return true;
    return false;
}
} // namespace

TaviEditor::TaviEditor (juce::AudioProcessor& audioProcessor, ProcessorLink seam)
    : AudioProcessorEditor (audioProcessor),
      link (seam),
      browser (link.presets()),
      manual (juce::String::fromUTF8 (KoltResources::manual_json, KoltResources::manual_jsonSize))
{
    // The destructor resets this to nullptr, so no child is left pointing at the look and feel.
    setLookAndFeel (&lookAndFeel);
    // The held-key polling and keyStateChanged work through this window having keyboard focus.
    setWantsKeyboardFocus (true);
    addAndMakeVisible (surface);
    surface.setTitle ("Kolt VESSA");

    surface.addAndMakeVisible (screen);
    screen.setBounds (layout::screen);
    surface.addAndMakeVisible (pads);
    surface.addAndMakeVisible (trigRow);
    surface.addAndMakeVisible (transport);
    pads.setBounds (layout::pads);
    trigRow.setBounds (layout::trigRow);
    transport.setBounds (layout::transport);
    pads.onArm = [this] (int track) { arm (track); };
    pageDots.onPick = [this] (int page) { pickPage (page); };
    transport.onPress = [this] (int key) { pressTransport (key); };
    // Runs after the pads, row and transport are children of the surface and their callbacks are
    // set.
    wireSequencer();

    meter.setPeakSource ([this] { return link.outputPeaks(); });
    surface.addAndMakeVisible (meter);
    surface.addAndMakeVisible (pageDots);

    for (auto* k : { &seqKey, &funcKey, &lockKey, &muteKey, &ptnKey, &randKey })
        surface.addAndMakeVisible (*k);
    for (auto* v : { &bankValue, &volValue, &lenValue, &scaleValue, &swingValue, &gateValue })
        surface.addAndMakeVisible (*v);
    // With no volume parameter the value shows empty text.
    volValue.text = [this] {
        auto* p = link.parameter (pid::volume);
        return p != nullptr ? p->getCurrentValueAsText() : juce::String();
    };
    volValue.onChange = [this] (float d, bool fine) { nudgeParam (pid::volume, d, fine); };
    // The reset to default sits inside one begin/end gesture, so the host records a single change.
    volValue.onDoubleClick = [this] {
        if (auto* p = link.parameter (pid::volume))
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (p->getDefaultValue());
            p->endChangeGesture();
        }
    };
    // armedLength and armedScale are the copies refreshSeq last took, not a fresh read of the
    // sequence.
    lenValue.text = [this] { return juce::String (juce::jlimit (1, kNumSteps, armedLength)); };
    lenValue.onChange = [this] (float d, bool) { editLength (d); };
    scaleValue.text = [this] { return scaleName (armedScale); };
    scaleValue.onChange = [this] (float d, bool) { editScale (d); };
    swingValue.text = [this] { return juce::String (juce::roundToInt (link.paramValue (pid::seqSwing))) + " %"; };
    swingValue.onChange = [this] (float d, bool fine) { nudgeParam (pid::seqSwing, d, fine); };
    gateValue.text = [this] { return juce::String (juce::roundToInt (link.paramValue (pid::seqGate))) + " %"; };
    gateValue.onChange = [this] (float d, bool fine) { nudgeParam (pid::seqGate, d, fine); };
    // Bank 0 shows A, bank 7 shows H.
    bankValue.text = [this] { return juce::String::charToString ((juce::juce_wchar) ('A' + bank)); };
    bankValue.onChange = [this] (float d, bool) { editBank (d); };
    surface.addAndMakeVisible (legend);
    seqKey.onClick = [this] { toggleSeq(); };
    funcKey.onClick = [this] { toggleFunction(); };
    lockKey.onClick = [this] { toggleLock(); };
    muteKey.onClick = [this] { toggleMute(); };
    ptnKey.onClick = [this] { togglePattern(); };
    // The menu is asynchronous; the SafePointer drops the choice if the window is gone, and id 0
    // means the menu was dismissed.
    ptnKey.onMenu = [this] {
        patternMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&ptnKey),
                                     [safe = juce::Component::SafePointer<TaviEditor> (this)] (int id) {
            if (safe != nullptr && id > 0)
                safe->choosePatternMenu (id);
        });
    };
    ptnKey.onDragOut = [this] { dragPatternOut(); };
    // RAND is told whether FUNC is latched.
    randKey.onClick = [this] { randomise (functionLatched); };

    const auto& table = pages();
    for (int i = 0; i < (int) table.size(); ++i)
    {
        auto key = std::make_unique<Key> (table[(size_t) i].name);
        // Clicking the page already shown cycles its subpages: with three subpages and subpage 2
        // showing, the next is 0. A page with one subpage is simply shown again.
        key->onClick = [this, i] {
            const int count = (int) pages()[(size_t) i].subpages.size();
            if (i == currentPage && count > 1)
                showSub ((currentSubpage + 1) % count);
            else
                showPage (i);
        };
        surface.addAndMakeVisible (*key);
        pageKeys.push_back (std::move (key));
        // One remembered subpage per page key, each starting at 0.
        subpageOfPage.push_back (0);
    }

    surface.addAndMakeVisible (helpKey);
    for (auto* b : { &presetName, &prevPreset, &nextPreset, &saveButton })
    {
        stylePresetButton (*b);
        surface.addAndMakeVisible (*b);
    }
    presetName.setTitle ("Preset");
    prevPreset.setTitle ("Previous preset");
    nextPreset.setTitle ("Next preset");
    // Previous and next step through the presets inside the browser's current category and search.
    prevPreset.onClick = [this] { link.presets().step (-1, browser.selectedCategory(), browser.searchText()); };
    nextPreset.onClick = [this] { link.presets().step (1, browser.selectedCategory(), browser.searchText()); };
    presetName.onClick = [this] {
        browser.setVisible (! browser.isVisible());
        browser.toFront (true);
    };
    // Save always opens the browser first, then starts the save there.
    saveButton.onClick = [this] {
        browser.setVisible (true);
        browser.toFront (true);
        browser.doSave (false);
    };
    browser.onClose = [this] { browser.setVisible (false); };
    browser.setBounds (layout::browser());
    // Added hidden: it appears only through the preset field or the save button.
    surface.addChildComponent (browser);

    helpKey.onClick = [this] {
        // Opening the manual hides the browser first; the help key's light then follows the
        // manual's visibility.
        if (! manual.isVisible())
        {
            browser.setVisible (false);
            manual.toFront (false);
        }
        manual.setVisible (! manual.isVisible());
        helpKey.setLit (manual.isVisible());
    };
    manual.onClose = [this] {
        manual.setVisible (false);
        helpKey.setLit (false);
        // The held keys are read through the window's focus: take it back from the manual.
        if (isShowing())
            grabKeyboardFocus();
    };
    manual.setBounds (layout::manual());
    surface.addChildComponent (manual);
    updatePresetField();

    int size = 0;
    // When the picture resource is missing, picture stays invalid and paintPanel skips it.
    if (auto* data = KoltResources::getNamedResource ("vessa_png", size); data != nullptr && size > 0)
        picture = juce::ImageCache::getFromMemory (data, size);

    wireScreen();
    wireSamples();
    // Order matters: the armed track is read from the processor's parameter before armTrack sends
    // it back, lock mode is left so no step starts selected, and both layouts are done before the
    // first refreshSeq and showPage.
    armFromProcessor();
    selectedStep = -1;
    link.leaveLockMode();
    link.armTrack (armedTrack);
    layoutTop();
    layoutBand();
    refreshSeq();
    showPage (0);

    // Start zoom: the saved setting, else the zoom that fits the primary display's user area, else
    // the zoom that fits the panel's own size.
    const int start = zoomSetting.load().value_or (
        fittingZoom (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
                         ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                         : juce::Rectangle<int> (kPanelWidth, kPanelHeight)));
    zoomPercent = start;
    surface.setBounds (0, 0, kPanelWidth, kPanelHeight);
    surface.setTransform (juce::AffineTransform::scale ((float) start / 100.0f));
    // The window is the panel size scaled by integer division: at 125 % it is panel width times
    // 125 / 100.
    setSize (kPanelWidth * start / 100, kPanelHeight * start / 100);
    setFocusOrder();
    // 50 ms gives about twenty polls of the processor per second.
    startTimer (50);
}

TaviEditor::~TaviEditor()
{
    setLookAndFeel (nullptr);
    stopTimer();
    // A note still sounding from an audition gets its note-off; a negative auditionNote means
    // none.
    if (auditionNote >= 0)
        link.panelNoteOff (auditionNote);
    // The file made for dragging out is removed with the window.
    dragFile.deleteFile();
}

//==============================================================================
void TaviEditor::paint (juce::Graphics&)
{
    // Everything is drawn by the surface, in panel coordinates and at the zoom; every
    // paint of the window passes here first, which is how an idle tick is seen to cost nothing.
    ++windowPaints;
}

void TaviEditor::paintPanel (juce::Graphics& g)
{
    const float w = (float) kPanelWidth, h = (float) kPanelHeight;
    // One vertical gradient, raised to chassis over the top 8 %, flat chassis, chassis to
    // well over the last 8 %: the flat middle is filled plainly, which is most of the cost saved.
    const float top = 0.08f * h, bottom = 0.92f * h;
    // The top and bottom bands are the only gradient fills.
    g.setGradientFill (juce::ColourGradient (pc::raised, 0.0f, 0.0f, pc::chassis, 0.0f, top, false));
    g.fillRect (0.0f, 0.0f, w, top);
    g.setColour (pc::chassis);
    g.fillRect (0.0f, top, w, bottom - top);
    g.setGradientFill (juce::ColourGradient (pc::chassis, 0.0f, bottom, pc::well, 0.0f, h, false));
    g.fillRect (0.0f, bottom, w, h - bottom);

    if (showPicture && picture.isValid())
    {
        // Cover scaling: the larger of the two ratios makes the picture fill the whole panel,
        // centred, with the overflow cut off by the edges.
        const float scale = std::max (w / (float) picture.getWidth(), h / (float) picture.getHeight());
        const float pw = (float) picture.getWidth() * scale, ph = (float) picture.getHeight() * scale;
        // Opacity goes back to 1 so the logo and labels after it draw solid.
        g.setOpacity (0.16f);
        g.drawImage (picture, juce::Rectangle<float> ((w - pw) * 0.5f, (h - ph) * 0.5f, pw, ph));
        g.setOpacity (1.0f);
    }

    g.setFont (type::sans (15.0f, 700));
    g.setColour (pc::ink);
    g.drawText ("kolt", layout::logoKolt, juce::Justification::centredLeft, false);
    g.setColour (pc::accent);
    g.drawText ("VESSA", layout::logoVessa, juce::Justification::centredLeft, false);

    // The well starts at y 468 and ends 22 units above the bottom; the outline sits on half units
    // so its 1-unit line falls on whole pixels.
    const float wellH = h - 490.0f;
    g.setColour (pc::well);
    g.fillRoundedRectangle (22.0f, 468.0f, 1396.0f, wellH, 8.0f);
    g.setColour (pc::lineSoft);
    g.drawRoundedRectangle (22.5f, 468.5f, 1395.0f, h - 491.0f, 8.0f, 1.0f);

    const auto trackFont = type::mono (10.5f, 0.06f);
    g.setFont (trackFont);
    // The TRACK label's width is measured and capped at 64; the number starts 6 units after it and
    // gets the rest of a 70-unit slot.
    const int e = std::min ((int) std::ceil (type::textWidth (trackFont, "TRACK")), 64);
    g.setColour (pc::dim);
    g.drawText ("TRACK", 572, 480, e + 6, 26, juce::Justification::centredLeft, false);
    g.setColour (pc::screenFg);
    // Tracks are shown counting from 1.
    g.drawText (juce::String (armedTrack + 1), e + 578, 480, 64 - e, 26, juce::Justification::centredLeft, false);

    // setHint repaints only this line when the hint text changes.
    if (hint.isNotEmpty())
    {
        g.setFont (type::mono (9.5f, 0.1f));
        g.setColour (pc::accent);
        g.drawText (hint.toUpperCase(), layout::hintLine, juce::Justification::centredRight, false);
    }

    if (dragOver)
    {
        g.setColour (pc::accent);
        g.drawRoundedRectangle (3.0f, 3.0f, w - 6.0f, h - 6.0f, 10.0f, 2.0f);
    }
}

void TaviEditor::resized()
{
    // The layout never moves: the surface keeps its panel size under the zoom transform.
    surface.setBounds (0, 0, kPanelWidth, kPanelHeight);
}

void TaviEditor::layoutTop()
{
    // Page keys go left to right at their preferred widths; the preset field starts where they
    // end.
    int x = layout::pageKeysX;
    for (auto& k : pageKeys)
    {
        const int w = k->preferredWidth();
        k->setBounds (x, layout::pageKeysY, w, layout::pageKeysH);
        x += w + layout::pageKeysGap;
    }
    const int a = x;
    const int vw = volValue.preferredWidth ("-60.0 dB");
    volValue.setBounds (kPanelWidth - vw - 150, 21, vw, 24);
    // The preset field gets the room between the page keys and the volume value, but never less
    // than 256: free 300 gives 300, free 100 gives 256. The name takes b - 76 between the arrows
    // and the save button overlaps its right end.
    const int free = kPanelWidth - a - vw - 162;
    const int b = free >= 257 ? free : 256;
    prevPreset.setBounds (a + 14, 20, 26, 26);
    presetName.setBounds (a + 44, 20, b - 76, 26);
    nextPreset.setBounds (a + b - 28, 20, 26, 26);
    saveButton.setBounds (a + b - 94, 23, 56, 20);
    meter.setBounds (kPanelWidth - 140, 18, 118, 30);

    const int hw = helpKey.preferredWidth();
    helpKey.setBounds (kPanelWidth - hw - 22, 60, hw, 24);
    // The legend sits just left of HELP, 520 wide.
    legend.setBounds (kPanelWidth - hw - 552, 60, 520, 24);
}

void TaviEditor::layoutBand()
{
    // Band keys sit at fixed x positions; the volume value is placed with the top row, not here.
    seqKey.setBounds (36, layout::bandY, 58, layout::bandH);
    funcKey.setBounds (100, layout::bandY, 62, layout::bandH);
    lockKey.setBounds (166, layout::bandY, 62, layout::bandH);
    muteKey.setBounds (232, layout::bandY, 62, layout::bandH);
    ptnKey.setBounds (298, layout::bandY, 62, layout::bandH);
    randKey.setBounds (364, layout::bandY, 78, layout::bandH);
    int x = 650;
    // Values start at x 650, each as wide as its widest text needs, 4 units apart.
    for (auto [value, widest] : { std::pair { &lenValue, "128" }, std::pair { &scaleValue, "1/16" },
                                  std::pair { &swingValue, "100 %" }, std::pair { &gateValue, "100 %" },
                                  std::pair { &bankValue, "A" } })
    {
        const int w = value->preferredWidth (widest);
        value->setBounds (x, layout::bandY, w, layout::bandH);
        x += w + 4;
    }
}

void TaviEditor::setFocusOrder()
{
    // Reading order: page keys, the preset field, chips, HELP, the eight knobs or keys,
    // then the band left to right.
    int order = 1;
    // A null component takes no number, so the order stays consecutive when a column has no knob
    // or no key.
    auto next = [&order] (juce::Component* c) {
        if (c != nullptr)
            c->setExplicitFocusOrder (order++);
    };
    for (auto& k : pageKeys)
        next (k.get());
    for (auto* b : { &prevPreset, &presetName, &nextPreset, &saveButton })
        next (b);
    next (&volValue);
    for (auto& k : chips)
        next (k.get());
    next (&helpKey);
    // For each of the eight columns the knob comes before its key.
    for (int c = 0; c < 8; ++c)
    {
        next (knobs[(size_t) c].get());
        next (cellKeys[(size_t) c].get());
    }
    for (auto* k : { &seqKey, &funcKey, &lockKey, &muteKey, &ptnKey, &randKey })
        next (k);
    for (auto* v : { &lenValue, &scaleValue, &swingValue, &gateValue, &bankValue })
        next (v);
}

void TaviEditor::repaintPanel()
{
    // Counted beside windowPaints to tell full-panel repaints from idle ones.
    ++fullRepaints;
    surface.repaint();
}

void TaviEditor::setHint (const juce::String& text)
{
    // Same text does nothing, so the timer can set the hint every tick for free.
    if (hint == text)
        return;
    hint = text;
    surface.repaint (layout::hintLine);
}

//==============================================================================
void TaviEditor::mouseDown (const juce::MouseEvent& event)
{
    // Converted to surface coordinates because the surface is scaled; only the logo area responds.
    const auto e = event.getEventRelativeTo (&surface);
    if (! layout::logoArea.contains (e.getPosition()))
        return;
    if (e.mods.isPopupMenu())
        showZoomMenu();
    else
        logoClick (e.getPosition(), e.eventTime.toMilliseconds());
}

void TaviEditor::logoClick (juce::Point<int> at, juce::int64 timeMs)
{
    if (! layout::logoArea.contains (at))
        return;
    // Five clicks, each within 1500 ms of the one before, toggle the picture: clicks at 0, 1000,
    // 2400, 3800 and 5200 ms chain, while a 1600 ms gap restarts the count at 1.
    const bool chained = logoClicks > 0 && timeMs - lastLogoClickMs <= 1500;
    logoClicks = chained ? logoClicks + 1 : 1;
    lastLogoClickMs = timeMs;
    if (logoClicks >= 5)
    {
        // The count restarts after each toggle, so five more clicks are needed to turn it back.
        logoClicks = 0;
        showPicture = ! showPicture;
        repaintPanel();
    }
}

void TaviEditor::showZoomMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Panel size");
    for (int z : kZoomPercents)
        menu.addItem (z, juce::String (z) + " %", true, z == zoomPercent);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&surface).withTargetScreenArea (
                            surface.localAreaToGlobal (layout::logoArea)),
                        [safe = juce::Component::SafePointer<TaviEditor> (this)] (int chosen) {
        if (safe != nullptr && chosen > 0)
            safe->setZoom (chosen, true);
    });
}

bool TaviEditor::setZoom (int percent, bool remember)
{
    // Tries the new size and keeps it only if the host gave the window exactly that size;
    // otherwise it goes back to the old zoom, returns false and saves nothing.
    percent = snapZoom (percent);
    const int w = kPanelWidth * percent / 100, h = kPanelHeight * percent / 100;
    const int before = zoomPercent;
    surface.setTransform (juce::AffineTransform::scale ((float) percent / 100.0f));
    setSize (w, h);
    if (getWidth() != w || getHeight() != h)
    {
        // The host kept its window: stay as we were.
        surface.setTransform (juce::AffineTransform::scale ((float) before / 100.0f));
        setSize (kPanelWidth * before / 100, kPanelHeight * before / 100);
        return false;
    }
    zoomPercent = percent;
    if (remember)
        zoomSetting.save (percent);
    return true;
}

bool TaviEditor::keyStateChanged (bool)
{
    // The result tells the window whether the key change was used.
    return pollHeldKeys();
}

//==============================================================================
bool TaviEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (auto& f : files)
        if (isAudioFile (f))
            return true;
    return false;
}

void TaviEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaintPanel();
}

void TaviEditor::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaintPanel();
}

void TaviEditor::filesDropped (const juce::StringArray& files, int, int)
{
    dragOver = false;
    // Only the first audio file in the drop is loaded; the rest are ignored.
    for (auto& f : files)
        if (isAudioFile (f))
        {
            // Repainting before the load clears the drop outline even if loading takes a while.
            repaintPanel();
            loadSample (f);
            return;
        }
    repaintPanel();
}

//==============================================================================
void TaviEditor::timerCallback()
{
    pollProcessor();
}

void TaviEditor::pollProcessor()
{
    // One display snapshot per tick serves the lock marks, learn marks and step-record following.
    const auto d = link.display();
    pollLockMarks (d);
    // Only the parameter equal to d.learning is marked; a value outside 0..kNumParams-1 marks
    // none.
    for (int i = 0; i < kNumParams; ++i)
        learnMark[(size_t) i] = i == d.learning;
    // Failures from before the window opened are not news.
    if (const int failed = link.failedMidiMapSaves(); failed != shownMidiMapFailures)
    {
        // While shownMidiMapFailures is below zero the count is only recorded, so only failures
        // counted after the first tick raise a hint.
        if (shownMidiMapFailures >= 0)
            setHint ("MIDI learn not kept: " + link.midiMapSaveError());
        shownMidiMapFailures = failed;
    }
    // The held keys are read only while the pointer is over the panel.
    const auto pointer = surface.getLocalPoint (nullptr, heldKeys.pointer());
    if (surface.isMouseOver (true) || surface.getLocalBounds().toFloat().contains (pointer))
        pollHeldKeys();
    // Held keys are read before updateGrab, and step-record following runs before the refreshes so
    // a moved cursor shows on the same tick.
    updateGrab();
    followStepRecord (d);
    refreshScreen();
    refreshSeq();
    updatePresetField();
}

void TaviEditor::pollLockMarks (const ProcessorLink::Display& d)
{
    std::array<bool, kNumParams> marks {};
    // A negative lockStep means no step is open for locks, which also drops the selection.
    const int s = d.lockStep;
    if (s < 0 && selectedStep >= 0)
        selectedStep = -1;
    else if (s >= 0)
    {
        const int track = juce::jlimit (0, kNumTracks - 1, armedTrack);
        link.readSequence ([&] (const SeqData& seq) {
            // Track, step and lock count are all clamped, and lock entries outside the parameter
            // range are skipped.
            const auto& st = seq.tracks[track].steps[juce::jlimit (0, kNumSteps - 1, s)];
            for (int i = 0; i < juce::jlimit (0, kMaxLocks, (int) st.lockCount); ++i)
                if (st.lockParam[i] >= 0 && st.lockParam[i] < kNumParams)
                    marks[(size_t) st.lockParam[i]] = true;
        });
    }
    // Knobs repaint only when the set of locked parameters differs from last time.
    if (marks != lockedParams)
    {
        lockedParams = marks;
        for (auto& k : knobs)
            if (k != nullptr)
                k->repaint();
    }
}

void TaviEditor::followStepRecord (const ProcessorLink::Display& d)
{
    const int c = d.stepCursor;
    // Only in step record, and only when the cursor is a valid step other than the selected one.
    if (d.recordMode != RecordMode::step || c < 0 || c >= kNumSteps || c == selectedStep)
        return;
    selectedStep = c;
    // The row follows the cursor's page: step 37 shows page 2.
    trigPage = c / 16;
    if (lockOn)
    {
        // With LOCK on, lock mode is left and entered again on the new step.
        link.leaveLockMode();
        link.enterLockMode (c);
    }
    refreshSeq();
    refreshScreen();
}

void TaviEditor::arm (int track)
{
    armedTrack = juce::jlimit (0, kNumTracks - 1, track);
    selectedStep = -1;
    link.leaveLockMode();
    link.armTrack (armedTrack);
    refreshSeq();
    // A full repaint redraws the TRACK number painted on the panel.
    repaintPanel();
}

void TaviEditor::pickPage (int page)
{
    int length = 16;
    // The page is clamped to the track's played length: a length of 40 has pages 0..2, so asking
    // for page 5 gives 2. Length stays 16 if the read does not run.
    link.readSequence ([&] (const SeqData& seq) { length = seq.tracks[armedTrack].playedLength(); });
    trigPage = juce::jlimit (0, (length + 15) / 16 - 1, page);
    refreshSeq();
    refreshScreen();
}

void TaviEditor::pressTransport (int key)
{
    // With FUNC latched every transport key does its second function instead.
    if (functionLatched)
    {
        secondFunction (key);
        return;
    }
    const auto d = link.display();
    if (key == TransportKeys::play)
        link.setInternalPlay (! d.internalPlay);
    else if (key == TransportKeys::stop)
    {
        link.setInternalPlay (false);
        link.setRecordMode (RecordMode::grid);
    }
    else if (key == TransportKeys::rec)
    {
        // REC cycles grid, live, step and back to grid; entering step puts the cursor on the
        // selected step, or step 0 when none is selected.
        const auto next = d.recordMode == RecordMode::grid ? RecordMode::live
                        : d.recordMode == RecordMode::live ? RecordMode::step
                                                           : RecordMode::grid;
        if (next == RecordMode::step)
            link.setStepCursor (std::max (selectedStep, 0));
        link.setRecordMode (next);
        setHint (next == RecordMode::grid   ? "grid: place trigs by hand"
                 : next == RecordMode::live ? "live: play it in while it runs"
                                            : "step: a note fills the lit step and moves on");
    }
    refreshSeq();
    refreshScreen();
}

void TaviEditor::armFromProcessor()
{
    armedTrack = juce::jlimit (0, kNumTracks - 1, (int) link.paramValue (pid::seqTrack));
}

//==============================================================================
void TaviEditor::refreshSeq()
{
    const auto d = link.display();
    // The display's armed track wins when it is a valid track.
    if (d.armedTrack >= 0 && d.armedTrack < kNumTracks)
        armedTrack = d.armedTrack;
    const int track = armedTrack;

    // Copy what the row, pads and dots show, then format and paint with the lock released.
    std::array<Step, 16> visible {};
    TrackPads::Snapshot padSnap;
    padSnap.armed = track;
    int length = 16, scale = 1;
    link.readSequence ([&] (const SeqData& seq) {
        const auto& t = seq.tracks[track];
        length = t.playedLength();
        scale = t.scale;
        for (int k = 0; k < 16; ++k)
        {
            const int s = 16 * trigPage + k;
            // Slots past the last step show a default Step with its trig and lock trig off.
            visible[(size_t) k] = s < kNumSteps ? t.steps[s] : Step {};
            if (s >= kNumSteps)
                visible[(size_t) k].trig = visible[(size_t) k].lockTrig = 0;
        }
        for (int i = 0; i < kNumTracks; ++i)
        {
            const auto& other = seq.tracks[i];
            const int len = other.playedLength();
            padSnap.on[(size_t) i] = other.on == 1;
            padSnap.length[(size_t) i] = len;
            int active = 0;
            // Only steps inside the played length count as active.
            for (int s = 0; s < len; ++s)
                active += other.steps[s].isEmpty() ? 0 : 1;
            padSnap.active[(size_t) i] = active;
        }
    });

    // Pages round up: a length of 17 has 2 pages, and a page past the end falls back to the last.
    const int pagesOfTrack = (length + 15) / 16;
    if (trigPage >= pagesOfTrack)
        trigPage = pagesOfTrack - 1;

    const int playPos = d.playSteps[(size_t) track];
    TrigRow::Snapshot row;
    row.page = trigPage;
    row.length = length;
    row.muteMode = muteMode;
    row.patternMode = patternMode;
    row.blocked = noteKeyHeld || velocityKeyHeld;
    for (int k = 0; k < 16; ++k)
    {
        const auto& st = visible[(size_t) k];
        const int s = 16 * trigPage + k;
        auto& slot = row.slots[(size_t) k];
        // A step past the played length is never lit, and only a lit note trig shows its note.
        slot.lit = s < length && ! st.isEmpty();
        slot.locks = st.lockCount > 0;
        slot.selected = s == selectedStep;
        slot.accent = st.accent != 0;
        slot.note = slot.lit && st.trig != 0 ? st.notes[0] : -1;
    }
    // The playhead is placed only on the shown page: at step 21 it is slot 5 on page 1 and hidden
    // on page 0.
    const int rel = playPos - 16 * trigPage;
    row.playhead = playPos >= 0 && rel >= 0 && rel < 16 ? rel : -1;
    for (int k = 0; k < 16; ++k)
    {
        // Sixteen patterns per bank: bank 2, slot 3 is pattern 35. The current pattern counts as
        // having data even before it is stored.
        const int pattern = 16 * bank + k;
        row.patternHasData[(size_t) k] = pattern == d.currentPattern || link.hasPattern (pattern);
    }
    // Current and queued slots are shown only when they fall in the bank on view.
    row.currentSlot = d.currentPattern / 16 == bank ? d.currentPattern % 16 : -1;
    row.queuedSlot = d.queuedPattern >= 0 && d.queuedPattern / 16 == bank ? d.queuedPattern % 16 : -1;
    row.trackOn = padSnap.on;
    row.trackLength = padSnap.length;
    trigRow.setSnapshot (row);
    pads.setSnapshot (padSnap);

    PageDots::Snapshot dots;
    dots.pages = pagesOfTrack;
    dots.shown = trigPage;
    dots.playing = playPos >= 0 ? playPos / 16 : -1;
    // The dots are laid out again only when the page count changes or they have never been given a
    // size.
    if (dots.pages != pageDots.snapshot().pages || pageDots.getWidth() == 0)
        pageDots.setBounds (layout::pageDots (dots.pages));
    pageDots.setSnapshot (dots);

    // Kept for the LEN and SCALE value text.
    armedLength = length;
    armedScale = scale;

    Screen::Status status;
    // A queued pattern is shown after " > " only when it differs from the current one.
    status.pattern = patternName (d.currentPattern)
                   + (d.queuedPattern >= 0 && d.queuedPattern != d.currentPattern ? " > " + patternName (d.queuedPattern)
                                                                                  : juce::String());
    const auto& currentName = link.presets().getCurrentName();
    status.preset = currentName.isEmpty() ? juce::String ("Init") : currentName;
    const bool playing = d.internalPlay || d.hostPlaying;
    // LIVE and STEP show before PLAY; GRID means stopped in grid mode.
    status.mode = d.recordMode == RecordMode::live ? "LIVE"
                : d.recordMode == RecordMode::step ? "STEP"
                : playing                          ? "PLAY"
                                                   : "GRID";
    status.tempo = juce::String (d.hostBpm, 1);
    status.track = "T" + juce::String (track + 1);
    status.level = juce::String (link.paramValue (pid::volume), 1) + " dB";
    const auto sub = currentSub();
    status.subpageCount = (int) pages()[(size_t) currentPage].subpages.size();
    status.subpage = sub.index;
    status.playing = playing;
    status.recording = d.recordMode != RecordMode::grid;
    for (const auto& cell : sub.subpage.cells)
        status.sound = status.sound || (cell.param >= 0 && isTrackParam (cell.param));
    screen.setStatus (status);

    seqKey.setLit (link.paramValue (pid::seqOn) > 0.5f);
    transport.setSnapshot ({ playing, d.recordMode != RecordMode::grid, functionLatched });
    for (auto* v : { &bankValue, &volValue, &lenValue, &scaleValue, &swingValue, &gateValue })
        v->refresh();

    // The first pass only records what is shown, without a repaint; later, a new armed track or
    // hint triggers a full repaint.
    if (armedTrack != shownArmedTrack || hint != shownHint)
    {
        const bool first = shownArmedTrack < 0;
        shownArmedTrack = armedTrack;
        shownHint = hint;
        if (! first)
            repaintPanel();
    }
}

void TaviEditor::updatePresetField()
{
    auto& presets = link.presets();
    const bool dirty = presets.hasChanged();
    const auto name = presets.getCurrentName().isEmpty() ? juce::String ("Init") : presets.getCurrentName();
    const auto text = dirty ? name + "  *" : name;
    // The button text is set only when it changes; the asterisk marks unsaved changes.
    if (text != shownPresetText)
    {
        shownPresetText = text;
        presetName.setButtonText (text);
    }
    // The save button is visible and enabled only while there are unsaved changes.
    if (saveButton.isVisible() != dirty)
        saveButton.setVisible (dirty);
    saveButton.setEnabled (dirty);
}

//==============================================================================
void TaviEditor::toggleSeq()
{
    auto* p = link.parameter (pid::seqOn);
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    // The flip is around 0.5 in one gesture; the key's light is read back from the parameter.
    p->setValueNotifyingHost (p->getValue() < 0.5f ? 1.0f : 0.0f);
    p->endChangeGesture();
    seqKey.setLit (p->getValue() >= 0.5f);
}

void TaviEditor::toggleFunction()
{
    functionLatched = ! functionLatched;
    funcKey.setLit (functionLatched);
    refreshSeq(); // the transport keys show their second functions
}

void TaviEditor::setLockOn (bool on)
{
    // Toggles only on a real change, so leaving lock mode and clearing the selection happen only
    // then.
    if (on != lockOn)
        toggleLock();
}

void TaviEditor::toggleLock()
{
    lockOn = ! lockOn;
    lockKey.setLit (lockOn);
    // Turning LOCK off leaves lock mode and drops the selected step; turning it on changes only
    // the key and the views.
    if (! lockOn)
    {
        link.leaveLockMode();
        selectedStep = -1;
    }
    refreshSeq();
    refreshScreen();
}

void TaviEditor::toggleMute()
{
    muteMode = ! muteMode;
    // MUTE and PTN exclude each other: turning one on turns the other off.
    if (muteMode)
    {
        patternMode = false;
        ptnKey.setLit (false);
    }
    muteKey.setLit (muteMode);
    setHint (muteMode ? "mute: the trig row is the eight tracks" : "");
    refreshSeq();
    refreshScreen();
}

void TaviEditor::togglePattern()
{
    patternMode = ! patternMode;
    if (patternMode)
    {
        muteMode = false;
        muteKey.setLit (false);
    }
    ptnKey.setLit (patternMode);
    // The bank follows the current pattern: pattern 35 gives bank 2, clamped to 0..7.
    bank = juce::jlimit (0, 7, link.display().currentPattern / 16);
    setHint (patternMode ? "pattern: the trig row is the sixteen of this bank" : "");
    refreshSeq();
    refreshScreen();
}

int TaviEditor::takeWholeSteps (float delta)
{
    // Fractions add up across calls for length, scale and bank alike: 0.6 then 0.6 gives 1 with
    // 0.2 kept, and -0.7 gives 0 with -0.7 kept.
    scrollRemainder += delta;
    const int whole = (int) scrollRemainder; // toward zero
    scrollRemainder -= (float) whole;
    return whole;
}

void TaviEditor::editLength (float delta)
{
    if (const int n = takeWholeSteps (delta); n != 0)
        editArmedTrack ([n] (Track& t) { t.length = juce::jlimit (1, kNumSteps, (int) t.length + n); });
}

void TaviEditor::editScale (float delta)
{
    if (const int n = takeWholeSteps (delta); n != 0)
        editArmedTrack ([n] (Track& t) { t.scale = nextScale (t.scale, n); });
}

void TaviEditor::editBank (float delta)
{
    const int n = takeWholeSteps (delta);
    if (n == 0)
        return;
    // The bank moves one at a time, whatever the size of n.
    bank = juce::jlimit (0, 7, bank + (n > 0 ? 1 : -1));
    refreshSeq();
}

void TaviEditor::nudgeParam (int index, float delta, bool fine)
{
    auto* p = link.parameter (index);
    if (p == nullptr || delta == 0.0f)
        return;
    p->beginChangeGesture();
    const auto& range = p->getNormalisableRange();
    const int steps = p->getNumSteps();
    // A stepped parameter, with 1..256 steps and a positive interval, moves by whole intervals
    // from accumulated units: value 4 with interval 1 and delta 2.5 becomes 6, with 0.5 kept. The
    // new value is snapped and converted back to 0..1.
    if (steps >= 1 && steps <= 256 && range.interval > 0.0f)
    {
        nudgeRemainder += delta;
        const int n = (int) nudgeRemainder;
        nudgeRemainder -= (float) n;
        if (n != 0)
        {
            const float now = range.convertFrom0to1 (p->getValue());
            const float snapped = range.snapToLegalValue (now + (float) n * range.interval);
            p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (snapped)));
        }
    }
    else
    {
        // Continuous parameters move 0.012 of their normalised range per unit (0.0015 fine): a
        // delta of 10 adds 0.12, clamped to 0..1.
        p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, p->getValue() + delta * (fine ? 0.0015f : 0.012f)));
    }
    p->endChangeGesture();
}

//==============================================================================
std::vector<Key*> TaviEditor::getPageKeys() const
{
    // Non-owning pointers, valid as long as the window holds its keys.
    std::vector<Key*> v;
    for (auto& k : pageKeys)
        v.push_back (k.get());
    return v;
}

std::vector<Key*> TaviEditor::getChips() const
{
    std::vector<Key*> v;
    for (auto& k : chips)
        v.push_back (k.get());
    return v;
}

InlineValue& TaviEditor::getBandValue (const juce::String& label)
{
    // An unknown label asserts in debug builds and returns the volume value.
    for (auto* v : { &bankValue, &volValue, &lenValue, &scaleValue, &swingValue, &gateValue })
        if (v->label == label)
            return *v;
    jassertfalse;
    return volValue;
}

Key& TaviEditor::getBandKey (const juce::String& label)
{
    // HELP is searched here too, beside the band's keys; an unknown label asserts and returns SEQ.
    for (auto* k : { &seqKey, &funcKey, &lockKey, &muteKey, &ptnKey, &randKey, &helpKey })
        if (k->getLabel() == label)
            return *k;
    jassertfalse;
    return seqKey;
}
