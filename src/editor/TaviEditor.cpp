#include "editor/TaviEditor.h"

#include "KoltResources.h"
#include "editor/PanelLayout.h"
#include "params/ParamTable.h"
#include "ui/Palette.h"
#include "ui/Type.h"

using namespace tavi;
using namespace tavi::panel;

namespace
{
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
      screen (context, sequence, sampler, surface),
      sampler (context, screen.getScreen(), [this] { screen.showSubpageNamed ("SAMPLE", "WAVE"); }),
      exporter (link, [this] (const juce::String& text) { context.hint (text); }),
      piano (link, [this] (const juce::String& text) { context.hint (text); }),
      browser (link.presets()),
      manual (juce::String::fromUTF8 (KoltResources::manual_json, KoltResources::manual_jsonSize)),
      presetField (link.presets(), audioProcessor)
{
    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);
    addAndMakeVisible (surface);
    surface.setTitle ("Kolt VESSA");
    surface.addMouseListener (&focusReturn, true);
    wireContext();

    // Children in the order they stack: the overlays last, so they cover the panel.
    surface.addAndMakeVisible (screen.getScreen());
    for (auto* c : std::initializer_list<juce::Component*> { &band.getPads(), &band.getTrigRow(), &band.getTransport(), &meter,
                                                             &band.getPageDots() })
        surface.addAndMakeVisible (*c);
    for (auto* k : band.keys())
        surface.addAndMakeVisible (*k);
    surface.addAndMakeVisible (volValue);
    for (auto* v : band.values())
        surface.addAndMakeVisible (*v);
    surface.addAndMakeVisible (legend);
    for (auto* k : screen.getPageKeys())
        surface.addAndMakeVisible (*k);
    surface.addAndMakeVisible (helpKey);
    for (auto* b : { &presetField.name, &presetField.previous, &presetField.next, &presetField.save })
        surface.addAndMakeVisible (*b);
    browser.setBounds (layout::browser());
    surface.addChildComponent (browser);
    manual.setBounds (layout::manual());
    surface.addChildComponent (manual);
    wireTop();
    presetField.refresh();

    int size = 0;
    if (auto* data = KoltResources::getNamedResource ("vessa_png", size); data != nullptr && size > 0)
        picture = juce::ImageCache::getFromMemory (data, size);

    context.armedTrack = juce::jlimit (0, kNumTracks - 1, (int) link.paramValue (pid::seqTrack));
    context.deselect();
    link.armTrack (context.armedTrack);
    layoutTop();
    refreshSeq();
    screen.showPage (0);

    const int start = zoomSetting.load().value_or (
        fittingZoom (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
                         ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                         : juce::Rectangle<int> (kPanelWidth, kPanelHeight)));
    zoomPercent = start;
    surface.setBounds (0, 0, kPanelWidth, kPanelHeight);
    surface.setTransform (juce::AffineTransform::scale ((float) start / 100.0f));
    setSize (kPanelWidth * start / 100, kPanelHeight * start / 100);
    setFocusOrder();
    startTimer (50);
}

TaviEditor::~TaviEditor()
{
    setLookAndFeel (nullptr);
    stopTimer();
    surface.removeMouseListener (&focusReturn);
}

void TaviEditor::FocusReturn::mouseDown (const juce::MouseEvent&)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool control = dynamic_cast<Key*> (focused) != nullptr || dynamic_cast<juce::Slider*> (focused) != nullptr
                      || dynamic_cast<InlineValue*> (focused) != nullptr;
    if (control && editor.isParentOf (focused) && editor.isShowing())
        editor.grabKeyboardFocus();
}

void TaviEditor::wireContext()
{
    context.onHint = [this] { surface.repaint (hintArea()); };
    context.onRefreshSeq = [this] { refreshSeq(); };
    context.onRefreshScreen = [this] { screen.refresh(); };
    context.onModesChanged = [this] { band.showModes(); };

    screen.menuTarget = this;
    screen.onChildrenChanged = [this] {
        keepOverlaysOnTop();
        setFocusOrder();
    };
    sampler.keyMapShown = [this] { return screen.currentSub().subpage.kind == SubpageKind::keyMap; };
    band.rowBlocked = [this] { return held.blocksRow(); };
    band.onArmed = [this] { repaintPanel(); };
    band.patternMenu = [this] { return exporter.menu(); };
    band.onPatternDragOut = [this] (juce::Component& source) { exporter.dragOut (source); };
    meter.setPeakSource ([this] { return link.outputPeaks(); });
}

void TaviEditor::wireTop()
{
    volValue.text = [this] {
        auto* p = link.parameter (pid::volume);
        return p != nullptr ? p->getCurrentValueAsText() : juce::String();
    };
    volValue.onChange = [this] (float d, bool fine) { band.nudgeParam (pid::volume, d, fine, volRemainder); };
    volValue.setTooltip (juce::String ("VOL, the master volume: ") + SequencerSurface::valueGestures);
    helpKey.setTooltip ("HELP: the manual");
    presetField.name.setTooltip ("The preset: click for the browser");
    presetField.previous.setTooltip ("The previous preset in the browser's list");
    presetField.next.setTooltip ("The next preset in the browser's list");
    presetField.save.setTooltip ("Save the edited preset");
    volValue.onDoubleClick = [this] {
        if (auto* p = link.parameter (pid::volume))
            link.setNormalisedAsGesture (pid::volume, p->getDefaultValue());
    };

    presetField.previous.onClick = [this] { link.presets().step (-1, browser.selectedCategory(), browser.searchText()); };
    presetField.next.onClick = [this] { link.presets().step (1, browser.selectedCategory(), browser.searchText()); };
    presetField.name.onClick = [this] {
        browser.setVisible (! browser.isVisible());
        browser.toFront (true);
    };
    presetField.save.onClick = [this] {
        browser.setVisible (true);
        browser.toFront (true);
        browser.dialogs().doSave (false);
    };
    browser.onClose = [this] { browser.setVisible (false); };
    browser.onLoadSound = [this] (int track, const std::function<juce::Result()>& load) {
        sequence.changeSound (track, "LOAD SOUND", [&load] { return load().wasOk(); });
    };

    helpKey.onClick = [this] { toggleManual(); };
    manual.onClose = [this] {
        manual.setVisible (false);
        helpKey.setLit (false);
        // The held keys are read through the window's focus: take it back from the manual.
        if (isShowing())
            grabKeyboardFocus();
    };
}

void TaviEditor::toggleManual()
{
    if (! manual.isVisible())
    {
        browser.setVisible (false);
        manual.toFront (false);
    }
    manual.setVisible (! manual.isVisible());
    helpKey.setLit (manual.isVisible());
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
    g.setGradientFill (juce::ColourGradient (pc::raised, 0.0f, 0.0f, pc::chassis, 0.0f, top, false));
    g.fillRect (0.0f, 0.0f, w, top);
    g.setColour (pc::chassis);
    g.fillRect (0.0f, top, w, bottom - top);
    g.setGradientFill (juce::ColourGradient (pc::chassis, 0.0f, bottom, pc::well, 0.0f, h, false));
    g.fillRect (0.0f, bottom, w, h - bottom);

    if (showPicture && picture.isValid())
    {
        const float scale = std::max (w / (float) picture.getWidth(), h / (float) picture.getHeight());
        const float pw = (float) picture.getWidth() * scale, ph = (float) picture.getHeight() * scale;
        g.setOpacity (0.16f);
        g.drawImage (picture, juce::Rectangle<float> ((w - pw) * 0.5f, (h - ph) * 0.5f, pw, ph));
        g.setOpacity (1.0f);
    }

    g.setFont (type::sans (15.0f, 700));
    g.setColour (pc::ink);
    g.drawText ("kolt", layout::logoKolt, juce::Justification::centredLeft, false);
    g.setColour (pc::accent);
    g.drawText ("VESSA", layout::logoVessa, juce::Justification::centredLeft, false);

    const float wellH = h - 490.0f;
    g.setColour (pc::well);
    g.fillRoundedRectangle (22.0f, 468.0f, 1396.0f, wellH, 8.0f);
    g.setColour (pc::lineSoft);
    g.drawRoundedRectangle (22.5f, 468.5f, 1395.0f, h - 491.0f, 8.0f, 1.0f);

    const auto trackFont = type::mono (10.5f, 0.06f);
    g.setFont (trackFont);
    const int e = std::min ((int) std::ceil (type::textWidth (trackFont, "TRACK")), 64);
    g.setColour (pc::dim);
    g.drawText ("TRACK", 572, 480, e + 6, 26, juce::Justification::centredLeft, false);
    g.setColour (pc::screenFg);
    g.drawText (juce::String (context.armedTrack + 1), e + 578, 480, 64 - e, 26, juce::Justification::centredLeft, false);

    if (const auto& hint = context.hintText(); hint.isNotEmpty())
    {
        g.setFont (type::mono (9.5f, 0.1f));
        g.setColour (pc::accent);
        g.drawText (hint.toUpperCase(), hintArea(), juce::Justification::centredRight, false);
    }

    if (dragOver)
    {
        g.setColour (pc::accent);
        g.drawRoundedRectangle (3.0f, 3.0f, w - 6.0f, h - 6.0f, 10.0f, 2.0f);
    }
}

juce::Rectangle<int> TaviEditor::hintArea() const
{
    // The line ends before the HELP key, which reaches down into it.
    return layout::hintLine.withRight (std::min (layout::hintLine.getRight(), helpKey.getX() - 8));
}

void TaviEditor::resized()
{
    // The layout never moves: the surface keeps its panel size under the zoom transform.
    surface.setBounds (0, 0, kPanelWidth, kPanelHeight);
}

void TaviEditor::layoutTop()
{
    int x = layout::pageKeysX;
    for (auto* k : screen.getPageKeys())
    {
        const int w = k->preferredWidth();
        k->setBounds (x, layout::pageKeysY, w, layout::pageKeysH);
        x += w + layout::pageKeysGap;
    }
    const int vw = volValue.preferredWidth ("-60.0 dB");
    volValue.setBounds (kPanelWidth - vw - 150, 21, vw, 24);
    const int free = kPanelWidth - x - vw - 162;
    presetField.setBounds (x, free >= 257 ? free : 256);
    meter.setBounds (kPanelWidth - 140, 18, 118, 30);

    const int hw = helpKey.preferredWidth();
    helpKey.setBounds (kPanelWidth - hw - 22, 60, hw, 24);
    legend.setBounds (kPanelWidth - hw - 552, 60, 520, 24);
}

void TaviEditor::setFocusOrder()
{
    // Reading order: page keys, the preset field, VOL, chips, HELP, the eight knobs or
    // keys, then the band left to right.
    int order = 1;
    auto next = [&order] (juce::Component* c) {
        if (c != nullptr)
            c->setExplicitFocusOrder (order++);
    };
    for (auto* k : screen.getPageKeys())
        next (k);
    for (auto* b : { &presetField.previous, &presetField.name, &presetField.next, &presetField.save })
        next (b);
    next (&volValue);
    for (auto* k : screen.getChips())
        next (k);
    next (&helpKey);
    for (int c = 0; c < 8; ++c)
    {
        next (screen.getKnob (c));
        next (screen.getCellKey (c));
    }
    for (auto* k : band.keys())
        next (k);
    for (auto* v : band.values())
        next (v);
}

void TaviEditor::keepOverlaysOnTop()
{
    // New knobs go on top of their siblings: the overlays stay above them.
    for (auto* overlay : { static_cast<juce::Component*> (&browser), static_cast<juce::Component*> (&manual) })
        if (overlay->isVisible())
            overlay->toFront (false);
}

void TaviEditor::repaintPanel()
{
    ++fullRepaints;
    surface.repaint();
}

//==============================================================================
void TaviEditor::mouseDown (const juce::MouseEvent& event)
{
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
    const bool chained = logoClicks > 0 && timeMs - lastLogoClickMs <= 1500;
    logoClicks = chained ? logoClicks + 1 : 1;
    lastLogoClickMs = timeMs;
    if (logoClicks >= 5)
    {
        logoClicks = 0;
        showPicture = ! showPicture;
        repaintPanel();
    }
}

juce::PopupMenu TaviEditor::zoomMenu (juce::Rectangle<int> userArea)
{
    // Only sizes the display holds whole are offered; the current one stays reachable.
    juce::PopupMenu menu;
    menu.addSectionHeader ("Panel size");
    for (int z : kZoomPercents)
        menu.addItem (juce::String (z) + " %", z == zoomPercent || zoomFits (z, userArea), z == zoomPercent,
                      [this, z] { setZoom (z, true); });
    return menu;
}

void TaviEditor::showZoomMenu()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isShowing() ? displays.getDisplayForRect (getScreenBounds()) : displays.getPrimaryDisplay();
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (kPanelWidth, kPanelHeight);
    zoomMenu (area).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&surface).withTargetScreenArea (
        surface.localAreaToGlobal (layout::logoArea)));
}

bool TaviEditor::setZoom (int percent, bool remember)
{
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
    const bool typing = held.source().typing && held.source().typing();
    const bool played = ! typing && piano.update (ComputerKeys::systemKeys());
    return held.poll() || played;
}

bool TaviEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) == 'Z' && mods.isCommandDown())
    {
        if (mods.isShiftDown())
            context.redo();
        else
            context.undo();
        return true;
    }
    if (key == juce::KeyPress::spaceKey)
    {
        band.togglePlay();
        return true;
    }
    return piano.keyPressed (key);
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
    repaintPanel();
    for (auto& f : files)
        if (isAudioFile (f))
        {
            sampler.loadSample (f);
            return;
        }
}

//==============================================================================
void TaviEditor::timerCallback()
{
    pollProcessor();
}

void TaviEditor::pollProcessor()
{
    const auto d = link.display();
    context.followLoads (d);
    screen.pollMarks (d);
    // The held keys are read only while the pointer is over the panel.
    const auto pointer = surface.getLocalPoint (nullptr, held.source().pointer());
    if (surface.isMouseOver (true) || surface.getLocalBounds().toFloat().contains (pointer))
        held.poll();
    held.updateGrab();
    // Notes from the computer's keys end when the panel loses the keyboard.
    if (! hasKeyboardFocus (true))
        piano.releaseAll();
    // Step record moves the selection along with its cursor.
    if (const int c = d.stepCursor; d.recordMode == RecordMode::step && c >= 0 && c < kNumSteps && c != context.selectedStep)
        context.selectStep (c);
    // The Standalone with no audio device plays nothing: say why.
    static constexpr const char* noDevice = "no audio device: pick one in Options, Audio/MIDI settings";
    const bool silent = link.isStandalone() && link.sampleRate() <= 0.0;
    if (silent && context.hintText().isEmpty())
        context.hint (noDevice);
    else if (! silent && context.hintText() == noDevice)
        context.hint ({});
    screen.refresh();
    refreshSeq();
    presetField.refresh();
}

void TaviEditor::refreshSeq()
{
    const auto d = link.display();
    band.refresh (d);
    screen.setStatus (d, d.internalPlay || d.hostPlaying);
    volValue.refresh();

    if (context.armedTrack != shownArmedTrack || context.hintText() != shownHint)
    {
        browser.updateToTrackCaption();
        const bool first = shownArmedTrack < 0;
        shownArmedTrack = context.armedTrack;
        shownHint = context.hintText();
        if (! first)
            repaintPanel();
    }
}

//==============================================================================
Key& TaviEditor::getBandKey (const juce::String& label)
{
    if (label == helpKey.getLabel())
        return helpKey;
    if (auto* k = band.findKey (label))
        return *k;
    jassertfalse;
    return helpKey;
}

InlineValue& TaviEditor::getBandValue (const juce::String& label)
{
    if (auto* v = band.findValue (label))
        return *v;
    jassert (label == volValue.label);
    return volValue;
}
