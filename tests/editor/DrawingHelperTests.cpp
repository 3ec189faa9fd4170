#include <gtest/gtest.h>

#include "DrawingHelpers.h"
#include "EditorTestHelpers.h"
#include "Palette.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    using ElementType = juce::Path::Iterator::PathElementType;

    struct Element
    {
        ElementType type;
        std::vector<juce::Point<float>> points;
    };

    std::vector<Element> elementsOf (const juce::Path& path)
    {
        std::vector<Element> elements;

        for (juce::Path::Iterator it (path); it.next();)
        {
            Element element { it.elementType, {} };
            const juce::Point<float> all[] = { { it.x1, it.y1 }, { it.x2, it.y2 }, { it.x3, it.y3 } };
            const int count = it.elementType == ElementType::quadraticTo ? 2
                              : it.elementType == ElementType::cubicTo   ? 3
                              : it.elementType == ElementType::closePath ? 0
                                                                         : 1;
            element.points.assign (all, all + count);
            elements.push_back (element);
        }

        return elements;
    }

    /** The points of a path made of one start and straight lines, in order. */
    std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
    {
        std::vector<juce::Point<float>> points;

        for (const auto& element : elementsOf (path))
            if (element.type == ElementType::startNewSubPath || element.type == ElementType::lineTo)
                points.push_back (element.points.front());

        return points;
    }

    bool allFinite (const juce::Path& path)
    {
        for (const auto& element : elementsOf (path))
            for (auto point : element.points)
                if (! (std::isfinite (point.x) && std::isfinite (point.y)))
                    return false;

        return true;
    }

    void expectSameElements (const juce::Path& actual, const juce::Path& expected)
    {
        const auto a = elementsOf (actual);
        const auto e = elementsOf (expected);
        ASSERT_EQ (a.size(), e.size());

        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ (a[i].type, e[i].type) << "element " << i;
            EXPECT_EQ (a[i].points, e[i].points) << "element " << i;
        }
    }

    int alphaAt (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getAlpha();
    }

    /** The largest alpha in a rectangle of pixels (clipped to the image). */
    int largestAlpha (const juce::Image& image, juce::Rectangle<int> area)
    {
        int largest = 0;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                largest = std::max (largest, alphaAt (image, x, y));

        return largest;
    }

    /** The alpha-weighted mean of the pixel centres. */
    juce::Point<float> alphaCentroid (const juce::Image& image)
    {
        double sum = 0.0, sumX = 0.0, sumY = 0.0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const double alpha = alphaAt (image, x, y);
                sum += alpha;
                sumX += alpha * (x + 0.5);
                sumY += alpha * (y + 0.5);
            }
        }

        return sum > 0.0 ? juce::Point<float> ((float) (sumX / sum), (float) (sumY / sum)) : juce::Point<float>();
    }

    /** Euclidean distance of two colours' red, green and blue. */
    float colourDistance (juce::Colour a, juce::Colour b)
    {
        const auto dr = (float) a.getRed() - (float) b.getRed();
        const auto dg = (float) a.getGreen() - (float) b.getGreen();
        const auto db = (float) a.getBlue() - (float) b.getBlue();
        return std::sqrt (dr * dr + dg * dg + db * db);
    }

    /** How many pixels in the area are opaque and within tolerance of the colour. */
    int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, float tolerance)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto pixel = image.getPixelAt (x, y);
                    pixel.getAlpha() == 255 && colourDistance (pixel, colour) <= tolerance)
                    ++count;

        return count;
    }
}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Hash and noise

TEST (DrawingNoise, HashValueFollowsTheIntegerHash)
{
    // v, the hash's low 16 bits, worked out apart from the code with 64-bit integers masked to 32 bits.
    struct Case
    {
        int seed, index;
        int v;
    };

    const Case cases[] = {
        { 0, 0, 0 },           // h = 0: the lowest value
        { 0, 152110, 65535 },  // the highest value
        { 1, 0, 29142 },
        { 0, 1, 42021 },
        { 7, 3, 27015 },
        { -1, 5, 26592 },  // negative seeds wrap round
        { 123456, -789, 42796 },
        { 2147483647, 2147483647, 48113 },  // the products overflow
        { std::numeric_limits<int>::min(), 1, 42913 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (hashValue (c.seed, c.index), (float) c.v / 32767.5f - 1.0f) << c.seed << ", " << c.index;

    EXPECT_EQ (hashValue (0, 0), -1.0f);
    EXPECT_EQ (hashValue (0, 152110), 1.0f);
}

TEST (DrawingNoise, ValueNoiseEasesBetweenTheValuesAtTheIntegers)
{
    for (const int seed : { 0, 5, -17 })
    {
        for (const int k : { -3, -1, 0, 1, 7, 250 })
        {
            const float a = hashValue (seed, k);
            const float b = hashValue (seed, k + 1);
            EXPECT_EQ (valueNoise (seed, (float) k), a) << seed << " at " << k;
            EXPECT_NEAR (valueNoise (seed, (float) k + 0.5f), (a + b) / 2.0f, 1.0e-6f) << seed << " at " << k;

            // smoothstep (0.25) = 0.15625
            EXPECT_NEAR (valueNoise (seed, (float) k + 0.25f), a + (b - a) * 0.15625f, 1.0e-6f) << seed << " at " << k;
        }
    }

    for (const float position : { notANumber, infinity, -infinity })
        EXPECT_EQ (valueNoise (3, position), 0.0f);
}

// ---------------------------------------------------------------------------------------------------------------
// Rough lines and rectangles

TEST (RoughLinePath, HasAPointPerSegmentAndAtLeastThree)
{
    struct Case
    {
        juce::Point<float> from, to;
        float segment;
        size_t points;
    };

    const Case cases[] = {
        { { 0, 0 }, { 10, 0 }, 12.0f, 3 },                                         // n = 0 is raised to 2
        { { 0, 0 }, { 100, 0 }, 12.0f, 9 },                                        // n = 8
        { { 5, 5 }, { 65, 85 }, 12.0f, 9 },                                        // the same length, diagonal
        { { 0, 0 }, { 0, 36 }, 12.0f, 4 },  { { 0, 0 }, { 23.9f, 0 }, 12.0f, 3 },  // n truncates
    };

    for (const auto& c : cases)
    {
        const auto elements = elementsOf (roughLinePath (c.from, c.to, 3, 1.5f, c.segment));
        ASSERT_EQ (elements.size(), c.points) << c.to.toString();
        EXPECT_EQ (elements.front().type, ElementType::startNewSubPath);

        for (size_t i = 1; i < elements.size(); ++i)
            EXPECT_EQ (elements[i].type, ElementType::lineTo);  // open: no close at the end
    }
}

TEST (RoughLinePath, PointsAdvanceEvenlyAndMoveAlongTheNormal)
{
    // Left to right the normal points down; upwards it points right.
    const auto across = pointsOf (roughLinePath ({ 10, 20 }, { 110, 20 }, 4, 3.0f, 12.0f));
    const auto upwards = pointsOf (roughLinePath ({ 5, 0 }, { 5, -60 }, 4, 3.0f, 12.0f));
    ASSERT_EQ (across.size(), 9u);
    ASSERT_EQ (upwards.size(), 6u);

    for (size_t i = 0; i < across.size(); ++i)
    {
        const float offset = valueNoise (4, 0.8f * (float) i) * 3.0f;
        EXPECT_FLOAT_EQ (across[i].x, 10.0f + 12.5f * (float) i) << i;
        EXPECT_NEAR (across[i].y, 20.0f + offset, 1.0e-5f) << i;
    }

    for (size_t i = 0; i < upwards.size(); ++i)
    {
        const float offset = valueNoise (4, 0.8f * (float) i) * 3.0f;
        EXPECT_NEAR (upwards[i].x, 5.0f + offset, 1.0e-5f) << i;
        EXPECT_FLOAT_EQ (upwards[i].y, -12.0f * (float) i) << i;
    }

    // The ends are displaced too.
    EXPECT_NE (across.front().y, 20.0f);
}

TEST (RoughLinePath, WithoutAmplitudeIsTheStraightLineAndOneSeedAlwaysGivesOnePath)
{
    const juce::Point<float> from (3, 4), to (63, 84);

    for (const auto point : pointsOf (roughLinePath (from, to, 9, 0.0f, 12.0f)))
    {
        juce::Point<float> nearest;
        EXPECT_NEAR (juce::Line<float> (from, to).getDistanceFromPoint (point, nearest), 0.0f, 1.0e-4f)
            << point.toString();
    }

    EXPECT_EQ (roughLinePath (from, to, 9, 2.0f, 12.0f), roughLinePath (from, to, 9, 2.0f, 12.0f));
    EXPECT_FALSE (roughLinePath (from, to, 9, 2.0f, 12.0f) == roughLinePath (from, to, 10, 2.0f, 12.0f));
}

TEST (RoughLinePath, DegenerateArgumentsGiveNoNaN)
{
    const juce::Point<float> p (1, 2), q (41, 2);

    // Nothing to draw between coinciding or non-finite ends.
    EXPECT_TRUE (roughLinePath (p, p, 1, 1.0f, 12.0f).isEmpty());
    EXPECT_TRUE (roughLinePath (p, { notANumber, 2 }, 1, 1.0f, 12.0f).isEmpty());
    EXPECT_TRUE (roughLinePath ({ infinity, 0 }, q, 1, 1.0f, 12.0f).isEmpty());
    EXPECT_TRUE (roughLinePath ({ 3.0e38f, 0 }, { -3.0e38f, 0 }, 1, 1.0f, 12.0f).isEmpty());  // length overflows

    // A segment that is not positive gives the fewest points.
    for (const float segment : { 0.0f, -5.0f, notANumber, -infinity })
    {
        const auto path = roughLinePath (p, q, 1, 1.0f, segment);
        EXPECT_EQ (pointsOf (path).size(), 3u) << segment;
        EXPECT_TRUE (allFinite (path)) << segment;
    }

    // A non-finite amplitude displaces nothing.
    for (const float amplitude : { notANumber, infinity })
        EXPECT_EQ (roughLinePath (p, q, 1, amplitude, 12.0f), roughLinePath (p, q, 1, 0.0f, 12.0f));

    // A tiny segment cannot build an endless path.
    const auto dense = roughLinePath (p, q, 1, 1.0f, 1.0e-30f);
    EXPECT_LE (pointsOf (dense).size(), 10000u);
    EXPECT_TRUE (allFinite (dense));
}

TEST (RoughRectPath, GoesClockwiseThroughTheExactCorners)
{
    const juce::Rectangle<float> area (10, 5, 100, 40);
    const float amplitude = 2.0f;
    const auto path = roughRectPath (area, 6, amplitude, 14.0f);
    const auto elements = elementsOf (path);

    // 7 points on each long edge, 2 on each short one, then the close.
    ASSERT_EQ (elements.size(), 19u);
    EXPECT_EQ (elements.front().type, ElementType::startNewSubPath);
    EXPECT_EQ (elements.back().type, ElementType::closePath);

    for (size_t i = 1; i < 18; ++i)
        EXPECT_EQ (elements[i].type, ElementType::lineTo) << i;

    const auto points = pointsOf (path);
    EXPECT_EQ (points[0], area.getTopLeft());
    EXPECT_EQ (points[7], area.getTopRight());
    EXPECT_EQ (points[9], area.getBottomRight());
    EXPECT_EQ (points[16], area.getBottomLeft());

    // Along the top edge the normal points down; along the right edge it points left. The noise counter runs
    // on over the corners (point 8 is the second point of the right edge).
    EXPECT_NEAR (points[1].x, 10.0f + 100.0f / 7.0f, 1.0e-4f);
    EXPECT_NEAR (points[1].y, 5.0f + valueNoise (6, 0.9f) * amplitude, 1.0e-5f);
    EXPECT_NEAR (points[8].x, 110.0f - valueNoise (6, 0.9f * 8.0f) * amplitude, 1.0e-5f);
    EXPECT_FLOAT_EQ (points[8].y, 25.0f);
    EXPECT_NEAR (points[17].x, 10.0f + valueNoise (6, 0.9f * 17.0f) * amplitude, 1.0e-5f);
    EXPECT_FLOAT_EQ (points[17].y, 25.0f);

    EXPECT_EQ (path, roughRectPath (area, 6, amplitude, 14.0f));
}

TEST (RoughRectPath, WithoutAmplitudeIsThePlainRectangle)
{
    const juce::Rectangle<float> area (2.5f, 3.5f, 100, 40);
    const auto path = roughRectPath (area, 6, 0.0f, 14.0f);

    for (const auto point : pointsOf (path))
    {
        const bool withinX = point.x >= area.getX() && point.x <= area.getRight();
        const bool withinY = point.y >= area.getY() && point.y <= area.getBottom();
        const bool onVertical = (point.x == area.getX() || point.x == area.getRight()) && withinY;
        const bool onHorizontal = (point.y == area.getY() || point.y == area.getBottom()) && withinX;
        EXPECT_TRUE (onVertical || onHorizontal) << point.toString();
    }

    EXPECT_EQ (path.getBounds(), area);
}

TEST (RoughRectPath, DegenerateRectanglesGiveNoNaN)
{
    const juce::Rectangle<float> noArea[] = {
        { 0, 0, 0, 10 },           { 0, 0, 10, 0 },         { 0, 0, -10, 10 },    { 0, 0, notANumber, 10 },
        { notANumber, 0, 10, 10 }, { 0, infinity, 10, 10 }, { 1.0e9f, 0, 1, 10 },  // x + 1 is x again in float: two corners coincide
    };

    for (const auto& area : noArea)
        EXPECT_TRUE (roughRectPath (area, 1, 1.0f, 14.0f).isEmpty()) << area.toString();

    for (const float segment : { 0.0f, -1.0f, notANumber })
    {
        const auto path = roughRectPath ({ 0, 0, 50, 20 }, 1, 1.0f, segment);
        const auto points = pointsOf (path);
        ASSERT_EQ (points.size(), 8u) << segment;
        EXPECT_EQ (points[2], juce::Point<float> (50, 0)) << segment;
        EXPECT_TRUE (allFinite (path)) << segment;
    }

    const juce::Rectangle<float> area (0, 0, 50, 20);
    EXPECT_EQ (roughRectPath (area, 1, notANumber, 14.0f), roughRectPath (area, 1, 0.0f, 14.0f));
}

// ---------------------------------------------------------------------------------------------------------------
// Wobble

namespace
{
    /** Two sub-paths with every kind of element. */
    juce::Path everyKindOfElement()
    {
        juce::Path path;
        path.startNewSubPath (100, 50);
        path.lineTo (140, 52);
        path.quadraticTo (150, 70, 130, 90);
        path.cubicTo (120, 95, 105, 80, 100, 50);
        path.closeSubPath();
        path.startNewSubPath (10, 10);
        path.lineTo (20, 30);
        return path;
    }
}  // namespace

TEST (WobblePath, WithoutAmountsCopiesEveryElement)
{
    auto source = everyKindOfElement();
    source.setUsingNonZeroWinding (false);

    for (const float amount : { 0.0f, notANumber, infinity })
    {
        const auto copy = wobblePath (source, 13, amount, amount);
        expectSameElements (copy, source);
        EXPECT_FALSE (copy.isUsingNonZeroWinding());
    }
}

TEST (WobblePath, MovesEveryPointBySinesOfTheUnmovedPoint)
{
    const auto bent = elementsOf (wobblePath (everyKindOfElement(), 3, 2.0f, 1.0f));
    ASSERT_EQ (bent.size(), 7u);

    // Worked out in double: x + sin (0.012 x + 0.075 y + 3) 2, y + sin (0.04 x + 0.02 y + 2.1).
    EXPECT_EQ (bent[0].type, ElementType::startNewSubPath);
    EXPECT_NEAR (bent[0].points[0].x, 100.0f + 2.0f * 0.995394f, 1.0e-4f);  // sin (7.95)
    EXPECT_NEAR (bent[0].points[0].y, 50.0f + 0.728969f, 1.0e-4f);          // sin (7.1)

    // The control point of the quadratic curve (150, 70) moves too.
    EXPECT_EQ (bent[2].type, ElementType::quadraticTo);
    EXPECT_NEAR (bent[2].points[0].x, 150.0f + 2.0f * -0.585277f, 1.0e-4f);  // sin (10.05)
    EXPECT_NEAR (bent[2].points[0].y, 70.0f + -0.075151f, 1.0e-4f);          // sin (8.5)

    EXPECT_EQ (bent[4].type, ElementType::closePath);
}

// ---------------------------------------------------------------------------------------------------------------
// Textures

namespace
{
    /** The strongest pixel whose centre lies between the radii in the image's upper left quarter, which the
        in-place blur leaves free of the trails it smears right and down. */
    juce::Colour strongestInBand (const juce::Image& image, float inner, float outer)
    {
        const float c = (float) image.getWidth() / 2.0f;
        juce::Colour strongest = juce::Colours::transparentBlack;

        for (int y = 0; (float) y + 0.5f < c; ++y)
        {
            for (int x = 0; (float) x + 0.5f < c; ++x)
            {
                const float distance = std::hypot ((float) x + 0.5f - c, (float) y + 0.5f - c);
                const auto pixel = image.getPixelAt (x, y);

                if (distance >= inner && distance < outer && pixel.getAlpha() > strongest.getAlpha())
                    strongest = pixel;
            }
        }

        return strongest;
    }
}  // namespace

TEST (RingTexture, RingsFadeOutwardsAndTheOutermostIsInvisible)
{
    // Four rings of radius 15, 30, 45 and 60, alpha 1, 1, 0.56 and 0; stroke 4.5, jitter up to 4.05.
    const auto image = makeRingTexture (120, 4, 11);
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 120, 120));

    const auto first = strongestInBand (image, 9, 21);
    const auto second = strongestInBand (image, 24, 36);
    const auto third = strongestInBand (image, 39, 51);

    EXPECT_GT (first.getAlpha(), 200);
    EXPECT_LT (first.getAlpha(), 250);  // blurred: even an opaque ring loses some at its centre
    EXPECT_NEAR (second.getFloatAlpha() / first.getFloatAlpha(), 1.0f, 0.1f);
    EXPECT_NEAR (third.getFloatAlpha() / second.getFloatAlpha(), 0.556f, 0.06f);
    EXPECT_EQ (strongestInBand (image, 56, 200).getAlpha(), 0);  // where the outer ring would show

    // Pink, dark purple and dark gold from the inside out.
    EXPECT_LT (colourDistance (first, Palette::pink), 40.0f);
    EXPECT_LT (colourDistance (second, Palette::purpleDark), 40.0f);
    EXPECT_LT (colourDistance (third, Palette::goldDark), 40.0f);

    // A single ring is the outermost.
    EXPECT_EQ (edittest::paintedPixels (makeRingTexture (40, 1, 11)), 0);
}

TEST (RingTexture, IsTheSameOnEveryCallAndSurvivesOddSizes)
{
    EXPECT_TRUE (edittest::samePixels (makeRingTexture (90, 6, 11), makeRingTexture (90, 6, 11)));
    EXPECT_FALSE (edittest::samePixels (makeRingTexture (90, 6, 11), makeRingTexture (90, 6, 12)));

    EXPECT_FALSE (makeRingTexture (0, 6, 11).isValid());
    EXPECT_FALSE (makeRingTexture (-4, 6, 11).isValid());
    EXPECT_EQ (edittest::paintedPixels (makeRingTexture (16, 0, 11)), 0);
    EXPECT_EQ (makeRingTexture (1, 3, 11).getWidth(), 1);
}

namespace
{
    struct GrainDot
    {
        float x, y, diameter, alpha;
    };

    /** The first dot of a grain texture, worked out apart from the code. */
    GrainDot firstGrainDot (int seed, float width, float height)
    {
        const float nx = (hashValue (seed, 0) + hashValue (seed, 1) + hashValue (seed, 2)) / 3.0f;
        const float ny = (hashValue (seed + 1, 0) + hashValue (seed + 1, 1) + hashValue (seed + 1, 2)) / 3.0f;
        const float alpha = 0.9f - 1.1f * std::sqrt (nx * nx + ny * ny);

        return { width / 2.0f * (1.0f + 1.3f * nx), height / 2.0f * (1.0f + 1.3f * ny),
                 0.8f + 2.2f * (0.5f + 0.5f * hashValue (seed + 2, 0)), juce::jlimit (0.0f, 1.0f, alpha) };
    }

    /** The first seed from 0 on whose first dot is large enough to cover a whole pixel and meets the test. */
    template <typename Test>
    int seedWithFirstDot (Test test)
    {
        for (int seed = 0; seed < 1000000; ++seed)
            if (const auto dot = firstGrainDot (seed, 80.0f, 60.0f); dot.diameter > 2.9f && test (dot))
                return seed;

        return -1;
    }
}  // namespace

TEST (GrainTexture, DotsFadeTowardsTheEdges)
{
    const int seeds[] = {
        seedWithFirstDot ([] (GrainDot dot) { return dot.alpha > 0.85f; }),                     // by the centre
        seedWithFirstDot ([] (GrainDot dot) { return dot.alpha > 0.4f && dot.alpha < 0.5f; }),  // halfway out
        seedWithFirstDot ([] (GrainDot dot) { return dot.alpha <= 0.0f; }),                     // 9/11 out or more
    };

    for (const int seed : seeds)
    {
        ASSERT_GE (seed, 0);
        const auto dot = firstGrainDot (seed, 80.0f, 60.0f);
        const auto image = makeGrainTexture (80, 60, seed, Palette::purpleLight, 1);
        const juce::Rectangle<int> around ((int) dot.x - 1, (int) dot.y - 1, 6, 6);

        EXPECT_NEAR (largestAlpha (image, around), dot.alpha * 255.0f, 2.5f) << "seed " << seed;
        EXPECT_EQ (largestAlpha (image, image.getBounds()), largestAlpha (image, around)) << "seed " << seed;

        if (dot.alpha > 0.0f)
        {
            const auto centre = alphaCentroid (image);
            EXPECT_NEAR (centre.x, dot.x + dot.diameter / 2.0f, 0.2f) << "seed " << seed;
            EXPECT_NEAR (centre.y, dot.y + dot.diameter / 2.0f, 0.2f) << "seed " << seed;
        }
    }

    // Far from the centre nothing is drawn, however many dots there are.
    const auto crowded = makeGrainTexture (80, 60, 31, Palette::purpleLight, 3000);
    EXPECT_GT (largestAlpha (crowded, { 35, 25, 10, 10 }), 200);

    // A dot reaches at most 3 right and down from its position.
    for (const auto corner : { juce::Rectangle<int> (0, 0, 4, 3), juce::Rectangle<int> (76, 0, 4, 3),
                               juce::Rectangle<int> (0, 57, 4, 3), juce::Rectangle<int> (76, 57, 4, 3) })
        EXPECT_EQ (largestAlpha (crowded, corner), 0) << corner.toString();
}

TEST (GrainTexture, IsTheSameOnEveryCallAndReplacesTheColoursAlpha)
{
    const auto colour = Palette::purpleLight;
    const auto image = makeGrainTexture (60, 40, 31, colour, 300);
    EXPECT_TRUE (edittest::samePixels (image, makeGrainTexture (60, 40, 31, colour, 300)));
    EXPECT_TRUE (edittest::samePixels (image, makeGrainTexture (60, 40, 31, colour.withAlpha (0.2f), 300)));
    EXPECT_FALSE (edittest::samePixels (image, makeGrainTexture (60, 40, 32, colour, 300)));

    EXPECT_FALSE (makeGrainTexture (0, 40, 31, Palette::purpleLight, 10).isValid());
    EXPECT_FALSE (makeGrainTexture (60, -1, 31, Palette::purpleLight, 10).isValid());
    EXPECT_EQ (edittest::paintedPixels (makeGrainTexture (60, 40, 31, Palette::purpleLight, 0)), 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Panels and sections

TEST (DrawPanel, FillsThePanelOverItsShadowAndOutlinesIt)
{
    const juce::Rectangle<float> area (20, 20, 160, 80);
    const auto image = edittest::paintedImage (220, 140,
                                               [&] (juce::Graphics& g) { drawPanel (g, area, 4, 7.0f, 0.8f); });

    // Inside: the plain panel colour, also where the shadow's left and top edges run under it.
    for (const auto point : { juce::Point<int> (100, 60), juce::Point<int> (27, 60), juce::Point<int> (100, 27) })
        EXPECT_EQ (image.getPixelAt (point.x, point.y), Palette::panel) << point.toString();

    // The shadow's right edge near x = 187, pink at up to 80 %.
    const auto shadow = largestAlpha (image, { 183, 60, 9, 1 });
    EXPECT_NEAR (shadow, 204, 10);

    // The faint cream outline wanders about the top edge: where it strays above the panel, it is all there is.
    juce::Colour aboveTop;

    for (int x = 30; x < 170; ++x)
        for (int y = 16; y < 20; ++y)
            if (image.getPixelAt (x, y).getAlpha() > aboveTop.getAlpha())
                aboveTop = image.getPixelAt (x, y);

    EXPECT_GT (aboveTop.getAlpha(), 30);
    EXPECT_LE (aboveTop.getAlpha(), 72);  // 28 %
    EXPECT_LT (colourDistance (aboveTop, Palette::cream), 6.0f);

    // Outside both: nothing.
    EXPECT_EQ (alphaAt (image, 5, 5), 0);
    EXPECT_EQ (alphaAt (image, 210, 130), 0);
}

TEST (DrawSection, DrawsThePanelTitleAndSubtitle)
{
    const juce::Rectangle<int> area (10, 10, 260, 90);
    const auto image = edittest::paintedImage (
        300, 120, [&] (juce::Graphics& g) { drawSection (g, area, 8, "GRID", "the step of the repeats"); });

    EXPECT_EQ (image.getPixelAt (140, 70), Palette::panel);

    // Gold title at the left of the top strip, muted subtitle at its right.
    const juce::Rectangle<int> titleSide (22, 10, 80, 22), subtitleSide (160, 10, 98, 22);
    EXPECT_GT (pixelsNear (image, titleSide, Palette::gold, 30.0f), 5);
    EXPECT_EQ (pixelsNear (image, subtitleSide, Palette::gold, 30.0f), 0);
    EXPECT_GT (pixelsNear (image, subtitleSide, Palette::muted, 45.0f), 0);
    EXPECT_EQ (pixelsNear (image, titleSide, Palette::muted, 45.0f), 0);

    // Below the strip, no text.
    EXPECT_EQ (pixelsNear (image, { 22, 36, 236, 50 }, Palette::gold, 60.0f), 0);

    // Areas too small for a strip still paint without trouble.
    for (const auto tiny :
         { juce::Rectangle<int> (5, 5, 10, 4), juce::Rectangle<int> (5, 5, 0, 0), juce::Rectangle<int> (5, 5, -8, -8) })
        edittest::paintedImage (40, 40, [&] (juce::Graphics& g) { drawSection (g, tiny, 1, "TITLE", "subtitle"); });
}

// ---------------------------------------------------------------------------------------------------------------
// Drips

namespace
{
    /** Where a drip's round drop hangs, worked out apart from the code. */
    struct Drop
    {
        float x, radius, bottom;
    };

    Drop dropOf (float x, float top, float size)
    {
        const int seed = (int) (13.0f * size) + (int) (7.0f * x);
        const float e = 4.4f + hashValue (seed, 1);
        return { x + 2.5f + 0.07f * size * hashValue (seed, 2), 0.035f * size + 1.05f * e, top + size };
    }

    juce::Image paintedFigure (float x, float top, float size, juce::Colour colour)
    {
        return edittest::paintedImage (80, 70, [=] (juce::Graphics& g) { drawFigure (g, x, top, size, colour); });
    }
}  // namespace

TEST (DrawFigure, OnlyALongDripShedsAFallingDroplet)
{
    for (const float size : { 30.0f, 31.0f })
    {
        const auto image = paintedFigure (30.0f, 2.0f, size, Palette::pink);
        const auto drop = dropOf (30.0f, 2.0f, size);

        // Right of the drop and below its lower part: only the falling droplet can fall there.
        const juce::Point<int> corner ((int) std::ceil (drop.x + 0.9f * drop.radius),
                                       (int) std::ceil (drop.bottom + 0.7f * drop.radius));
        const auto belowRight = juce::Rectangle<int>::leftTopRightBottom (corner.x, corner.y, 80, 70);

        EXPECT_GT (largestAlpha (image, image.getBounds()), 250) << size;

        if (size > 30.0f)
            EXPECT_GT (largestAlpha (image, belowRight), 200) << size;
        else
            EXPECT_EQ (largestAlpha (image, belowRight), 0) << size;
    }
}

TEST (DrawFigure, TheHighlightKeepsPartOfTheColoursAlpha)
{
    // Over the body (alpha a) the highlight raises the alpha by h (1 - a), h = 0.45 a times its coverage: the
    // strongest rise, as a share of what was left, halves with a.
    const auto strongestHighlight = [] (float alpha)
    {
        const float x = 30.0f, top = 2.0f, size = 31.0f;
        const auto image = paintedFigure (x, top, size, Palette::purple.withAlpha (alpha));
        const auto drop = dropOf (x, top, size);
        const float lipDepth = 0.07f * size + 4.5f;
        const int firstRow = (int) std::ceil (top + lipDepth + 5.0f);
        const int lastRow = (int) std::floor (drop.bottom - 1.6f * drop.radius - 1.0f);
        const float body = (float) Palette::purple.withAlpha (alpha).getAlpha() / 255.0f;

        const auto strongest = (float) largestAlpha (image, { 0, firstRow, 80, lastRow - firstRow }) / 255.0f;
        return (strongest - body) / (1.0f - body);
    };

    const float half = strongestHighlight (0.5f);
    const float quarter = strongestHighlight (0.25f);
    EXPECT_GT (half, 0.12f);
    EXPECT_LT (half, 0.24f);
    EXPECT_NEAR (half / quarter, 2.0f, 0.35f);
}

TEST (DrawFigure, IsTheSameOnEveryCallAndSkipsImpossibleArguments)
{
    const auto figure = paintedFigure (20, 1, 34, Palette::gold);
    EXPECT_TRUE (edittest::samePixels (figure, paintedFigure (20, 1, 34, Palette::gold)));
    EXPECT_FALSE (edittest::samePixels (figure, paintedFigure (21, 1, 34, Palette::gold)));

    for (const auto& [x, top, size] : { std::tuple { notANumber, 1.0f, 30.0f }, std::tuple { 20.0f, infinity, 30.0f },
                                        std::tuple { 20.0f, 1.0f, notANumber }, std::tuple { 20.0f, 1.0f, 3.0e9f } })
        EXPECT_EQ (edittest::paintedPixels (paintedFigure (x, top, size, Palette::gold)), 0)
            << x << " " << top << " " << size;
}

// ---------------------------------------------------------------------------------------------------------------
// Peaks

namespace
{
    juce::Image paintedPeaks (juce::Rectangle<int> area, const std::vector<float>& peaks, juce::Colour colour,
                              float scale, int width = 12, int height = 40)
    {
        return edittest::paintedImage (width, height,
                                       [&] (juce::Graphics& g) { drawPeaks (g, area, peaks, colour, scale); });
    }

    /** How many pixels of the column are fully covered by the bar. */
    int opaqueRows (const juce::Image& image, int column)
    {
        int rows = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            rows += alphaAt (image, column, y) == 255 ? 1 : 0;

        return rows;
    }
}  // namespace

TEST (DrawPeaks, ASilentColumnShowsABarOneHighInAHaloFourHigh)
{
    // mid = 10: the bar from 9.5 to 10.5, the halo from 8 to 12.
    for (const auto colour : { Palette::purpleLight, Palette::purpleLight.withAlpha (0.5f) })
    {
        const auto image = paintedPeaks ({ 0, 0, 3, 20 }, { 0.0f }, colour, 0.9f, 3, 20);
        const float bar = colour.getFloatAlpha();
        const float haloOnly = 0.35f * 255.0f;
        const float haloAndHalfBar = (0.35f + 0.5f * bar * 0.65f) * 255.0f;
        const float expected[] = { 0, haloOnly, haloAndHalfBar, haloAndHalfBar, haloOnly, 0 };  // rows 7 to 12

        for (int x = 0; x < 3; ++x)
        {
            for (int row = 0; row < 6; ++row)
                EXPECT_NEAR ((float) alphaAt (image, x, 7 + row), expected[row], 2.5f) << "column " << x << ", " << row;

            EXPECT_LT (colourDistance (image.getPixelAt (x, 10), colour), 8.0f);
        }
    }
}

TEST (DrawPeaks, EachColumnTakesTheLargestPeakOfItsShareIncludingTheNextColumnsFirst)
{
    // Height 40 at scale 1: a peak p fills 40 p rows.
    struct Case
    {
        std::vector<float> peaks;
        std::vector<int> rows;  // per column
    };

    const Case cases[] = {
        { { 0.0f, 1.0f }, { 0, 40, 40, 40 } },  // fewer peaks than columns
        { { 0.5f, 0.25f }, { 20, 20, 20, 10, 10 } },
        { { 0.25f, 0.5f, 0.75f, 1.0f }, { 20, 30, 40, 40 } },  // one each, and the next one's
        { { 0, 0, 0.5f, 0, 0, 0.25f }, { 20, 20, 10 } },       // more peaks than columns
    };

    for (const auto& c : cases)
    {
        const int columns = (int) c.rows.size();
        const auto image = paintedPeaks ({ 0, 0, columns, 40 }, c.peaks, Palette::purpleLight, 1.0f);

        for (int x = 0; x < columns; ++x)
            EXPECT_EQ (opaqueRows (image, x), c.rows[(size_t) x]) << "column " << x << " of " << columns;

        EXPECT_EQ (largestAlpha (image, { columns, 0, 12, 40 }), 0);
    }

    // The area's position counts, and its middle is a whole row: in (3, 10, 2, 21) at scale 0.5 a full peak
    // spans 5.25 round mid = 20, which fills rows 15 to 24.
    const auto offset = paintedPeaks ({ 3, 10, 2, 21 }, { 1.0f }, Palette::purpleLight, 0.5f);

    for (const int x : { 3, 4 })
    {
        EXPECT_EQ (opaqueRows (offset, x), 10);
        EXPECT_EQ (alphaAt (offset, x, 15), 255);
        EXPECT_EQ (alphaAt (offset, x, 24), 255);
        EXPECT_EQ (alphaAt (offset, x, 12), 0);
        EXPECT_EQ (alphaAt (offset, x, 27), 0);
    }

    EXPECT_EQ (largestAlpha (offset, { 0, 0, 3, 40 }), 0);
    EXPECT_EQ (largestAlpha (offset, { 5, 0, 7, 40 }), 0);
}

TEST (DrawPeaks, DrawsNothingWithoutPeaksOrAreaAndSilenceForNonFiniteValues)
{
    EXPECT_EQ (edittest::paintedPixels (paintedPeaks ({ 0, 0, 10, 40 }, {}, Palette::purpleLight, 1.0f)), 0);
    EXPECT_EQ (edittest::paintedPixels (paintedPeaks ({ 0, 0, 0, 40 }, { 0.5f }, Palette::purpleLight, 1.0f)), 0);
    EXPECT_EQ (edittest::paintedPixels (paintedPeaks ({ 0, 0, 10, 0 }, { 0.5f }, Palette::purpleLight, 1.0f)), 0);
    EXPECT_EQ (edittest::paintedPixels (paintedPeaks ({ 0, 0, -3, 40 }, { 0.5f }, Palette::purpleLight, 1.0f)), 0);

    // Magnitudes below 0 and non-finite values or scales all draw silence.
    const auto painted = [] (const std::vector<float>& peaks, float scale) {
        return paintedPeaks ({ 0, 0, 4, 40 }, peaks, Palette::purpleLight, scale);
    };

    const auto silent = painted ({ 0.0f, 0.0f }, 1.0f);
    EXPECT_TRUE (edittest::samePixels (painted ({ -0.5f, -1.0f }, 1.0f), silent));
    EXPECT_TRUE (edittest::samePixels (painted ({ notANumber, infinity }, 1.0f), silent));
    EXPECT_TRUE (edittest::samePixels (painted ({ 0.5f, 1.0f }, notANumber), silent));
    EXPECT_TRUE (edittest::samePixels (painted ({ 0.5f, -infinity }, infinity), silent));
}

// ---------------------------------------------------------------------------------------------------------------
// Durations

TEST (FormatDuration, MillisecondsBelowOneSecondThenSecondsWithTwoDecimals)
{
    struct Case
    {
        double seconds;
        const char* text;
    };

    const Case cases[] = {
        { 0.0, "0 ms" },
        { 0.0004, "0 ms" },
        { 0.0025, "2 ms" },  // halves go to the even neighbour
        { 0.0035, "4 ms" },
        { 0.35, "350 ms" },
        { 0.9994, "999 ms" },
        { 0.9996, "1000 ms" },  // rounds up, still below one second
        { 1.0, "1.00 s" },
        { 1.005, "1.00 s" },  // 1.005 is a little less in binary
        { 1.006, "1.01 s" },
        { 1.5, "1.50 s" },
        { 12.3456, "12.35 s" },
        { 754.0, "754.00 s" },
        // Lengths made with a sample rate of 0, or gone wrong.
        { -0.25, "0 ms" },
        { -3.0, "0 ms" },
        { std::numeric_limits<double>::quiet_NaN(), "0 ms" },
        { std::numeric_limits<double>::infinity(), "0 ms" },
        { -std::numeric_limits<double>::infinity(), "0 ms" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatDuration (c.seconds), juce::String (c.text)) << c.seconds;
}
