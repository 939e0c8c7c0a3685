// The manual names what the panel shows: every page, subpage, band key and value,
// transport key and cell label appears in its text exactly as written on the panel.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "KoltResources.h"
#include "editor/Pages.h"

namespace
{
juce::String manualText()
{
    int size = 0;
    // The manual is a JSON resource built into the test. If it is missing, an empty string is
    // parsed, the text stays empty, and the ASSERT below fails.
    const char* data = KoltResources::getNamedResource ("manual_json", size);
    const auto root = juce::JSON::parse (data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String());
    // Collects section titles, block text and every cell of every table row, one per line, so a
    // name found in any of them counts.
    juce::String text;
    if (auto* sections = root["sections"].getArray())
        for (const auto& s : *sections)
        {
            text << s["title"].toString() << "\n";
            if (auto* blocks = s["blocks"].getArray())
                for (const auto& b : *blocks)
                {
                    text << b["text"].toString() << "\n";
                    if (auto* rows = b["rows"].getArray())
                        for (const auto& row : *rows)
                            for (int i = 0; i < row.size(); ++i)
                                text << row[i].toString() << "\n";
                }
        }
    return text;
}
} // namespace

TEST (ManualCoverage, EveryNameThePanelShowsIsInTheManual)
{
    const auto text = manualText();
    ASSERT_TRUE (text.isNotEmpty());

    // Fixed names from the band, the transport and the dialogs; page, subpage and cell names are
    // added from pages() below.
    juce::StringArray names { "SEQ", "FUNC", "LOCK", "MUTE", "PTN", "RAND", "BANK", "VOL", "LEN", "SCAL", "SWIN",
                              "GATE", "PLAY", "STOP", "REC", "CLR", "PST", "CPY", "HELP", "SAVE", "TO TRK",
                              "SAVE SOUND", "SAVE AS", "DELETE", "REVEAL", "CLOSE" };
    for (const auto& page : tavi::panel::pages())
    {
        names.add (page.name);
        for (const auto& sub : page.subpages)
        {
            names.add (sub.name);
            for (const auto& cell : sub.cells)
                if (juce::String (cell.label).isNotEmpty())
                    names.add (cell.label);
        }
    }
    // The false argument makes duplicate removal case-sensitive, so names that differ only in case
    // are each checked.
    names.removeDuplicates (false);

    juce::StringArray missing;
    for (const auto& n : names)
        if (! text.contains (n))
            missing.add (n);
    EXPECT_TRUE (missing.isEmpty()) << "not in the manual: " << missing.joinIntoString (", ");
}
