#include "../processor/TestAudioFiles.h"
#include "DragTestHelpers.h"
#include "DrawingHelpers.h"
#include "Fonts.h"
#include "Palette.h"
#include "ResultStrip.h"

#include <gtest/gtest.h>

namespace
{
    // 1012 wide: the wave area is 1000 pixels, one per sample of a hand-made render of 1000 samples.
    constexpr int stripWidth = 1012;
    constexpr int stripHeight = 100;
    // The 12 pixels beyond the wave area are split evenly, so sample n of a 1000-sample render
    // falls on column 6 + n.
    constexpr int areaLeft = 6;
    // Half the height, clear of the file line at the top and the WORD marker at the bottom, so
    // only lines and wave are sampled here.
    constexpr int middleRow = 50;

    /** A render filled by hand: no waveform, so only the grid, the texts and the play head show. */
    RenderResult handMadeRender (int length, int stepSamples, int buildSamples)
    {
        // The sample values are never filled in, so tests using this render compare nothing that
        // depends on them. A length of 0 still gives a non-null buffer, which keeps the two
        // "nothing to show" conditions separate.
        RenderResult result;
        result.buffer = std::make_shared<juce::AudioBuffer<float>> (2, length);
        result.length = length;
        result.stepSamples = stepSamples;
        result.buildSamples = buildSamples;
        result.description = "DELAY 4x1/8t PHONE 128bpm";
        result.sampleRate = 44100.0;
        return result;
    }

    juce::Image painted (ResultStrip& strip)
    {
        return edittest::paintedComponent (strip);
    }

    /** What the strip's fill leaves under a shape drawn in colour. */
    juce::Colour overFill (juce::Colour colour)
    {
        // Passing transparent black yields the bare fill, which is how tests assert that nothing
        // was drawn at a pixel.
        return edittest::layeredPixel ({ Palette::well.withAlpha (0.8f), colour });
    }

    /** The strip's fill with text drawn over it, as the strip would draw it. */
    juce::Image textOverFill (const juce::String& text, const juce::Font& font, juce::Colour colour,
                              juce::Rectangle<int> area, juce::Justification justification)
    {
        return edittest::paintedImage (stripWidth, stripHeight,
                                       [&] (juce::Graphics& g)
                                       {
                                           g.setColour (Palette::well.withAlpha (0.8f));
                                           g.fillRect (0, 0, stripWidth, stripHeight);
                                           g.setColour (colour);
                                           g.setFont (font);
                                           g.drawText (text, area, justification, true);
                                       });
    }

    // Member order matters: wordFile is made from words, and strip holds on to processor, so each
    // must be declared after what it uses. Destruction runs in reverse, ending the strip before
    // its processor.
    class ResultStripTest : public testing::Test
    {
    protected:
        ResultStripTest() { strip.setSize (stripWidth, stripHeight); }

        // Runs even when an assertion has ended the test early, so leftover exports cannot upset
        // the counts of the next test.
        ~ResultStripTest() override { edittest::removeExportedFiles(); }

        /** A real word, loaded from a file and rendered as the processor's timer would. */
        void renderWord()
        {
            // The word lasts 0.6 s with one burst at 0.1 s. ASSERT macros return from the
            // enclosing function, so this helper has to return void.
            ASSERT_TRUE (proctest::writeAudioFile (wordFile, proctest::burstWord (44100.0, 0.6, { 0.1 }), 44100.0));
            ASSERT_TRUE (processor.loadSourceFile (wordFile, true));
            // Called directly, so the render is ready on return and no message loop has to run.
            processor.timerCallback();
            ASSERT_NE (processor.result.buffer, nullptr);
            ASSERT_GT (processor.result.length, 0);
        }

        proctest::TempFolder words;
        juce::File wordFile = words.file ("word.wav");
        CaldervaneProcessor processor;
        ResultStrip strip { processor };
    };
}  // namespace

TEST_F (ResultStripTest, ShowsTheHintAndDragsNothingUntilSomethingIsRendered)
{
    const auto hint = textOverFill ("nothing rendered yet: capture or drop a vocal", barlowItalicFont (14.0f),
                                    Palette::muted, { 0, 0, stripWidth, stripHeight }, juce::Justification::centred);
    const auto inside = juce::Rectangle<int> (stripWidth, stripHeight).reduced (4);

    const struct
    {
        const char* state;
        std::function<void (CaldervaneProcessor&)> setUp;
    } table[] = {
        { "before the first render", [] (CaldervaneProcessor&) {} },
        { "after a render of no source", [] (CaldervaneProcessor& p) { p.rebuildRiser(); } },
        { "a render of length 0", [] (CaldervaneProcessor& p) { p.result = handMadeRender (0, 100, 800); } },
        { "a length without a buffer",
          [] (CaldervaneProcessor& p)
          {
              p.result = handMadeRender (1000, 100, 800);
              p.result.buffer = nullptr;
          } },
    };

    for (const auto& row : table)
    {
        row.setUp (processor);
        EXPECT_TRUE (edittest::sameRegion (painted (strip), hint, inside)) << row.state;

        edittest::Press press (strip, { 100.0f, 50.0f });
        press.dragBy (40.0f, 0.0f);
        press.release();
        EXPECT_EQ (edittest::exportedFiles(), 0) << row.state;
    }
}

TEST_F (ResultStripTest, GridCountsStepsBackFromTheOnsetEveryFourthBrighter)
{
    // With the onset at sample 800 and steps of 100, step 8 lands exactly on sample 0, so the
    // table also covers a line on the first column of the wave area.
    processor.result = handMadeRender (1000, 100, 800);
    const auto image = painted (strip);

    const struct
    {
        int step;
        juce::Colour line;
    } table[] = {
        { 0, Palette::gold.withAlpha (0.8f) },   { 1, Palette::cream.withAlpha (0.06f) },
        { 2, Palette::cream.withAlpha (0.06f) }, { 3, Palette::cream.withAlpha (0.06f) },
        { 4, Palette::cream.withAlpha (0.16f) }, { 5, Palette::cream.withAlpha (0.06f) },
        { 6, Palette::cream.withAlpha (0.06f) }, { 7, Palette::cream.withAlpha (0.06f) },
        { 8, Palette::cream.withAlpha (0.16f) },
    };

    for (const auto& row : table)
    {
        // Step 4 gives 6 + 800 - 400 = column 406, one of the brighter lines.
        const auto x = areaLeft + 800 - 100 * row.step;
        EXPECT_EQ (image.getPixelAt (x, middleRow), overFill (row.line)) << "step " << row.step;
        // For step 0 this samples column 856, to the right of the onset, and so shows that the
        // grid does not continue past it.
        EXPECT_EQ (image.getPixelAt (x + 50, middleRow), overFill (juce::Colours::transparentBlack))
            << "between steps " << row.step - 1 << " and " << row.step;
    }

    // The lines span the wave area only.
    EXPECT_EQ (image.getPixelAt (areaLeft + 800, 6), overFill (Palette::gold.withAlpha (0.8f)));
    // The wave area keeps 6 pixels free above and below, covering rows 6 to 93 of 100; row 93 is
    // its last.
    EXPECT_EQ (image.getPixelAt (areaLeft + 800, 93), overFill (Palette::gold.withAlpha (0.8f)));
    EXPECT_EQ (image.getPixelAt (areaLeft + 800, 95), overFill (juce::Colours::transparentBlack));
}

TEST_F (ResultStripTest, StepsBelowOneSampleStillEndTheGrid)
{
    // Zero would never advance the walk back from the onset and a negative step would move away
    // from the start, so both must act as a step of 1.
    for (const auto step : { 0, -5 })
    {
        processor.result = handMadeRender (1000, step, 800);
        const auto image = painted (strip);

        // Walked back one sample at a time: every column from the onset to the start is a line.
        EXPECT_EQ (image.getPixelAt (areaLeft + 800, middleRow), overFill (Palette::gold.withAlpha (0.8f)));
        // Four one-sample steps back from the onset, hence the brighter line; column 799 below is
        // one step back and faint.
        EXPECT_EQ (image.getPixelAt (areaLeft + 796, middleRow), overFill (Palette::cream.withAlpha (0.16f)));
        EXPECT_EQ (image.getPixelAt (areaLeft + 799, middleRow), overFill (Palette::cream.withAlpha (0.06f)));
    }
}

TEST_F (ResultStripTest, PlayHeadFollowsThePreviewOnlyWhilePlaying)
{
    // One line at the onset, far right, so the play head crosses nothing else.
    processor.result = handMadeRender (1000, 1000, 950);
    processor.previewLength = 1000;
    const auto pink = overFill (Palette::pink);

    const struct
    {
        bool playing;
        int position;
        int expectedX;  // -1: no play head
    } table[] = {
        { true, 0, areaLeft }, { true, 250, areaLeft + 250 }, { true, 1999, areaLeft + 1000 }, { true, -300, areaLeft },
        { false, 250, -1 },
    };

    for (const auto& row : table)
    {
        processor.previewPlaying = row.playing;
        processor.previewPosition = row.position;
        const auto image = painted (strip);

        for (int x = areaLeft; x <= areaLeft + 1000; ++x)
        {
            if (x == areaLeft + 950)
                continue;  // the onset line

            EXPECT_EQ (image.getPixelAt (x, middleRow) == pink, x == row.expectedX)
                << "playing " << row.playing << " at " << row.position << ", column " << x;
        }
    }
}

TEST_F (ResultStripTest, FileLineDescribesTheRenderAndWordMarksTheOnset)
{
    // 66150 samples at 44100 Hz: 1.50 s. The onset lands on column 6 + 900.
    processor.result = handMadeRender (66150, 66150, 59535);
    const auto image = painted (strip);
    const auto font = spaceMonoFont (9.0f).withExtraKerningFactor (0.14f);

    const auto fileLine = juce::String (juce::CharPointer_UTF8 (
        "DELAY 4x1/8t PHONE 128bpm  \xc2\xb7  1.50 s  \xc2\xb7  DRAG OUT, DROP ITS END ON THE WORD"));
    const juce::Rectangle<int> lineArea (8, 2, stripWidth - 16, 12);
    EXPECT_TRUE (edittest::sameRegion (
        image, textOverFill (fileLine, font, Palette::muted, lineArea, juce::Justification::centredLeft),
        { 8, 3, 800, 11 }));

    // The text box ends at column 902, 4 pixels short of the onset line at 906. The compared
    // region stops at 904, so the line itself stays out of it.
    const juce::Rectangle<int> markerArea (areaLeft + 900 - 44, 94 - 12, 40, 11);
    EXPECT_TRUE (edittest::sameRegion (
        image, textOverFill ("WORD", font, Palette::gold, markerArea, juce::Justification::centredRight),
        { areaLeft + 900 - 60, 60, 58, 34 }));
}

TEST_F (ResultStripTest, EmptyAndTinySizesPaint)
{
    processor.result = handMadeRender (1000, 100, 800);
    processor.previewPlaying = true;

    // The wave area shrinks to nothing and every coordinate stays finite; whatever else still fits, the fill
    // covers every pixel of the strip. Painted into a larger image through the strip's clip, as JUCE paints a
    // component, since a strip of no size has no image of its own.
    for (const auto size : { juce::Point<int> (0, 0), { 1, 1 }, { 12, 12 }, { 13, 3 }, { 5, 100 }, { 300, 8 } })
    {
        strip.setSize (size.x, size.y);
        const auto image = edittest::paintedImage (400, 120,
                                                   [this] (juce::Graphics& g)
                                                   {
                                                       g.reduceClipRegion (strip.getLocalBounds());
                                                       strip.paint (g);
                                                   });

        EXPECT_EQ (edittest::paintedPixels (image), size.x * size.y) << size.toString();
    }
}

TEST_F (ResultStripTest, RenderedWordShowsItsWaveform)
{
    renderWord();
    const auto image = painted (strip);
    const auto wave = overFill (Palette::purpleLight);
    auto waveColumns = 0;

    for (int x = areaLeft; x < stripWidth - areaLeft; ++x)
        waveColumns += image.getPixelAt (x, middleRow) == wave ? 1 : 0;

    // Out of 1000 columns, more than half must show the plain wave colour. Columns the wave does
    // not reach, or where something else is painted over it, are not counted.
    EXPECT_GT (waveColumns, 500);
}

TEST_F (ResultStripTest, DragExportsOncePerPressFromEightPixels)
{
    renderWord();

    const struct
    {
        // Distance is measured in a straight line and rounds to whole pixels: 7.4 stays below
        // eight, 7.5 counts as eight, and the diagonal 5, 5 is only 7.07.
        float dx, dy;
        bool exports;
    } table[] = {
        { 7.0f, 0.0f, false }, { 0.0f, -7.4f, false }, { 5.0f, 5.0f, false },  // 7.07
        { 7.5f, 0.0f, true },  { 0.0f, 8.0f, true },   { -6.0f, 6.0f, true },  // 8.49
        { 40.0f, 0.0f, true },
    };

    for (const auto& row : table)
    {
        edittest::Press press (strip, { 500.0f, 50.0f });
        press.dragBy (row.dx, row.dy);
        EXPECT_EQ (edittest::exportedFiles(), row.exports ? 1 : 0) << row.dx << ", " << row.dy;

        // A deleted export would be written again by a second attempt: the rest of the press makes none.
        edittest::removeExportedFiles();
        press.dragBy (row.dx * 2.0f, row.dy * 2.0f + 20.0f);
        // By this drag the rows that began too short are well past eight pixels, so they must have
        // exported once; being short at first does not use up the press.
        press.dragBy (100.0f, 30.0f);
        EXPECT_EQ (edittest::exportedFiles(), row.exports ? 0 : 1) << row.dx << ", " << row.dy << " then further";

        press.release();
        edittest::removeExportedFiles();
    }
}

TEST_F (ResultStripTest, EveryPressTriesAgain)
{
    renderWord();

    edittest::Press first (strip, { 500.0f, 50.0f });
    first.dragBy (20.0f, 0.0f);
    const auto exported = processor.lastExportFile;
    EXPECT_TRUE (exported.existsAsFile());
    first.release();

    // The same render hands out the same file.
    edittest::Press second (strip, { 200.0f, 50.0f });
    // The earlier export is still on disk, so the path stays the same and the count stays at 1.
    second.dragBy (0.0f, 20.0f);
    EXPECT_EQ (processor.lastExportFile, exported);
    EXPECT_EQ (edittest::exportedFiles(), 1);

    // A press that follows without a release starts a new gesture too.
    edittest::removeExportedFiles();
    // The second press is still held here. With its file deleted, a count of 1 proves that this
    // press exported again.
    edittest::Press third (strip, { 300.0f, 50.0f });
    third.dragBy (20.0f, 0.0f);
    EXPECT_EQ (edittest::exportedFiles(), 1);
    third.release();
}
