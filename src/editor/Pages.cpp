/*
 * Builds the panel's page table and hands it out through pages(). The small helpers p and f make
 * parameter cells and field cells. The factories oscPage, fmPage, zonePage and matrixPage build
 * the subpages that repeat per oscillator or per matrix pair. build() assembles the six pages in
 * the order SOUND, SAMPLE, SHAPE, MOVE, PLAY, FX, and that order is each page's index. Any subpage
 * listing fewer than eight cells leaves the rest default-constructed, the same as the none cell.
 */
#include "editor/Pages.h"

#include <string>

#include "params/ParamTable.h"

namespace tavi::panel
{
namespace
{
using K = SubpageKind;

// A parameter cell; its field stays Field::none.
Cell p (const char* label, int param) { return { label, param }; }
// A field cell gets param -1, which is how a reader tells it apart from a parameter cell.
Cell f (const char* label, Field field) { return { label, -1, field }; }
// An empty slot with a blank label, param -1 and Field::none, used to keep the other cells in
// their column positions.
const Cell none {};

// osc is a zero-based oscillator index. The first seven cells are the same for every oscillator;
// only cell H differs.
Subpage oscPage (const char* name, int osc)
{
    const bool syncs = osc == 1 || osc == 3; // oscillators 2 and 4 hard-sync instead of FM
    // Cell H shows SYNC for indices 1 and 3 and FM for indices 0 and 2, following the test above.
    return { name,
             { p ("ON", oscParam (osc, oscField::on)), p ("WAVE", oscParam (osc, oscField::wave)),
               p ("OCT", oscParam (osc, oscField::octave)), p ("DET", oscParam (osc, oscField::detune)),
               p ("SHAPE", oscParam (osc, oscField::shape)), p ("LEVEL", oscParam (osc, oscField::level)),
               p ("PAN", oscParam (osc, oscField::pan)),
               syncs ? p ("SYNC", oscParam (osc, oscField::sync)) : p ("FM", oscParam (osc, oscField::fm)) } };
}

// Cells A..C belong to oscillator a and E..G to oscillator b, with D and H left empty, so both
// oscillators use the same column positions.
Subpage fmPage (const char* name, int a, int b)
{
    return { name,
             { p ("FM", oscParam (a, oscField::fm)), p ("SRC", oscParam (a, oscField::fmSrc)),
               p ("RATIO", oscParam (a, oscField::ratio)), none, p ("FM", oscParam (b, oscField::fm)),
               p ("SRC", oscParam (b, oscField::fmSrc)), p ("RATIO", oscParam (b, oscField::ratio)), none } };
}

Subpage zonePage (const char* name, int a, int b)
{
    // A shorthand so the eight zone cells below fit on four lines.
    auto z = [] (int osc, int field) { return oscZoneParam (osc, field); };
    // The only subpage in this table tagged K::zones.
    return { name,
             { p ("LO", z (a, zoneField::keyLo)), p ("FADE IN", z (a, zoneField::fadeIn)),
               p ("HI", z (a, zoneField::keyHi)), p ("FADE OUT", z (a, zoneField::fadeOut)),
               p ("LO", z (b, zoneField::keyLo)), p ("FADE IN", z (b, zoneField::fadeIn)),
               p ("HI", z (b, zoneField::keyHi)), p ("FADE OUT", z (b, zoneField::fadeOut)) },
             K::zones };
}

// k must be 0..5, because the name array has six entries and is indexed without a check.
const char* matrixName (int k)
{
    // The names live in a static array of std::string, so the c_str() pointers stored in
    // Subpage::name stay valid for the rest of the program. A pointer into a temporary string
    // would dangle.
    static const std::array<std::string, 6> names = [] {
        std::array<std::string, 6> n;
        // The numbering is one-based and counts pairs of slots. For example, i = 2 gives "MATRIX
        // 5-6".
        for (int i = 0; i < 6; ++i)
            n[(size_t) i] = "MATRIX " + std::to_string (2 * i + 1) + "-" + std::to_string (2 * i + 2);
        return n;
    }();
    return names[(size_t) k].c_str();
}

Subpage matrixPage (int k)
{
    // Matrix page k shows the modulation slots 2k and 2k+1. For example, k = 1 shows slots 2 and 3
    // and is titled MATRIX 3-4, matching matrixName.
    const int a = 2 * k, b = a + 1;
    return { matrixName (k),
             { p ("SRC", modSrcParam (a)), p ("DST", modDstParam (a)), p ("AMT", modAmtParam (a)), none,
               p ("SRC", modSrcParam (b)), p ("DST", modDstParam (b)), p ("AMT", modAmtParam (b)), none } };
}

std::vector<Page> build()
{
    using namespace pid;
    std::vector<Page> t;

    // SOUND has ten subpages. NOISE fills only cells A..C.
    t.push_back ({ "SOUND",
                   { oscPage ("OSC 1", 0), oscPage ("OSC 2", 1), oscPage ("OSC 3", 2), oscPage ("OSC 4", 3), fmPage ("FM 1 - 2", 0, 1), fmPage ("FM 3 - 4", 2, 3), zonePage ("ZONE 1 - 2", 0, 1), zonePage ("ZONE 3 - 4", 2, 3), { "SUB - H1", { p ("S-ON", subOn), p ("S-OCT", subOct), p ("S-WAVE", subWave), p ("S-LVL", subLevel), p ("S-PAN", subPan), p ("H1-ON", h1On), p ("H1-LVL", h1Level), p ("RESET", oscReset) } }, { "NOISE", { p ("ON", noiseOn), p ("LEVEL", noiseLevel), p ("PAN", noisePan) } } } });

    // Most SAMPLE cells are fields rather than parameters. ZONE VEL shares the keyMap kind with
    // KEY MAP.
    t.push_back ({ "SAMPLE",
                   { { "SOURCE",
                       { p ("ON", sampleOn), p ("LEVEL", sampleLevel), p ("PAN", samplePan),
                         p ("KEY", sampleKeyTrack), p ("START", sampleStart), p ("BW", sampleBandwidth),
                         f ("CLEAN", Field::cleanVoice), f ("SOURCES", Field::sources) } },
                     { "WAVE",
                       { f ("ROOT", Field::waveRoot), f ("LOOP", Field::waveLoop), f ("XFADE", Field::waveCrossfade),
                         f ("ZONE", Field::waveZone), f ("SLICES", Field::sliceCount), f ("BASE", Field::sliceBase),
                         f ("REPLACE ALL", Field::replaceAll), f ("SLICE", Field::slice) },
                       K::wave },
                     { "KEY MAP",
                       { f ("ZONE", Field::mapZone), f ("LO", Field::mapLow), f ("HI", Field::mapHigh),
                         f ("ROOT", Field::mapRoot), f ("GAIN", Field::mapGain), f ("PAN", Field::mapPan),
                         f ("ADD", Field::addZone), f ("REMOVE", Field::removeZone) },
                       K::keyMap },
                     { "ZONE VEL",
                       { f ("ZONE", Field::velZone), f ("VEL LO", Field::velLow), f ("VEL HI", Field::velHigh),
                         f ("TUNE", Field::velTune), none, none, f ("REPLACE", Field::replaceZone), none },
                       K::keyMap } } });

    // Cell H differs between the two filters: BLEND on FILTER A and ROUTE on FILTER B. Only the
    // filter and amp envelope subpage is tagged envelopes; ENV 3 stays plain.
    t.push_back ({ "SHAPE",
                   { { "FILTER A",
                       { p ("MODE", fAMode), p ("CUTOFF", fACutoff), p ("RES", fARes), p ("ENV", fAEnv),
                         p ("KEY", fAKey), p ("LEVEL", fALevel), p ("DRIVE", fADrive), p ("BLEND", blend) } },
                     { "FILTER B",
                       { p ("MODE", fBMode), p ("CUTOFF", fBCutoff), p ("RES", fBRes), p ("ENV", fBEnv),
                         p ("KEY", fBKey), p ("LEVEL", fBLevel), p ("DRIVE", fBDrive), p ("ROUTE", blendMode) } },
                     { "ENV FILTER - AMP",
                       { p ("F-ATK", envFA), p ("F-DEC", envFD), p ("F-SUS", envFS), p ("F-REL", envFR),
                         p ("A-ATK", envAA), p ("A-DEC", envAD), p ("A-SUS", envAS), p ("A-REL", envAR) },
                       K::envelopes },
                     { "ENV 3", { p ("ATK", envMA), p ("DEC", envMD), p ("SUS", envMS), p ("REL", envMR) } } } });

    // MOVE is built as a named variable so the matrix subpages can be appended after its two LFO
    // subpages.
    Page move { "MOVE",
                { { "LFO 1",
                    { p ("WAVE", lfo1Wave), p ("RATE", lfo1Rate), p ("SYNC", lfo1Sync), p ("DIV", lfo1Div),
                      p ("DEPTH", lfo1Depth), p ("DELAY", lfo1Delay), p ("DEST", lfo1Dest), none } },
                  { "LFO 2",
                    { p ("RATE", lfo2Rate), p ("SYNC", lfo2Sync), p ("DIV", lfo2Div), p ("DEPTH", lfo2Depth),
                      p ("DEST", lfo2Dest) } } } };
    // This adds six matrix subpages, giving MOVE eight in total. The bound must stay within
    // matrixName's six names.
    for (int k = 0; k < 6; ++k)
        move.subpages.push_back (matrixPage (k));
    t.push_back (std::move (move));

    // The three step subpages all begin with the same Field::step cell and all use K::step. The
    // step can be chosen from whichever of them is shown.
    t.push_back ({ "PLAY",
                   { { "PERFORM",
                       { p ("VEL-AMP", velAmp), p ("VEL-FLT", velFilter), p ("AT-FLT", atFilter),
                         p ("AT-VIB", atVibrato), p ("BEND", bendRange), p ("MORPH", morphTime) } },
                     { "MIX",
                       { p ("PAN", pan), p ("SPREAD", spread), p ("ANALOG", analogue), p ("CHORUS", chorusMode),
                         p ("VOLUME", volume), p ("ACC", accuracy) } },
                     { "SEQUENCER",
                       { p ("SEQ", seqOn), p ("SWING", seqSwing), p ("GATE", seqGate), p ("KEYS", seqKeyFollow),
                         f ("LENGTH", Field::trackLength), f ("SCALE", Field::trackScale), f ("TRACK", Field::trackOn),
                         f ("CLEAR", Field::clearTrack) },
                       K::sequencer },
                     { "STEP",
                       { f ("STEP", Field::step), f ("NOTE", Field::stepNote), f ("VEL", Field::stepVelocity),
                         f ("LENGTH", Field::stepLength), f ("SLIDE", Field::stepSlide), f ("ACCENT", Field::stepAccent),
                         p ("GLIDE", glideTime), f ("CLEAR", Field::stepClear) },
                       K::step },
                     { "STEP COND",
                       { f ("STEP", Field::step), f ("CHANCE", Field::stepChance), f ("EVERY", Field::stepEvery),
                         f ("OF", Field::stepOf), f ("MICRO", Field::stepMicro) },
                       K::step },
                     { "STEP RETRIG",
                       { f ("STEP", Field::step), f ("RATE", Field::retrigRate), f ("HITS", Field::retrigHits),
                         f ("DECAY", Field::retrigDecay) },
                       K::step } } });

    // FX MIX repeats spaceLevel, delayMix, spaceEarly, spaceOn and delayMode from SPACE 1 and
    // DELAY 1. Each of these parameters can therefore be reached from two cells, and the two cells
    // change the same value.
    t.push_back ({ "FX",
                   { { "EQ",
                       { p ("ON", eqOn), p ("HPF", eqHpf), p ("LO-GAIN", eqLowGain), p ("LO-FREQ", eqLowFreq),
                         p ("MID-GAIN", eqMidGain), p ("MID-FREQ", eqMidFreq), p ("MID-Q", eqMidQ),
                         p ("DRIVE", eqDrive) } },
                     { "EQ HIGH", { p ("HI-GAIN", eqHighGain), p ("HI-FREQ", eqHighFreq) } },
                     { "SPACE 1",
                       { p ("ON", spaceOn), p ("ROOM", spacePreset), p ("DECAY", spaceDecay),
                         p ("PRE", spacePreDelay), p ("SIZE", spaceSize), p ("CHAR", spaceCharacter),
                         p ("LEVEL", spaceLevel), p ("EARLY", spaceEarly) } },
                     { "SPACE 2",
                       { p ("MOD", spaceModDepth), p ("MOD-RT", spaceModRate), p ("DETUNE", spaceDetune),
                         p ("LINK", spaceLink), p ("LO-CUT", spaceLowCut), p ("RT-LO", spaceRtLow),
                         p ("RT-HI", spaceRtHigh), p ("VNTG", spaceVintage) } },
                     { "DELAY 1",
                       { p ("MODE", delayMode), p ("SYNC", delaySync), p ("DIV1", delayDiv1), p ("DIV2", delayDiv2),
                         p ("FB1", delayFeedback1), p ("FB2", delayFeedback2), p ("PP", delayPingPong),
                         p ("MIX", delayMix) } },
                     { "DELAY 2", { p ("TONE", delayTone), p ("TIME1", delayTime1), p ("TIME2", delayTime2) } },
                     { "FX MIX",
                       { p ("WET", fxWet), p ("ROUTE", fxRouting), p ("SPACE", spaceLevel), p ("DLY MIX", delayMix),
                         p ("EARLY", spaceEarly), p ("SPACE ON", spaceOn), p ("DLY", delayMode) } } } });
    return t;
}
} // namespace

const std::vector<Page>& pages()
{
    // The table is built on the first call. C++ runs this initialization only once, even when
    // several threads call pages() at the same time, and every call returns a reference to the
    // same vector.
    static const std::vector<Page> table = build();
    return table;
}
} // namespace tavi::panel
