#include <gtest/gtest.h>

#include <KoltResources.h>
#include <juce_graphics/juce_graphics.h>

// The panel's background picture is compiled in and decodes to the window's size.
TEST (VessaPicture, IsCompiledInAtTheWindowSize)
{
    const auto image = juce::ImageFileFormat::loadFrom (KoltResources::vessa_png, (size_t) KoltResources::vessa_pngSize);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1440);
    EXPECT_EQ (image.getHeight(), 806);
}
