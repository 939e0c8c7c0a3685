// The MIDI map file: read, every controller moved once and the moves applied to
// the parameters, then saved and read again, which must give the same bindings.

#include "FuzzSupport.h"

#include "persistence/MidiMap.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& instrument = tavi::fuzz::instrument();
    const auto file = tavi::fuzz::scratchFile (data, size, ".xml");

    tavi::MidiMap map (file);
    for (int cc = 0; cc < 128; ++cc)
        map.controllerArrived (cc, cc);
    map.drain (instrument.processor.parameters);

    int bound[tavi::kNumParams];
    for (int p = 0; p < tavi::kNumParams; ++p)
        bound[p] = map.controllerOf (p);

    map.save();
    map.useFile (file);
    for (int p = 0; p < tavi::kNumParams; ++p)
        if (map.controllerOf (p) != bound[p])
            __builtin_trap();
    return 0;
}
