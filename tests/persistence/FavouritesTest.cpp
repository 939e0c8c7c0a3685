#include <gtest/gtest.h>

#include "FifoFile.h"
#include "persistence/Favourites.h"

using namespace tavi;

namespace
{
struct Folder
{
    Folder() { dir.createDirectory(); }
    ~Folder() { dir.deleteRecursively(); }
    juce::File file() const { return dir.getChildFile (Favourites::fileName); }
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("kolt-favourites-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
};
} // namespace

TEST (Favourites, KeptByNameAndKindAndReadBackByANewInstance)
{
    Folder f;
    {
        Favourites stars (f.file());
        EXPECT_TRUE (stars.isEmpty()); // no file yet
        ASSERT_TRUE (stars.set ("Warm Bed", true, true).wasOk());
        ASSERT_TRUE (stars.set ("Bass: \"night\" & <day> 🎹", false, true).wasOk());
        ASSERT_TRUE (stars.set ("Gone", false, true).wasOk());
        ASSERT_TRUE (stars.set ("Gone", false, false).wasOk());
        EXPECT_FALSE (stars.contains ("Warm Bed", false)); // a user file of the factory name is another preset
    }
    // Written through a temporary file: nothing but the one file is left beside it.
    EXPECT_EQ (f.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    Favourites again (f.file());
    EXPECT_TRUE (again.contains ("Warm Bed", true));
    EXPECT_TRUE (again.contains ("Bass: \"night\" & <day> 🎹", false));
    EXPECT_FALSE (again.contains ("Gone", false));
}

TEST (Favourites, AMissingOrUnreadableFileMeansNone)
{
    Folder f;
    const char* const broken[] = {
        "",
        "not xml at all",
        "<OTHER_ROOT><PRESET name=\"Warm Bed\" kind=\"factory\"/></OTHER_ROOT>",
        "<!DOCTYPE x [<!ENTITY e SYSTEM \"/dev/zero\">]><TAVI4000_FAVOURITES><PRESET name=\"&e;\" kind=\"user\"/></TAVI4000_FAVOURITES>",
        "<TAVI4000_FAVOURITES><PRESET name=\"Warm Bed\" kind=\"factory\"",
        "<TAVI4000_FAVOURITES><PRESET name=\"Warm Bed\" kind=\"bogus\"/><PRESET kind=\"user\"/></TAVI4000_FAVOURITES>",
    };
    for (const auto* text : broken)
    {
        ASSERT_TRUE (f.file().replaceWithText (text));
        Favourites stars (f.file());
        EXPECT_TRUE (stars.isEmpty()) << text;
        // The next star writes a good file over the bad one.
        ASSERT_TRUE (stars.set ("Keys", true, true).wasOk());
        EXPECT_TRUE (Favourites (f.file()).contains ("Keys", true)) << text;
    }

#if JUCE_LINUX || JUCE_MAC
    // A pipe in the file's place is never opened: the browser would hang on it.
    ASSERT_TRUE (f.file().deleteFile());
    {
        const test::FifoFile fifo (f.file());
        ASSERT_TRUE (fifo.created);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (Favourites (f.file()).isEmpty());
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
    }
#endif

    f.dir.deleteRecursively();
    Favourites none (f.file());
    EXPECT_TRUE (none.isEmpty());
}
