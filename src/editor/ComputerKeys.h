#pragma once

// The computer's keyboard as a piano while the panel has the keyboard focus: the row
// Q W E R T Y U I O plays the white keys from C and the number row above it the black
// ones (2 3, 5 6 7, 9 0), sixteen notes from C to D# an octave up; Z and X move the
// octave down and up. P, F, N and V keep their jobs as held keys. The notes are panel
// notes, so the armed track plays them and recording hears them. Message thread only.

#include <array>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ProcessorLink.h"

namespace tavi::panel
{
class ComputerKeys
{
public:
    // Whether a key is down, by its character in either case.
    using IsDown = std::function<bool (juce::juce_wchar)>;
    static IsDown systemKeys();

    ComputerKeys (ProcessorLink& link, std::function<void (const juce::String&)> hint);
    ~ComputerKeys();

    // Plays the note keys newly down and releases those let go; true when any changed.
    bool update (const IsDown& isDown);
    // Z and X: the octave. True when the key was one of the piano's (a note key's press
    // is taken too, so a host does not read it as a shortcut).
    bool keyPressed (const juce::KeyPress& key);
    void releaseAll();

private:
    static constexpr std::array<juce::juce_wchar, 16> kKeys { 'q', '2', 'w', '3', 'e', 'r', '5', 't',
                                                                 '6', 'y', '7', 'u', 'i', '9', 'o', '0' };
    ProcessorLink& link;
    std::function<void (const juce::String&)> hint;
    std::array<int, kKeys.size()> playing; // the note each key holds, -1 when up
    int base = 60;
};
} // namespace tavi::panel
