/*
 * Turns the computer keyboard into panel notes. Each update polls every note key, compares it with
 * the note that key is holding, and sends panel note-on or note-off messages. keyPressed moves the
 * octave and takes the note keys for itself. releaseAll ends every held note, and the destructor
 * calls it.
 */
#include "editor/ComputerKeys.h"

#include "params/ParamTable.h"

namespace tavi::panel
{
ComputerKeys::IsDown ComputerKeys::systemKeys()
{
    // A key counts as down in either case.
    return [] (juce::juce_wchar key) {
        return juce::KeyPress::isKeyCurrentlyDown ((int) juce::CharacterFunctions::toUpperCase (key))
            || juce::KeyPress::isKeyCurrentlyDown ((int) juce::CharacterFunctions::toLowerCase (key));
    };
}

ComputerKeys::ComputerKeys (ProcessorLink& processorLink, std::function<void (const juce::String&)> hintLine)
    : link (processorLink), hint (std::move (hintLine))
{
    playing.fill (-1);
}

ComputerKeys::~ComputerKeys()
{
    releaseAll();
}

bool ComputerKeys::update (const IsDown& isDown)
{
    // A shortcut (Ctrl-W, Cmd-Q) is not a note; keys already sounding are still let go.
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    const bool shortcut = mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown();
    bool changed = false;
    for (size_t i = 0; i < kKeys.size(); ++i)
    {
        // A modifier blocks only new notes; a key already sounding keeps sounding until it is let
        // go.
        const bool down = isDown (kKeys[i]) && ! (shortcut && playing[i] < 0);
        if (down == (playing[i] >= 0))
            continue;
        changed = true;
        if (down)
        {
            // The note is stored when the key is pressed, so the note-off matches even after the
            // octave moves. With base 60, '2' (index 1) plays 61.
            playing[i] = juce::jlimit (0, 127, base + (int) i);
            link.panelNoteOn (playing[i]);
        }
        else
        {
            link.panelNoteOff (playing[i]);
            playing[i] = -1;
        }
    }
    return changed;
}

bool ComputerKeys::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isCommandDown() || mods.isAltDown() || mods.isCtrlDown())
        return false;
    const auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());
    if (c == 'z' || c == 'x')
    {
        // Held notes keep sounding until their keys are let go; new ones take the octave.
        base = juce::jlimit (0, 108, base + (c == 'x' ? 12 : -12));
        hint ("keyboard from " + noteName (base));
        return true;
    }
    for (auto k : kKeys)
        if (c == k)
            return true;
    return false;
}

void ComputerKeys::releaseAll()
{
    for (auto& note : playing)
        if (note >= 0)
        {
            link.panelNoteOff (note);
            note = -1;
        }
}
} // namespace tavi::panel
