#include "DrawingHelpers.h"

#include "Fonts.h"
#include "Palette.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
    /** A straight run of a rough outline: its start, unit direction and length. */
    struct StraightRun
    {
        juce::Point<float> start;
        float dx = 0.0f;
        float dy = 0.0f;
        float length = 0.0f;

        /** The point t along the run, moved by offset along its normal (-dy, dx). */
        juce::Point<float> pointAt (float t, float offset) const
        {
            // For a run to the right, direction (1, 0), the normal is (0, 1), which points down on
            // screen. On a rectangle walked clockwise a positive offset therefore moves a point
            // inward.
            return { start.x + t * dx + offset * -dy, start.y + t * dy + offset * dx };
        }
    };

    /** None when the ends coincide or are not finite: the direction would be 0/0. */
    std::optional<StraightRun> straightRun (juce::Point<float> from, juce::Point<float> to)
    {
        const float dx = to.x - from.x;
        const float dy = to.y - from.y;
        const float length = std::hypot (dx, dy);

        // The negated form also refuses a NaN length, because a comparison with NaN is false.
        if (! (length > 0.0f && std::isfinite (length)))
            return std::nullopt;

        return StraightRun { from, dx / length, dy / length, length };
    }

    /** Steps along a run of that length: one per segment, at least 2, and capped so that a tiny segment cannot
        build a path of millions of points. */
    int stepCount (float length, float segment)
    {
        constexpr int maxSteps = 4096;
        // A length of 100 with a segment of 14 gives 7.14, hence 7 steps about 14.3 apart. A zero,
        // negative or NaN segment gives 0 and ends at the minimum of 2.
        const float steps = segment > 0.0f ? length / segment : 0.0f;

        if (steps < 2.0f)
            return 2;

        // The limit is tested on the float, before the cast, because casting an infinite or
        // oversized float to int is undefined.
        return steps < (float) maxSteps ? (int) steps : maxSteps;
    }

    float finiteOrZero (float value)
    {
        return std::isfinite (value) ? value : 0.0f;
    }

    juce::PathStrokeType sharpStroke (float thickness)
    {
        return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
    }
}  // namespace

float hashValue (int seed, int index)
{
    // Unsigned arithmetic wraps by definition, so negative seeds and indices are valid and large
    // products do not overflow as signed ones would.
    auto h = (juce::uint32) seed * 374761393u + (juce::uint32) index * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Sixteen bits remain, 0 to 65535. The next line maps 0 to -1 and 65535 to 65535 / 32767.5 - 1
    // = 1, so both ends of the range can occur.
    const auto v = (h ^ (h >> 16)) & 0xffffu;
    return (float) v / 32767.5f - 1.0f;
}

float valueNoise (int seed, float position)
{
    if (! std::isfinite (position))
        return 0.0f;

    // Beyond 2^24 every float is an integer already; the limit keeps k + 1 inside an int.
    const float u = juce::jlimit (-1.0e9f, 1.0e9f, position);
    // Floor, not truncation, keeps f in [0, 1) for negative positions too: -0.25 gives k = -1 and
    // f = 0.75.
    const int k = (int) std::floor (u);
    const float f = u - (float) k;
    const float a = hashValue (seed, k);
    const float b = hashValue (seed, k + 1);
    // The weight f * f * (3 - 2f) is flat at both ends, so neighbouring intervals join without a
    // kink. At f = 0.25 it is 0.156, at f = 0.5 exactly one half.
    return a + (b - a) * f * f * (3.0f - 2.0f * f);
}

juce::Path roughLinePath (juce::Point<float> from, juce::Point<float> to, int seed, float amplitude, float segment)
{
    juce::Path path;
    const auto run = straightRun (from, to);

    if (! run.has_value())
        return path;

    const int n = stepCount (run->length, segment);
    const float displacement = finiteOrZero (amplitude);

    for (int i = 0; i <= n; ++i)
    {
        const float t = (float) i / (float) n * run->length;
        // The noise is read per step, not per unit of length, so a longer segment also stretches
        // the wobble. Step 0 is displaced like the others, so the path starts near the given point
        // and not necessarily on it.
        const float offset = valueNoise (seed, 0.8f * (float) i) * displacement;
        const auto point = run->pointAt (t, offset);

        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    return path;
}

juce::Path roughRectPath (const juce::Rectangle<float>& area, int seed, float amplitude, float segment)
{
    juce::Path path;

    if (! (area.getWidth() > 0.0f && area.getHeight() > 0.0f))
        return path;

    const float x = area.getX();
    const float y = area.getY();
    const float w = area.getWidth();
    const float h = area.getHeight();
    const juce::Point<float> corners[] = { { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } };

    std::optional<StraightRun> edges[4];

    for (int e = 0; e < 4; ++e)
    {
        edges[e] = straightRun (corners[e], corners[(e + 1) % 4]);

        if (! edges[e].has_value())
            return path;
    }

    const float displacement = finiteOrZero (amplitude);
    int g = 0;  // counts every point of every edge, so the noise runs on round the corners

    for (const auto& edge : edges)
    {
        const int n = stepCount (edge->length, segment);

        // The edge's end corner is the next edge's first point.
        for (int k = 0; k < n; ++k, ++g)
        {
            const float t = (float) k / (float) n * edge->length;
            const float offset = k == 0 ? 0.0f : valueNoise (seed, 0.9f * (float) g) * displacement;
            const auto point = edge->pointAt (t, offset);

            if (g == 0)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
        }
    }

    path.closeSubPath();
    return path;
}

juce::Path wobblePath (const juce::Path& path, int seed, float amountX, float amountY)
{
    const float s = (float) seed;
    const float ax = finiteOrZero (amountX);
    const float ay = finiteOrZero (amountY);

    // Both offsets come from the unmoved point.
    const auto bent = [s, ax, ay] (float px, float py) -> juce::Point<float>
    {
        return { px + std::sin (0.012f * px + 0.075f * py + s) * ax,
                 py + std::sin (0.04f * px + 0.02f * py + 0.7f * s) * ay };
    };

    juce::Path result;
    result.setUsingNonZeroWinding (path.isUsingNonZeroWinding());

    for (juce::Path::Iterator element (path); element.next();)
    {
        switch (element.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: result.startNewSubPath (bent (element.x1, element.y1)); break;
            case juce::Path::Iterator::lineTo: result.lineTo (bent (element.x1, element.y1)); break;
            case juce::Path::Iterator::quadraticTo:
                result.quadraticTo (bent (element.x1, element.y1), bent (element.x2, element.y2));
                break;
            case juce::Path::Iterator::cubicTo:
                result.cubicTo (bent (element.x1, element.y1), bent (element.x2, element.y2),
                                bent (element.x3, element.y3));
                break;
            case juce::Path::Iterator::closePath: result.closeSubPath(); break;
        }
    }

    return result;
}

juce::Image makeRingTexture (int size, int count, int seed)
{
    if (size <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, size, size, true);

    if (count <= 0)
        return image;

    const float c = (float) size / 2.0f;
    const float strokeWidth = c / (float) count * 0.3f;
    const float jitter = 0.9f * strokeWidth;
    const juce::Colour ringColours[] = { Palette::pink, Palette::purpleDark, Palette::goldDark };

    {
        juce::Graphics g (image);

        for (int i = 0; i < count; ++i)
        {
            const float radius = (float) (i + 1) * c / (float) count;
            const float alpha = juce::jlimit (0.0f, 1.0f, (1.0f - radius / c) / 0.45f);
            juce::Path ring;

            // 97 points: the last one repeats the first.
            for (int j = 0; j <= 96; ++j)
            {
                const int m = j % 96;
                const float angle = (float) m * juce::MathConstants<float>::twoPi / 96.0f;
                const float r = radius + valueNoise (seed + i, 0.35f * (float) m) * jitter;
                const juce::Point<float> point (c + std::cos (angle) * r, c + std::sin (angle) * r);

                if (j == 0)
                    ring.startNewSubPath (point);
                else
                    ring.lineTo (point);
            }

            ring.closeSubPath();
            g.setColour (ringColours[i % 3].withAlpha (alpha));
            g.strokePath (ring, sharpStroke (strokeWidth));
        }
    }

    juce::ImageConvolutionKernel blur (7);
    blur.createGaussianBlur (2.5f);
    blur.applyToImage (image, image, image.getBounds());
    return image;
}

juce::Image makeGrainTexture (int width, int height, int seed, juce::Colour colour, int dots)
{
    if (width <= 0 || height <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    const float cx = (float) width / 2.0f;
    const float cy = (float) height / 2.0f;

    // The mean of three hash values gathers towards 0, so the dots crowd the centre.
    const auto gathered = [] (int hashSeed, int d) {
        return (hashValue (hashSeed, 3 * d) + hashValue (hashSeed, 3 * d + 1) + hashValue (hashSeed, 3 * d + 2)) / 3.0f;
    };

    {
        juce::Graphics g (image);

        for (int d = 0; d < dots; ++d)
        {
            const float nx = gathered (seed, d);
            const float ny = gathered (seed + 1, d);
            const float x = cx + 1.3f * nx * cx;
            const float y = cy + 1.3f * ny * cy;
            const float diameter = 0.8f + 2.2f * (0.5f + 0.5f * hashValue (seed + 2, d));
            const float alpha = juce::jlimit (0.0f, 1.0f, 0.9f - 1.1f * std::sqrt (nx * nx + ny * ny));

            g.setColour (colour.withAlpha (alpha));
            g.fillEllipse (x, y, diameter, diameter);
        }
    }

    return image;
}

void drawPanel (juce::Graphics& g, const juce::Rectangle<float>& area, int seed, float offset, float alpha)
{
    g.setColour (Palette::pink.withAlpha (alpha));
    // The shadow goes first: the opaque fill then covers what lies inside the panel and leaves the
    // part that sticks out. Its own seed keeps it from being an exact copy of the cream outline,
    // and a larger offset roughens it more, with an amplitude of 2.1 at an offset of 7.
    g.strokePath (roughRectPath (area.translated (offset, offset), seed + 1, 1.4f + 0.1f * offset, 14.0f),
                  sharpStroke (2.0f));

    g.setColour (Palette::panel);
    g.fillRect (area);

    g.setColour (Palette::cream.withAlpha (0.28f));
    g.strokePath (roughRectPath (area, seed, 1.2f, 14.0f), sharpStroke (1.0f));
}

void drawSection (juce::Graphics& g, juce::Rectangle<int> area, int seed, const juce::String& title,
                  const juce::String& subtitle)
{
    drawPanel (g, area.toFloat(), seed, 7.0f, 0.8f);

    const juce::Rectangle<int> strip (area.getX() + 12, area.getY(), std::max (area.getWidth() - 24, 0),
                                      std::min (std::max (area.getHeight(), 0), 22));

    g.setColour (Palette::gold);
    g.setFont (spaceMonoBoldFont (11.0f).withExtraKerningFactor (0.22f));
    g.drawText (title, strip, juce::Justification::centredLeft, true);

    g.setColour (Palette::muted);
    g.setFont (barlowItalicFont (13.0f));
    g.drawText (subtitle, strip, juce::Justification::centredRight, true);
}

void drawFigure (juce::Graphics& g, float x, float top, float size, juce::Colour colour)
{
    // The drip's seed truncates 13 size and 7 x to ints, which these bounds keep apart from overflow (and NaN).
    constexpr float seedLimit = 1.0e9f;

    if (! (std::abs (13.0f * size) < seedLimit && std::abs (7.0f * x) < seedLimit && std::isfinite (top)))
        return;

    const int s = (int) (13.0f * size) + (int) (7.0f * x);
    const auto r = [s] (int k) { return hashValue (s, k); };

    const float e = 4.4f + r (1);
    const float neck = 0.55f * e;
    const float lipHalf = std::max (0.08f * size, 0.0f) + 2.2f * e;
    const float lipDepth = 0.07f * size + 4.5f;
    const float cx = x + 2.5f;
    const float dropX = cx + 0.07f * size * r (2);
    const float dropRadius = 0.035f * size + 1.05f * e;
    const float bottom = top + size;

    // A wide lip along y = top, narrowing into a stem that ends above the drop.
    juce::Path body;
    body.startNewSubPath (cx - lipHalf, top);
    body.cubicTo (cx - lipHalf, top + 0.85f * lipDepth, cx - 1.8f * e, top + lipDepth, cx - 0.5f * e,
                  top + lipDepth + 1.5f);
    body.cubicTo (cx - neck, top + 0.35f * size, dropX - 0.55f * neck, top + 0.62f * size, dropX - 0.5f * neck,
                  bottom - 0.6f * dropRadius);
    body.lineTo (dropX + 0.5f * neck, bottom - 0.6f * dropRadius);
    body.cubicTo (dropX + 0.55f * neck, top + 0.62f * size, cx + neck, top + 0.35f * size, cx + 0.5f * e,
                  top + lipDepth + 1.5f);
    body.cubicTo (cx + 1.8f * e, top + lipDepth, cx + lipHalf, top + 0.85f * lipDepth, cx + lipHalf, top);
    body.closeSubPath();

    g.setColour (colour);
    g.fillPath (body);
    g.fillEllipse (dropX - dropRadius, bottom - 1.15f * dropRadius, dropRadius * 2.0f, dropRadius * 2.3f);

    const float rightDroplet = 3.2f + r (5);
    g.fillEllipse (cx + lipHalf + 3.0f + 2.0f * r (4), top + 0.6f * lipDepth, rightDroplet, rightDroplet);

    if (r (3) > -0.2f)
    {
        const float leftDroplet = 2.4f + 0.6f * r (7);
        g.fillEllipse (cx - lipHalf - 5.0f + 2.0f * r (6), top + 0.4f * lipDepth, leftDroplet, leftDroplet);
    }

    if (size > 30.0f)
        g.fillEllipse (dropX + dropRadius + 2.0f + 2.0f * r (8), bottom + 0.9f * dropRadius, 2.6f, 2.6f);

    g.setColour (colour.brighter (0.55f).withMultipliedAlpha (0.45f));
    g.drawLine (cx - 0.15f * e, top + lipDepth + 4.0f, dropX - 0.15f * neck, bottom - 1.6f * dropRadius, 1.2f);
    g.fillEllipse (dropX - 0.45f * dropRadius - 0.8f, bottom - 0.35f * dropRadius - 0.8f, 1.9f, 1.9f);
}

void drawPeaks (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<float>& peaks, juce::Colour colour,
                float scale)
{
    const auto n = (juce::int64) peaks.size();
    const int w = area.getWidth();
    const int h = area.getHeight();

    if (n == 0 || w <= 0 || h <= 0)
        return;

    const auto mid = (float) (area.getY() + h / 2);
    const float halfHeight = (float) h * 0.5f * scale;
    const auto halo = colour.withAlpha (0.35f);

    for (int i = 0; i < w; ++i)
    {
        // 64-bit products give the same indices as 32-bit ones wherever those do not overflow.
        const auto from = juce::jlimit ((juce::int64) 0, n - 1, (juce::int64) i * n / w);
        const auto to = juce::jlimit (from, n - 1, (juce::int64) (i + 1) * n / w);
        float peak = 0.0f;

        for (auto k = from; k <= to; ++k)
            if (const float value = peaks[(size_t) k]; std::isfinite (value))
                peak = std::max (peak, value);

        // A scale that is not finite draws silence.
        const float scaled = peak * halfHeight;
        const float barHalf = std::isfinite (scaled) ? std::max (scaled, 0.5f) : 0.5f;
        const int column = area.getX() + i;

        g.setColour (halo);
        g.drawVerticalLine (column, mid - barHalf - 1.5f, mid + barHalf + 1.5f);
        g.setColour (colour);
        g.drawVerticalLine (column, mid - barHalf, mid + barHalf);
    }
}

juce::String formatDuration (double seconds)
{
    // Durations computed with a sample rate of 0 arrive here as NaN or infinity.
    const double shown = std::isfinite (seconds) && seconds > 0.0 ? seconds : 0.0;

    if (shown < 1.0)
        return juce::String (juce::roundToInt (shown * 1000.0)) + " ms";

    return juce::String (shown, 2) + " s";
}
