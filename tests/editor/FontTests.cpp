#include <gtest/gtest.h>

#include "ArrowCaption.h"
#include "EditorTestHelpers.h"
#include "Fonts.h"
#include "Palette.h"

#include <utility>
#include <vector>

namespace
{
    using FontGetter = juce::Font (*) (float);

    struct EmbeddedFace
    {
        const char* getterName;
        FontGetter getter;
        const char* family;
        const char* style;
        bool italic;
    };

    const EmbeddedFace embeddedFaces[] = {
        { "antonFont", antonFont, "Anton", "Regular", false },
        { "spaceMonoFont", spaceMonoFont, "Space Mono", "Regular", false },
        { "spaceMonoBoldFont", spaceMonoBoldFont, "Space Mono", "Bold", false },
        { "barlowItalicFont", barlowItalicFont, "Barlow Condensed", "Italic", true },
    };

    struct GlyphShape
    {
        juce::Path outline;
        float advance = 0.0f;

        bool operator== (const GlyphShape& other) const
        {
            return outline == other.outline && juce::approximatelyEqual (advance, other.advance);
        }
    };

    GlyphShape glyphShape (juce::Typeface& typeface, juce::juce_wchar character)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

        GlyphShape shape;
        typeface.getOutlineForGlyph (glyphs.getFirst(), shape.outline);
        shape.advance = offsets[1];
        return shape;
    }

    /** JUCE 7's FreeType typeface answers a character that the font lacks with the font's .notdef
        glyph (the box) under the character's own code: neither a glyph number 0 nor a missing
        outline gives it away, only that it looks like the glyph of a code point no font maps. */
    bool hasOwnGlyph (juce::Typeface& typeface, juce::juce_wchar character)
    {
        constexpr juce::juce_wchar unmapped = 0x10ffff;
        return ! (glyphShape (typeface, character) == glyphShape (typeface, unmapped));
    }

    juce::String faceName (const juce::Font& font)
    {
        return font.getTypefaceName() + " " + font.getTypefaceStyle();
    }

    // Which fonts draw a text (several when more than one part shows it).
    constexpr int title = 1, monoRegular = 2, monoBold = 4, barlow = 8;

    struct EditorText
    {
        int faces;
        const char* utf8;
    };

    const EditorText editorTexts[] = {
        // The title.
        { title, "CALDERVANE" },

        // Text buttons, knob captions, knob text boxes, section titles and the drag chip's caption
        // (the look-and-feel draws buttons and every non-italic label in Space Mono Bold).
        { monoBold, "CAPTURE" },
        { monoBold, "ARMED..." },
        { monoBold, "RECORDING" },
        { monoBold, "BROWSE" },
        { monoBold, "<" },
        { monoBold, ">" },
        { monoBold, "REVERB" },
        { monoBold, "DELAY" },
        { monoBold, "1/4" },
        { monoBold, "1/8" },
        { monoBold, "1/16" },
        { monoBold, "1/32" },
        { monoBold, "CLASSIC" },
        { monoBold, "PHONE" },
        { monoBold, "CHORUS" },
        { monoBold, "TREMOLO" },
        { monoBold, "PING-PONG" },
        { monoBold, "DOT" },
        { monoBold, "TRIP" },
        { monoBold, "+ WORD" },
        { monoBold, "LISTEN" },
        { monoBold, "WORD LEN" },
        { monoBold, "LENGTH" },
        { monoBold, "REPEATS" },
        { monoBold, "SWELL" },
        { monoBold, "TONE" },
        { monoBold, "WIDTH" },
        { monoBold, "DRIVE" },
        { monoBold, "LEVEL" },
        { monoBold, "BPM" },
        { monoBold, "HOST 100" },
        { monoBold, "350 ms" },
        { monoBold, "-24.0 dB" },
        { monoBold, "-0.50" },
        { monoBold, "140.5" },
        { monoBold, "WORD" },
        { monoBold, "RISER" },
        { monoBold, "SHAPE" },
        { monoBold, "RESULT" },
        { monoBold, "RISER WAV" },

        // The toggle, the status and file lines of the strips, the header and the riser summary.
        { monoRegular, "SYNC" },
        { monoRegular, "WORD" },
        { monoRegular, "RECORDING..." },
        { monoRegular, "ARMED: play the vocal" },
        { monoRegular, "CAPTURE 21.07.45   ·   12 ONSETS   ·   WORD AT 350 ms   ·   click the wave to move it" },
        { monoRegular, "COULD NOT READ TAKE.WAV: TRY A WAV, AIFF, FLAC OR MP3" },
        { monoRegular, "REVERB 8x1/16 CLASSIC 140bpm  ·  1.50 s  ·  DRAG OUT, DROP ITS END ON THE WORD" },
        { monoRegular, "DELAY 16x1/32d PING-PONG 60bpm" },
        { monoRegular, "REVERB 3x1/4t PHONE 200bpm" },
        { monoRegular, "DELAY 1x1/8 CHORUS 99bpm" },
        { monoRegular, "REVERB 2x?t TREMOLO 141bpm" },
        { monoRegular, "LUNOPTIC · V1.0.0   ·   100 BPM FROM HOST" },
        { monoRegular, "HOST TEMPO OUT OF RANGE, KNOB 140 BPM" },
        { monoRegular, "8 × 1/16 dotted  ·  857 ms" },
        { monoRegular, "16 × 1/32 triplet  ·  1.29 s" },

        // Section subtitles, hints, the tagline and the mode descriptions.
        { barlow, "the syllable the riser lands on" },
        { barlow, "reversed, rendered, reversed back" },
        { barlow, "how it sits in the mix" },
        { barlow, "24-bit stereo WAV" },
        { barlow, "release to load it" },
        { barlow, "recording the word..." },
        { barlow, "armed: play the vocal, the next thing that sounds is the word" },
        { barlow, "CAPTURE the vocal from the track, or drop a wav, mp3, aiff or flac here" },
        { barlow, "could not read take.wav: try a wav, aiff, flac or mp3" },
        { barlow, "nothing rendered yet: capture or drop a vocal" },
        { barlow, "reverse reverb & delay risers, straight into the word" },
        { barlow, "a reverb swell that ends on the word" },
        { barlow, "repeats that climb into the word, one per step" },

        // File names reach the status texts and typed values the knob text boxes: any printable ASCII.
        { monoRegular | monoBold | barlow,
          " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~" },
    };

    std::vector<juce::Font> fontsOf (int faces)
    {
        std::vector<juce::Font> fonts;

        const std::pair<int, FontGetter> getters[] = {
            { title, antonFont },
            { monoRegular, spaceMonoFont },
            { monoBold, spaceMonoBoldFont },
            { barlow, barlowItalicFont },
        };

        for (const auto& [face, getter] : getters)
            if ((faces & face) != 0)
                fonts.push_back (getter (12.0f));

        return fonts;
    }

    // Painting helpers for the arrow caption: which columns of an image hold any ink.
    struct ColumnRun
    {
        int start, end;  // end exclusive
    };

    std::vector<ColumnRun> inkedColumnRuns (const juce::Image& image)
    {
        std::vector<ColumnRun> runs;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            bool inked = false;

            for (int y = 0; y < image.getHeight() && ! inked; ++y)
                inked = image.getPixelAt (x, y).getAlpha() > 0;

            if (! inked)
                continue;

            if (! runs.empty() && runs.back().end == x)
                runs.back().end = x + 1;
            else
                runs.push_back ({ x, x + 1 });
        }

        return runs;
    }

    /** Rows of one column that are mostly covered, as runs (start, end exclusive). */
    std::vector<ColumnRun> solidRowRuns (const juce::Image& image, int x)
    {
        std::vector<ColumnRun> runs;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            if (image.getPixelAt (x, y).getAlpha() < 128)
                continue;

            if (! runs.empty() && runs.back().end == y)
                runs.back().end = y + 1;
            else
                runs.push_back ({ y, y + 1 });
        }

        return runs;
    }

    /** Top and bottom rows (end exclusive) holding ink in the columns fromX to toX. */
    ColumnRun inkedRows (const juce::Image& image, int fromX, int toX)
    {
        ColumnRun rows { image.getHeight(), 0 };

        for (int x = fromX; x < toX; ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    rows = { juce::jmin (rows.start, y), juce::jmax (rows.end, y + 1) };

        return rows;
    }
}  // namespace

TEST (EmbeddedFonts, LoadWithTheirFamilyAndStyleAndShareOneTypefacePerGetter)
{
    for (const auto& face : embeddedFaces)
    {
        SCOPED_TRACE (face.getterName);
        const auto font = face.getter (12.5f);
        const auto typeface = font.getTypefacePtr();
        ASSERT_TRUE (typeface != nullptr);

        EXPECT_EQ (typeface->getName(), face.family);
        EXPECT_EQ (typeface->getStyle(), face.style);
        EXPECT_EQ (font.getTypefaceName(), face.family);
        EXPECT_EQ (font.isItalic(), face.italic);
        EXPECT_FLOAT_EQ (font.getHeight(), 12.5f);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);

        // Other heights, and the kerning that callers add, keep the one typeface parsed at the
        // first call rather than looking the family up among the installed fonts.
        EXPECT_EQ (face.getter (30.0f).getTypefacePtr().get(), typeface.get());
        EXPECT_EQ (font.withExtraKerningFactor (0.14f).getTypefacePtr().get(), typeface.get());
    }
}

TEST (EmbeddedFonts, ATypefaceThatDidNotLoadGivesTheDefaultFontOfTheHeight)
{
    // JUCE 7 leaves a nameless typeface when font bytes do not parse; a bare CustomTypeface is one.
    // (Unparsable bytes themselves cannot be tried here: JUCE 7's FreeType wrapper then reads
    // through a null face and crashes.)
    const juce::Typeface::Ptr failedTypefaces[] = { nullptr, new juce::CustomTypeface() };

    for (const auto& typeface : failedTypefaces)
    {
        const auto font = makeTypefaceFont (typeface, 13.0f);

        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
    }
}

TEST (EmbeddedFonts, EveryCharacterOfTheEditorsTextsHasAGlyphInTheFontThatDrawsIt)
{
    for (const auto& text : editorTexts)
    {
        const auto string = juce::String::fromUTF8 (text.utf8);

        for (const auto& font : fontsOf (text.faces))
        {
            auto& typeface = *font.getTypefacePtr();

            for (auto character : juce::Array<juce::juce_wchar> (string.toUTF32().getAddress(), string.length()))
                EXPECT_TRUE (hasOwnGlyph (typeface, character))
                    << "U+" << juce::String::toHexString ((int) character).paddedLeft ('0', 4).toUpperCase() << " '"
                    << juce::String::charToString (character) << "' in " << faceName (font) << ", text \"" << string
                    << "\"";
        }
    }
}

TEST (ArrowCaption, SpaceMonoBoldHasNoGlyphForTheArrow)
{
    // Without this the arrow could be drawn as text.
    EXPECT_FALSE (hasOwnGlyph (*spaceMonoBoldFont (10.5f).getTypefacePtr(), captionArrow));
    EXPECT_TRUE (hasOwnGlyph (*spaceMonoBoldFont (10.5f).getTypefacePtr(), 'R'));
}

TEST (ArrowCaption, CaptionSitsWhereTheWholeTextWouldAndTheArrowTakesTheGlyphsPlace)
{
    struct Case
    {
        const char* name;
        float height;
        int width, chipHeight;
        bool arrowShown;
    };

    const Case cases[] = {
        { "the chip, 124 by 26", 10.5f, 124, 26, true },
        { "four times the chip", 42.0f, 496, 104, true },
        { "too narrow: the caption ends in an ellipsis", 10.5f, 40, 26, true },
        { "too narrow for the arrow: only the ellipsis", 10.5f, 20, 26, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto font = spaceMonoBoldFont (c.height).withExtraKerningFactor (0.12f);
        const juce::Rectangle<float> area (0.0f, 0.0f, (float) c.width, (float) c.chipHeight);

        const auto withArrow = edittest::paintedImage (
            c.width, c.chipHeight,
            [&] (juce::Graphics& g) { drawArrowCaption (g, area, "RISER WAV", font, Palette::cream); });

        // What drawText makes of the same text: the arrow's place holds the font's box glyph.
        const auto asText = edittest::paintedImage (c.width, c.chipHeight,
                                                    [&] (juce::Graphics& g)
                                                    {
                                                        g.setColour (Palette::cream);
                                                        g.setFont (font);
                                                        g.drawText (juce::String::charToString (captionArrow)
                                                                        + " RISER WAV",
                                                                    area, juce::Justification::centred, true);
                                                    });

        if (! c.arrowShown)
        {
            EXPECT_TRUE (edittest::samePixels (withArrow, asText));
            continue;
        }

        const auto textRuns = inkedColumnRuns (asText);
        ASSERT_GE (textRuns.size(), 2u);
        const auto box = textRuns[0];
        const auto captionStart = textRuns[1].start;

        const auto columns = [&c] (int fromX, int toX)
        { return juce::Rectangle<int>::leftTopRightBottom (fromX, 0, toX, c.chipHeight); };
        EXPECT_TRUE (edittest::sameRegion (withArrow, asText, columns (captionStart - 1, c.width)));

        const auto arrowRuns = inkedColumnRuns (withArrow);
        ASSERT_FALSE (arrowRuns.empty());
        const auto arrow = arrowRuns[0];
        EXPECT_GE (arrow.start, box.start - 2);
        EXPECT_LT (arrow.end, captionStart - 1);
        EXPECT_FALSE (edittest::sameRegion (withArrow, asText, columns (arrow.start, arrow.end)));

        // The arrow is drawn in the text colour (its most solid pixel, up to the rounding of
        // partly covered pixels).
        juce::Colour solidest;

        for (int x = arrow.start; x < arrow.end; ++x)
            for (int y = 0; y < c.chipHeight; ++y)
                if (withArrow.getPixelAt (x, y).getAlpha() > solidest.getAlpha())
                    solidest = withArrow.getPixelAt (x, y);

        EXPECT_GE (solidest.getAlpha(), 200);
        EXPECT_NEAR (solidest.getRed(), Palette::cream.getRed(), 2);
        EXPECT_NEAR (solidest.getGreen(), Palette::cream.getGreen(), 2);
        EXPECT_NEAR (solidest.getBlue(), Palette::cream.getBlue(), 2);
    }
}

TEST (ArrowCaption, ArrowIsAHeadOverTwoDashesAsTallAsTheCapitals)
{
    // Four times the chip's size, so that the head and the dashes are several pixels each.
    const auto font = spaceMonoBoldFont (42.0f).withExtraKerningFactor (0.12f);
    const auto image = edittest::paintedImage (
        496, 104,
        [&] (juce::Graphics& g) {
            drawArrowCaption (g, { 0.0f, 0.0f, 496.0f, 104.0f }, "RISER WAV", font, Palette::cream);
        });

    const auto columns = inkedColumnRuns (image);
    ASSERT_GE (columns.size(), 2u);
    const auto arrow = columns[0];
    const auto capitalR = columns[1];

    const auto centre = (arrow.start + arrow.end) / 2;
    const auto runs = solidRowRuns (image, centre);
    ASSERT_EQ (runs.size(), 3u) << "head, dash, dash";
    EXPECT_GT (runs[0].end - runs[0].start, runs[1].end - runs[1].start) << "the head is the longest piece";

    for (const auto& piece : runs)
        EXPECT_EQ (image.getPixelAt (centre, (piece.start + piece.end) / 2).getARGB(), Palette::cream.getARGB());

    // From the capitals' top down to the baseline, as the R beside it.
    const auto arrowRows = inkedRows (image, arrow.start, arrow.end);
    const auto capitalRows = inkedRows (image, capitalR.start, capitalR.end);
    EXPECT_NEAR (arrowRows.start, capitalRows.start, 1);
    EXPECT_NEAR (arrowRows.end, capitalRows.end, 1);

    // As wide as a capital, give or take the head's slope.
    EXPECT_NEAR (arrow.end - arrow.start, capitalR.end - capitalR.start, 4);
}
