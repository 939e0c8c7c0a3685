/*
 * Reduces audio to per-block minimum and maximum values, then to per-pixel columns, and draws them
 * as a waveform with the zone's play region, loop region and slice lines. When no matching audio
 * is held it draws a message instead. setAudio and dropAudio rebuild the block summary and
 * setSnapshot stores the zone to show; both set dirty. paint calls layout whenever dirty is set or
 * the area moved. layout rebuilds columns only when the width changed, and turns everything into
 * rectangle lists and glyph lines that paint fills.
 */
#include "editor/panel/WaveformPainter.h"

#include <algorithm>

#include "ui/Palette.h"
#include "ui/Type.h"

namespace tavi::panel
{
namespace
{
// The summary stays near this many blocks: fine enough that a short file keeps every
// frame, small enough that deriving a width's columns from it costs nothing.
constexpr int64_t kSummaryBlocks = 65536;
// Block size doubles from 1 up to this cap; beyond it, long files produce more than kSummaryBlocks
// blocks.
constexpr int kMaxBlockSize = 256;

juce::Font messageFont()
{
    return type::mono (9.5f, 0.1f);
}
} // namespace

juce::File WaveformPainter::defaultSamplesFolder()
{
    // A fixed chain of subfolders under the user's application data directory; messageLines tests
    // paths against the folder carried in the snapshot.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("KOLT Audio Engineering")
        .getChildFile ("TAVI 4000")
        .getChildFile ("Samples");
}

WaveformPainter::Snapshot WaveformPainter::makeSnapshot (const SampleData& data, int zoneIndex, const juce::String& hint, const juce::File& samplesFolder)
{
    Snapshot s;
    s.zoneCount = (int) data.zones.size();
    s.hint = hint;
    s.samplesFolder = samplesFolder;
    // With no zones only the count, hint and folder are set, and the message asks for a file.
    if (s.zoneCount == 0)
        return s;
    // The zone index is clamped, so -1 shows zone 0 and too large an index shows the last zone.
    const auto& z = data.zones[(size_t) juce::jlimit (0, s.zoneCount - 1, zoneIndex)];
    s.path = juce::String (z.path);
    s.start = z.start;
    s.end = z.end;
    s.loopMode = z.loopMode;
    s.loopStart = z.loopStart;
    s.loopEnd = z.loopEnd;
    // Slice markers are copied only when their source is this zone's path, and never for an empty
    // path.
    if (! z.path.empty() && data.sliceSourcePath == z.path)
        s.slices = data.sliceMarkers;
    return s;
}

bool WaveformPainter::setSnapshot (const Snapshot& s)
{
    // Returns whether anything changed, so the caller can skip a repaint.
    if (s == snap)
        return false;
    snap = s;
    dirty = true;
    return true;
}

bool WaveformPainter::setAudio (SampleRef sample, const juce::String& path)
{
    // The same path with the same non-null source means the summary is current and no rescan is
    // needed; a null source always goes on, which clears the summary.
    if (path == heldPath && sample.get() == heldSource && heldSource != nullptr)
        return false;
    heldPath = path;
    heldSource = sample.get();
    // A sample that is not ready, or has no frames, clears the summary.
    if (sample != nullptr && sample->ready && sample->numFrames() > 0)
    {
        const int numChannels = juce::jmin ((int) sample->channels.size(), 2);
        // Mono passes channel 0 twice, but with numChannels 1 only the first pointer is read.
        const float* channels[2] = { sample->channels[0].data(), sample->channels[(size_t) (numChannels - 1)].data() };
        summarise (channels, numChannels, sample->numFrames());
    }
    else
    {
        summarise (nullptr, 0, 0);
    }
    return true;
}

bool WaveformPainter::setAudio (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::String& path)
{
    juce::ignoreUnused (sampleRate); // the drawing spans the file; its rate does not change it
    heldPath = path;
    heldSource = nullptr;
    // This overload always rescans and reports a change; zero channels give zero frames.
    summarise (audio.getArrayOfReadPointers(), juce::jmin (audio.getNumChannels(), 2), audio.getNumChannels() > 0 ? audio.getNumSamples() : 0);
    return true;
}

bool WaveformPainter::dropAudio()
{
    // With nothing held and nothing summarised there is no change to report.
    if (heldPath.isEmpty() && frames == 0)
        return false;
    heldPath = {};
    heldSource = nullptr;
    summarise (nullptr, 0, 0);
    return true;
}

void WaveformPainter::summarise (const float* const* channels, int numChannels, int64_t numFrames)
{
    // Zero channels count as no audio, and a negative frame count becomes 0.
    frames = numChannels > 0 ? juce::jmax<int64_t> (numFrames, 0) : 0;
    blockSize = 1;
    // For example, 1,000,000 frames at size 8 still leave 125,000 blocks, above 65,536, so the
    // size becomes 16 with 62,500 blocks. 28,800,000 frames stop at the cap of 256, with 112,500
    // blocks.
    while (blockSize < kMaxBlockSize && frames / blockSize > kSummaryBlocks)
        blockSize *= 2;
    // Ceiling division, so a final partial block gets its own entry.
    const auto blocks = (size_t) ((frames + blockSize - 1) / blockSize);
    blockMin.assign (blocks, 0.0f);
    blockMax.assign (blocks, 0.0f);
    // -1 matches no width, which forces buildColumns on the next layout.
    columnsWidth = -1;
    dirty = true;
    if (frames == 0)
    {
        // Releases the memory held for earlier audio.
        blockMin.shrink_to_fit();
        blockMax.shrink_to_fit();
        return;
    }

    ++scans;
    for (size_t b = 0; b < blocks; ++b)
    {
        const int64_t from = (int64_t) b * blockSize;
        const int64_t to = juce::jmin (from + blockSize, frames);
        // Eight running extremes instead of one: independent chains the processor keeps
        // in flight, so a ten-minute file is read in a fraction of the time.
        constexpr int lanes = 8;
        float lo[lanes], hi[lanes];
        // Seeded with channel 0's first frame of the block, which exists because from < frames.
        std::fill (lo, lo + lanes, channels[0][from]);
        std::fill (hi, hi + lanes, channels[0][from]);
        // All channels fold into the same extremes, so a stereo block shows the range over both.
        for (int c = 0; c < numChannels; ++c)
        {
            const float* x = channels[c];
            int64_t i = from;
            // Full groups of eight frames feed every lane; the remaining one to seven frames go to
            // lane 0.
            for (; i + lanes <= to; i += lanes)
                for (int j = 0; j < lanes; ++j)
                {
                    lo[j] = std::min (lo[j], x[i + j]);
                    hi[j] = std::max (hi[j], x[i + j]);
                }
            for (; i < to; ++i)
            {
                lo[0] = std::min (lo[0], x[i]);
                hi[0] = std::max (hi[0], x[i]);
            }
        }
        // The lanes merge into the block's single minimum and maximum.
        blockMin[b] = *std::min_element (lo, lo + lanes);
        blockMax[b] = *std::max_element (hi, hi + lanes);
    }
}

void WaveformPainter::buildColumns (int width)
{
    ++builds;
    columnsWidth = width;
    colMin.assign ((size_t) width, 0.0f);
    colMax.assign ((size_t) width, 0.0f);
    const auto blocks = (int64_t) blockMin.size();
    for (int c = 0; c < width; ++c)
    {
        // The frames [f0, f1) fall in this column; a column narrower than a block (or
        // than a frame) shows the block it starts in.
        const int64_t f0 = (int64_t) c * frames / width;
        const int64_t f1 = (int64_t) (c + 1) * frames / width;
        // b0 is clamped to the last block, and b1 is at least b0 + 1, so each column reads one
        // block or more. For example, 100 frames over 300 columns: column 3 covers [1, 1), so b0 =
        // 1, b1 = 2, and it shows block 1.
        const int64_t b0 = juce::jmin (f0 / blockSize, blocks - 1);
        const int64_t b1 = juce::jlimit (b0 + 1, blocks, (f1 + blockSize - 1) / blockSize);
        float lo = blockMin[(size_t) b0], hi = blockMax[(size_t) b0];
        for (int64_t b = b0 + 1; b < b1; ++b)
        {
            lo = juce::jmin (lo, blockMin[(size_t) b]);
            hi = juce::jmax (hi, blockMax[(size_t) b]);
        }
        colMin[(size_t) c] = lo;
        colMax[(size_t) c] = hi;
    }
}

bool WaveformPainter::showsWaveform() const noexcept
{
    // The held audio must belong to the zone being shown; audio loaded under another path shows
    // the message instead.
    return snap.zoneCount > 0 && frames > 0 && heldPath == snap.path;
}

float WaveformPainter::frameX (int64_t frame) const noexcept
{
    // A linear map from frame to x, where frame == frames lands on the right edge; it is called
    // only when showsWaveform holds, so frames is above 0.
    return (float) laidOut.getX() + (float) ((double) frame * laidOut.getWidth() / (double) frames);
}

juce::StringArray WaveformPainter::messageLines() const
{
    // A hint overrides every other message.
    if (snap.hint.isNotEmpty())
        return { snap.hint.toUpperCase() };
    if (snap.zoneCount <= 0)
        return { "DROP AN AUDIO FILE ON THE PANEL, OR PRESS REPLACE ALL" };

    // A relative path cannot be resolved, so its text becomes the name and the folder is left
    // blank.
    const bool absolute = juce::File::isAbsolutePath (snap.path);
    const auto file = absolute ? juce::File (snap.path) : juce::File();
    const auto name = absolute ? file.getFileName() : snap.path;
    const auto folder = file.getParentDirectory();

    juce::String where;
    // Inside the samples folder the location is given by the folder's phrase, plus the subfolder
    // path relative to it when the file is not directly inside.
    if (absolute && file.isAChildOf (snap.samplesFolder))
    {
        where = "THE PLUG-IN'S SAMPLES FOLDER";
        if (folder != snap.samplesFolder)
            where << ":  " << folder.getRelativePathFrom (snap.samplesFolder);
    }
    else
    {
        where = "THE FOLDER  " + (absolute ? folder.getFileName() : juce::String());
    }

    // Picks the singular or plural wording from the zone count.
    const auto waiting = juce::String (snap.zoneCount) + (snap.zoneCount == 1 ? " ZONE IS" : " ZONES ARE") + " WAITING FOR IT IN " + where;
    return { ("SAMPLE NOT FOUND:  " + name).toUpperCase(), waiting.toUpperCase() };
}

void WaveformPainter::layout (juce::Rectangle<int> area)
{
    laidOut = area;
    dirty = false;
    wave.clear();
    sliceLines.clear();
    playRegion = loopRegion = {};
    for (auto& t : textLines)
        t.clear();

    const auto a = area.toFloat();
    if (! showsWaveform())
    {
        const auto lines = messageLines();
        const auto font = messageFont();
        const float lineH = 14.0f;
        // The lines are centred as a block: two 14-pixel lines start 14 pixels above the centre,
        // and one line starts 7 above.
        const float top = a.getCentreY() - lineH * (float) lines.size() * 0.5f;
        for (int i = 0; i < juce::jmin (lines.size(), 2); ++i)
            textLines[i].addFittedText (font, lines[i], a.getX() + 8.0f, top + lineH * (float) i, a.getWidth() - 16.0f, lineH, juce::Justification::centred, 1, 1.0f);
        return;
    }

    // Columns are rebuilt only when the width differs from the last build or new audio reset
    // columnsWidth.
    if (columnsWidth != area.getWidth())
        buildColumns (area.getWidth());

    // An end below 0 or past the audio means the whole file; start is clamped into 0..end.
    const int64_t e = (snap.end < 0 || snap.end > frames) ? frames : snap.end;
    const int64_t s = juce::jlimit<int64_t> (0, e, snap.start);
    playRegion = { frameX (s), a.getY(), frameX (e) - frameX (s), a.getHeight() };
    // A loop is drawn only when it is on and non-empty; its ends are clamped to the audio but not
    // to the play region.
    if (snap.loopMode != LoopMode::off && snap.loopStart < snap.loopEnd)
    {
        const auto ls = juce::jlimit<int64_t> (0, frames, snap.loopStart);
        const auto le = juce::jlimit<int64_t> (0, frames, snap.loopEnd);
        loopRegion = { frameX (ls), a.getY(), frameX (le) - frameX (ls), a.getHeight() };
    }

    const float centre = a.getCentreY();
    // Keeps a 1-pixel margin above and below full scale.
    const float half = juce::jmax (a.getHeight() * 0.5f - 1.0f, 0.0f);
    for (int c = 0; c < columnsWidth; ++c)
    {
        // Whole pixels keep the columns crisp; silence still draws one pixel at the centre.
        const float top = std::floor (centre - juce::jlimit (-1.0f, 1.0f, colMax[(size_t) c]) * half);
        // For example, a 41-pixel area has centre 20.5 and half 19.5; a max of 0.5 and a min of
        // -0.5 give top 10 and bottom 31. Silence gives top 20 and bottom 21, one pixel.
        const float bottom = juce::jmax (std::ceil (centre - juce::jlimit (-1.0f, 1.0f, colMin[(size_t) c]) * half), top + 1.0f);
        wave.addWithoutMerging ({ area.getX() + c, (int) top, 1, (int) (bottom - top) });
    }

    for (auto frame : snap.slices)
        if (frame >= 0 && frame <= frames)
            sliceLines.addWithoutMerging ({ (int) std::floor (frameX (frame)), area.getY(), 1, area.getHeight() });
}

void WaveformPainter::paint (juce::Graphics& g, juce::Rectangle<int> area)
{
    // Layout results are cached, so an unchanged paint only fills stored rectangles and glyphs.
    if (dirty || area != laidOut)
        layout (area);

    if (! showsWaveform())
    {
        // Only the not-found message has a second line, so a non-empty second line means the file
        // is missing and the first line turns to the accent colour.
        const bool missing = textLines[1].getNumGlyphs() > 0;
        g.setColour (missing ? pc::accent : pc::screenDim);
        textLines[0].draw (g);
        g.setColour (pc::screenDim);
        textLines[1].draw (g);
        return;
    }

    // The regions are filled first, so the waveform and slice lines draw over them.
    g.setColour (pc::accent.withAlpha (0.16f));
    g.fillRect (playRegion);
    if (! loopRegion.isEmpty())
    {
        g.setColour (pc::green.withAlpha (0.18f));
        g.fillRect (loopRegion);
    }
    g.setColour (pc::screenFg.withAlpha (0.9f));
    g.fillRectList (wave);
    if (! sliceLines.isEmpty())
    {
        g.setColour (pc::accent.withAlpha (0.75f));
        g.fillRectList (sliceLines);
    }
}
} // namespace tavi::panel
