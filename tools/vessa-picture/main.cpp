// vessa-picture: draws the panel's background picture, a sheet of brushed metal with
// faint height contours and an engraved grid, and writes it as a PNG.
//
//   vessa-picture OUT.png [WIDTH HEIGHT]     (1440 x 806 by default)
//   vessa-picture --icon IN.png OUT.png SIZE  the desktop icon: IN's centre square, SIZE x SIZE
//
// The picture is the same bit for bit on every run and machine: every random number
// comes from a hash of integer coordinates, never from a clock or a shared generator.
// The panel draws it at 16 % opacity, so it is kept mid-grey and low in contrast;
// the brushing runs along the rows, which keeps the PNG small.

#include <cmath>
#include <cstdint>
#include <iostream>
#include <utility>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace
{
std::uint32_t hash (std::uint32_t a, std::uint32_t b, std::uint32_t seed)
{
    std::uint32_t h = seed * 0x9E3779B9u ^ a * 0x85EBCA6Bu ^ b * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// -1 .. 1
float lattice (int x, int y, std::uint32_t seed)
{
    return (float) (hash ((std::uint32_t) x, (std::uint32_t) y, seed) & 0xFFFFFFu) / (float) 0x7FFFFF - 1.0f;
}

float smooth (float t) { return t * t * (3.0f - 2.0f * t); }

float valueNoise (float x, float y, std::uint32_t seed)
{
    const int x0 = (int) std::floor (x), y0 = (int) std::floor (y);
    const float tx = smooth (x - (float) x0), ty = smooth (y - (float) y0);
    const float a = lattice (x0, y0, seed), b = lattice (x0 + 1, y0, seed);
    const float c = lattice (x0, y0 + 1, seed), d = lattice (x0 + 1, y0 + 1, seed);
    return juce::jmap (ty, juce::jmap (tx, a, b), juce::jmap (tx, c, d));
}

float fbm (float x, float y, std::uint32_t seed, int octaves)
{
    float sum = 0.0f, amplitude = 0.5f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o)
    {
        sum += amplitude * valueNoise (x, y, seed + (std::uint32_t) o);
        norm += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    return sum / norm;
}

// The metal itself, 0..1 grey: a slow sheen, rows brushed in long streaks, and
// contour lines of a gentle height field scratched into it.
float metal (int x, int y, int width, int height)
{
    const float fx = (float) x, fy = (float) y;

    float v = 0.30f + 0.05f * fbm (fx / 520.0f, fy / 520.0f, 11u, 3);

    // Each row is one stroke of the brush: its own brightness, varying slowly along x.
    // Neighbouring rows share a little, as real brushing smears.
    const auto rowBias = [] (int row) { return lattice (row, 0, 23u); };
    v += 0.022f * (0.6f * rowBias (y) + 0.25f * rowBias (y - 1) + 0.15f * rowBias (y + 1));
    v += 0.030f * valueNoise (fx / 160.0f, (float) y * 7.31f, 37u);

    // Contours: where the height field crosses one of its levels, a darker line whose
    // width stays near one pixel whatever the slope.
    const float scale = 1.0f / 340.0f;
    const auto field = [&] (float px, float py) { return 9.0f * fbm (px * scale, py * scale, 71u, 4); };
    const float h = field (fx, fy);
    const float gx = field (fx + 1.0f, fy) - h, gy = field (fx, fy + 1.0f) - h;
    const float slope = std::max (std::sqrt (gx * gx + gy * gy), 1.0e-4f);
    const float distance = std::abs (h - std::round (h)) / slope; // in pixels
    if (distance < 1.2f)
        v -= 0.045f * (1.0f - distance / 1.2f);

    // A soft falloff to the edges, so nothing bright sits under the frame.
    const float u = fx / (float) width - 0.5f, w = fy / (float) height - 0.5f;
    v *= 1.0f - 0.35f * (u * u + w * w);
    return juce::jlimit (0.0f, 1.0f, v);
}

void drawEngraving (juce::Graphics& g, int width, int height)
{
    // A 40 px grid cut into the sheet: the shadow side of the cut, then its lit edge.
    constexpr int pitch = 40;
    const auto cut = [&] (juce::Rectangle<int> line, juce::Point<int> edge) {
        g.setColour (juce::Colours::black.withAlpha (0.22f));
        g.fillRect (line);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (line + edge);
    };
    for (int x = pitch; x < width; x += pitch)
        cut ({ x, 0, 1, height }, { 1, 0 });
    for (int y = pitch; y < height; y += pitch)
        cut ({ 0, y, width, 1 }, { 0, 1 });

    // Every fourth crossing carries a small registration cross.
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    for (int x = pitch * 4; x < width; x += pitch * 4)
        for (int y = pitch * 4; y < height; y += pitch * 4)
        {
            g.fillRect (x - 5, y - 1, 11, 3);
            g.fillRect (x - 1, y - 5, 3, 11);
        }
}

juce::Image makePicture (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto grey = (juce::uint8) juce::roundToInt (255.0f * metal (x, y, width, height));
                // A trace of blue, as steel under cold light.
                pixels.setPixelColour (x, y, juce::Colour (grey, grey, (juce::uint8) std::min (255, grey + 6)));
            }
    }
    juce::Graphics g (image);
    drawEngraving (g, width, height);
    return image;
}

// Each output pixel is the mean of the source area it covers, so the 1 px engraving
// shrinks to a faint line instead of flickering in and out as plain sampling would.
juce::Image areaScaled (const juce::Image& source, juce::Rectangle<int> area, int size)
{
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const double step = (double) area.getWidth() / size;
    const auto weights = [step] (int i, int start, int limit) {
        // (source index, coverage) pairs of output cell i along one axis
        std::vector<std::pair<int, double>> cover;
        const double from = i * step, to = from + step;
        for (int s = (int) std::floor (from); s < juce::jmin ((int) std::ceil (to), limit); ++s)
            cover.emplace_back (start + s, juce::jmin (to, s + 1.0) - juce::jmax (from, (double) s));
        return cover;
    };

    juce::Image result (juce::Image::RGB, size, size, false, juce::SoftwareImageType());
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < size; ++y)
    {
        const auto rows = weights (y, area.getY(), area.getHeight());
        for (int x = 0; x < size; ++x)
        {
            const auto columns = weights (x, area.getX(), area.getWidth());
            double r = 0, g = 0, b = 0, total = 0;
            for (const auto& [sy, wy] : rows)
                for (const auto& [sx, wx] : columns)
                {
                    const auto c = in.getPixelColour (sx, sy);
                    r += wx * wy * c.getRed();
                    g += wx * wy * c.getGreen();
                    b += wx * wy * c.getBlue();
                    total += wx * wy;
                }
            out.setPixelColour (x, y, juce::Colour ((juce::uint8) juce::roundToInt (r / total), (juce::uint8) juce::roundToInt (g / total), (juce::uint8) juce::roundToInt (b / total)));
        }
    }
    return result;
}

// The desktop icon: the picture's centre square, scaled down onto a rounded tile.
juce::Image makeIcon (const juce::Image& picture, int size)
{
    const int side = juce::jmin (picture.getWidth(), picture.getHeight());
    const auto square = juce::Rectangle<int> (side, side).withCentre (picture.getBounds().getCentre());
    const auto metal = areaScaled (picture, square, size);

    juce::Image icon (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (icon);
    g.setFillType (juce::FillType (metal, {}));
    g.fillRoundedRectangle (icon.getBounds().toFloat(), (float) size * 0.125f);
    return icon;
}

int writePng (const juce::Image& image, const char* path)
{
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "vessa-picture: could not write " << out.getFullPathName() << "\n";
        return 1;
    }
    stream.flush();
    std::cout << out.getFullPathName() << ": " << image.getWidth() << " x " << image.getHeight() << ", " << stream.getPosition() << " bytes\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc == 5 && juce::String (argv[1]) == "--icon")
    {
        const auto picture = juce::ImageFileFormat::loadFrom (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        const int size = std::atoi (argv[4]);
        if (! picture.isValid() || size < 16 || size > juce::jmin (picture.getWidth(), picture.getHeight()))
        {
            std::cerr << "vessa-picture: no picture in " << argv[2] << ", or an icon size outside 16 .. its shorter side\n";
            return 2;
        }
        return writePng (makeIcon (picture, size), argv[3]);
    }

    if (argc != 2 && argc != 4)
    {
        std::cerr << "usage: vessa-picture OUT.png [WIDTH HEIGHT]\n       vessa-picture --icon IN.png OUT.png SIZE\n";
        return 2;
    }
    const int width = argc == 4 ? std::atoi (argv[2]) : 1440;
    const int height = argc == 4 ? std::atoi (argv[3]) : 806;
    if (width < 1 || height < 1 || width > 8192 || height > 8192)
    {
        std::cerr << "vessa-picture: the size must be 1..8192 by 1..8192\n";
        return 2;
    }

    return writePng (makePicture (width, height), argv[1]);
}
