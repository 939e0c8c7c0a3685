// The panel's settings file, read every time a host opens the window: read, and when
// it gives a zoom, saved and read again, which must give the same zoom.

#include "FuzzSupport.h"

#include "editor/PanelZoom.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    tavi::fuzz::startJuce();
    const tavi::panel::ZoomSetting setting (tavi::fuzz::scratchFile (data, size, ".settings"));
    if (const auto zoom = setting.load())
    {
        if (! setting.save (*zoom) || setting.load() != zoom)
            __builtin_trap();
    }
    return 0;
}
