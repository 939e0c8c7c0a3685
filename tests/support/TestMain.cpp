#include <gtest/gtest.h>

#include <dlfcn.h>

#include <juce_events/juce_events.h>

namespace
{
// A window on a bare X server (Xvfb, no window manager) draws errors for properties a
// window manager would have made; a host ignores them, and the default handler would end
// the process. The framework only installs its own handler inside an application.
void ignoreXErrorsAsAHostDoes()
{
    using Handler = int (*) (void*, void*);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto* set = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}
} // namespace

// Processors, parameter trees and hosted plug-ins need JUCE's message manager.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ignoreXErrorsAsAHostDoes();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
