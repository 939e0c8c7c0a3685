/*
 * Keeps the preset field's four buttons in step with the preset manager and the parameters. The
 * constructor registers this object with the manager and with every parameter, and the destructor
 * removes both. A manager change calls update() at once. A parameter edit only sets the atomic
 * flag, and refresh() acts on it on the message thread.
 */
#include "ui/PresetField.h"

#include "ui/Palette.h"

namespace tavi
{
PresetField::PresetField (PresetManager& presets, juce::AudioProcessor& audioProcessor)
    : manager (presets), processor (audioProcessor)
{
    // Panel text buttons: the key's colours, so the field reads as part of the panel.
    for (auto* b : { &previous, &name, &next, &save })
    {
        b->setColour (juce::TextButton::buttonColourId, panel::pc::keyBg);
        b->setColour (juce::TextButton::buttonOnColourId, panel::pc::keyOnBg);
        b->setColour (juce::TextButton::textColourOffId, panel::pc::ink);
        b->setColour (juce::TextButton::textColourOnId, panel::pc::ink);
        b->setColour (juce::ComboBox::outlineColourId, panel::pc::keyLine);
    }
    name.setTitle ("Preset");
    previous.setTitle ("Previous preset");
    next.setTitle ("Next preset");
    manager.addChangeListener (this);
    for (auto* p : processor.getParameters())
        p->addListener (this);
}

PresetField::~PresetField()
{
    for (auto* p : processor.getParameters())
        p->removeListener (this);
    manager.removeChangeListener (this);
}

// The offsets are fixed: the arrows sit 14 px in from the left edge and 28 px in from the right,
// the name fills the space between them, and SAVE lies over the name's right end.
void PresetField::setBounds (int x, int width)
{
    previous.setBounds (x + 14, 20, 26, 26);
    name.setBounds (x + 44, 20, width - 76, 26);
    next.setBounds (x + width - 28, 20, 26, 26);
    save.setBounds (x + width - 94, 23, 56, 20);
}

void PresetField::refresh()
{
    // exchange reads and clears the flag in one step, so an edit that lands during update() sets
    // it again and is shown on the next call. The flag starts true, so the first refresh always
    // draws.
    if (moved.exchange (false))
        update();
}

void PresetField::changeListenerCallback (juce::ChangeBroadcaster*)
{
    update();
}

void PresetField::update()
{
    // A glide moves the sound toward the preset it is loading: that is not an edit.
    const bool dirty = ! manager.isMorphing() && manager.hasChanged();
    // An empty current name reads "Init", or "Init  *" once edited.
    const auto current = manager.getCurrentName().isEmpty() ? juce::String ("Init") : manager.getCurrentName();
    const auto text = dirty ? current + "  *" : current;
    // The button text is set only when the built string differs from the one last shown.
    if (text != shown)
    {
        shown = text;
        name.setButtonText (text);
    }
    if (save.isVisible() != dirty)
        save.setVisible (dirty);
    save.setEnabled (dirty);
}
} // namespace tavi
