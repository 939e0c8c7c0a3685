/*
 * Keeps the MIDI-learn bindings as two atomic arrays that mirror each other, parameter to
 * controller and controller to parameter, with -1 meaning unbound. controllerArrived runs on the
 * audio thread and only reads the arrays and pushes moves into the ring. drain runs on the message
 * thread, where it finishes a pending learn, rewrites both arrays and saves, then applies the
 * queued moves to the parameters. Any change that fails to save goes back to the snapshot taken
 * before it.
 */
#include "MidiMap.h"

#include "PlainXml.h"
#include "files/SafeFiles.h"

namespace tavi
{

juce::File MidiMap::defaultFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("KOLT Audio Engineering")
        .getChildFile ("TAVI 4000")
        .getChildFile ("midi-map.xml");
}

MidiMap::MidiMap (const juce::File& mapFile)
{
    useFile (mapFile);
}

void MidiMap::useFile (const juce::File& mapFile)
{
    file = mapFile;
    // Every entry is cleared before load, because load only adds the bindings it finds.
    for (auto& c : paramToCc)
        c.store (-1);
    for (auto& p : ccToParam)
        p.store (-1);
    learnTarget.store (-1);
    learnedController.store (-1);
    load();
}

void MidiMap::load()
{
    auto xml = parsePlainXml (file, kMaxFileBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("TAVI4000_MIDI_MAP"))
        return;

    for (auto* e : xml->getChildIterator())
    {
        if (! e->getTagName().equalsIgnoreCase ("map"))
            continue;

        // A whole number 0..127: the framework reads "nan" as 0 and "1e99" as 1.
        const auto text = e->getStringAttribute ("cc").trim();
        // Only one to three plain digits are accepted, so signs, exponents and fractions become
        // -1, and 128..999 is refused by the range test below.
        const int cc = text.isNotEmpty() && text.length() <= 3 && text.containsOnly ("0123456789") ? text.getIntValue() : -1;
        const int index = paramIndex (e->getStringAttribute ("param"));
        if (index < 0 || cc < 0 || cc > 127)
            continue;

        // Each accepted line sets both directions of the binding.
        paramToCc[(size_t) index].store (cc);
        ccToParam[(size_t) cc].store (index);
    }
}

juce::Result MidiMap::save() const
{
    juce::XmlElement root ("TAVI4000_MIDI_MAP");
    root.setAttribute ("plugin", "Kolt VESSA");
    for (int i = 0; i < kNumParams; ++i)
    {
        // Only bound parameters are written; an unbound parameter has no line in the file.
        if (const int cc = paramToCc[(size_t) i].load(); cc >= 0)
        {
            auto* e = root.createNewChildElement ("map");
            e->setAttribute ("cc", cc);
            e->setAttribute ("param", paramId (i));
        }
    }

    if (! file.getParentDirectory().createDirectory().wasOk())
        return juce::Result::fail ("Could not write " + file.getFullPathName());
    return replaceFileSafely (file, root);
}

std::array<int, kNumParams> MidiMap::bindings() const noexcept
{
    // A snapshot of one direction is enough, because the other direction can be rebuilt from it.
    std::array<int, kNumParams> ccs;
    for (size_t i = 0; i < ccs.size(); ++i)
        ccs[i] = paramToCc[i].load();
    return ccs;
}

juce::Result MidiMap::saveOrRestore (const std::array<int, kNumParams>& before)
{
    auto result = save();
    if (result.failed())
    {
        saveError = result.getErrorMessage();
        ++saveFailures;
        // Each entry goes straight to its old value: the audio thread reads them meanwhile.
        std::array<int, 128> params;
        // The controller map is rebuilt as the inverse of the snapshot in a local array. Each
        // atomic then gets its final value in one store, with no passing -1 for a controller that
        // stays bound.
        params.fill (-1);
        for (size_t i = 0; i < before.size(); ++i)
        {
            paramToCc[i].store (before[i]);
            if (before[i] >= 0)
                params[(size_t) before[i]] = (int) i;
        }
        for (size_t c = 0; c < params.size(); ++c)
            ccToParam[c].store (params[c]);
    }
    return result;
}

void MidiMap::controllerArrived (int controller, int value) noexcept
{
    if (controller < 0 || controller > 127)
        return;

    // While a learn is pending, the controller is only recorded and the parameter does not move.
    if (learnTarget.load() != -1)
    {
        learnedController.store (controller);
        return;
    }

    const int param = ccToParam[(size_t) controller].load();
    if (param < 0)
        return;

    // blockSize1 is 0 when the ring has no free slot.
    const auto scope = fifo.write (1);
    if (scope.blockSize1 > 0)
        queue[(size_t) scope.startIndex1] = { param, (float) juce::jlimit (0, 127, value) / 127.0f };
    // A full queue drops the move: the next one brings the controller's new value.
}

void MidiMap::drain (juce::AudioProcessorValueTreeState& parameters)
{
    // Both exchanges reset to -1, so each learn completes once. If learning was stopped before
    // this point, p is -1 and the learned controller is dropped.
    if (const int c = learnedController.exchange (-1); c != -1)
    {
        const int p = learnTarget.exchange (-1);
        if (p >= 0 && p < kNumParams && c >= 0 && c < 128)
        {
            const auto before = bindings();
            // Both old bindings are freed first to keep the map one-to-one. If parameter 5 held CC
            // 7 and learns CC 10, which drove parameter 9, then CC 7 and parameter 9 become
            // unbound, and then 5 and 10 pair up.
            if (const int old = paramToCc[(size_t) p].load(); old >= 0)
                ccToParam[(size_t) old].store (-1);
            if (const int old = ccToParam[(size_t) c].load(); old >= 0)
                paramToCc[(size_t) old].store (-1);
            paramToCc[(size_t) p].store (c);
            ccToParam[(size_t) c].store (p);
            saveOrRestore (before);
        }
    }

    // Every ready move is taken at once. The ring may wrap, so they come in two runs, and the
    // slots are released when scope is destroyed as drain returns.
    const auto scope = fifo.read (fifo.getNumReady());
    const auto apply = [&] (int start, int count) {
        for (int i = start; i < start + count; ++i)
        {
            const auto& move = queue[(size_t) i];
            if (auto* param = parameters.getParameter (paramId (move.param)))
            {
                // The value is already normalised, so it goes to the parameter as it is.
                param->setValue (move.value);
                param->sendValueChangedMessageToListeners (move.value);
            }
        }
    };
    apply (scope.startIndex1, scope.blockSize1);
    apply (scope.startIndex2, scope.blockSize2);
}

juce::Result MidiMap::clearBinding (int param)
{
    if (param < 0 || param >= kNumParams)
        return juce::Result::ok();
    const auto before = bindings();
    if (const int c = paramToCc[(size_t) param].exchange (-1); c >= 0)
        ccToParam[(size_t) c].exchange (-1);
    return saveOrRestore (before);
}

} // namespace tavi
