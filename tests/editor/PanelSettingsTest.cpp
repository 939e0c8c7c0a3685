// The panel's settings file is read every time a host opens the window: whatever is in
// its place must neither hang nor fill memory, and a save goes through the safe writer.

#include <gtest/gtest.h>

#include "FifoFile.h"
#include "editor/PanelZoom.h"

using namespace tavi::panel;

namespace
{
struct SettingsFolder
{
    SettingsFolder() { dir.createDirectory(); }
    ~SettingsFolder() { dir.deleteRecursively(); }
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("kolt-settings-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    juce::File file = dir.getChildFile ("Panel.settings");
};
} // namespace

TEST (PanelSettings, HostileFilesGiveTheDefaultsAtOnce)
{
    SettingsFolder f;
    const ZoomSetting setting (f.file);
    const char* const hostile[] = {
        // The parser went round in circles for ever over an instruction before text.
        "<PANEL zoom=\"150\"><?x?>text</PANEL>",
        // ... or read a device that never ends into memory.
        "<!DOCTYPE PANEL SYSTEM \"/dev/zero\"><PANEL zoom=\"150\"/>",
        "<!DOCTYPE PANEL [<!ENTITY e SYSTEM \"/dev/zero\">]><PANEL zoom=\"150\" x=\"&e;\"/>",
    };
    for (const auto* text : hostile)
    {
        ASSERT_TRUE (f.file.replaceWithText (text));
        EXPECT_FALSE (setting.load().has_value()) << text;
    }

    // Far larger than any setting we write: refused unread.
    ASSERT_TRUE (f.file.replaceWithText ("<PANEL zoom=\"150\"/>" + juce::String::repeatedString (" ", 100000)));
    EXPECT_FALSE (setting.load().has_value());

#if JUCE_LINUX || JUCE_MAC
    ASSERT_TRUE (f.file.deleteFile());
    {
        const tavi::test::FifoFile fifo (f.file);
        ASSERT_TRUE (fifo.created);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE (setting.load().has_value());
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
    }
#endif

    // A good file after all that, saved without leaving anything beside it.
    ASSERT_TRUE (setting.save (150));
    EXPECT_EQ (setting.load().value_or (0), 150);
    EXPECT_EQ (f.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
