// The host state block: restored into a processor that keeps playing, as a host
// hands a project back while the transport runs, then played and saved again.

#include "FuzzSupport.h"

#include "persistence/PlainXml.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& instrument = tavi::fuzz::instrument();
    auto& processor = instrument.processor;

    processor.setStateInformation (data, (int) size);
    instrument.play (data, size);

    // Whatever was accepted must save as a block that reads back.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    if (tavi::xmlFromPlainBinary (saved.getData(), (int) saved.getSize()) == nullptr)
        __builtin_trap();
    return 0;
}
