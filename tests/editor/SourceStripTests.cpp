#include "../processor/TestAudioFiles.h"

#include "DrawingHelpers.h"
#include "EditorTestHelpers.h"
#include "Fonts.h"
#include "Palette.h"
#include "SourceStrip.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>

namespace
{
    constexpr double rate = 44100.0;
    constexpr int stripWidth = 700;
    constexpr int stripHeight = 200;  // tall enough that the centred hint clears the drips
    const juce::String dot = juce::String (juce::CharPointer_UTF8 ("   \xc2\xb7   "));

    const juce::String idleHint = "CAPTURE the vocal from the track, or drop a wav, mp3, aiff or flac here";
    const juce::String missingFailure = "could not read missing.wav: try a wav, aiff, flac or mp3";

    const juce::ModifierKeys plain (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys shifted (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    /** The well of a strip's size with one text drawn on it as the strip draws its texts. */
    juce::Image wellWithText (const juce::Component& strip, const juce::String& text, const juce::Font& font,
                              juce::Colour colour, juce::Rectangle<int> area, juce::Justification justification)
    {
        return edittest::paintedImage (strip.getWidth(), strip.getHeight(),
                                       [&] (juce::Graphics& g)
                                       {
                                           g.fillAll (Palette::well);
                                           g.setColour (colour);
                                           g.setFont (font);
                                           g.drawText (text, area, justification, true);
                                       });
    }

    /** True when the status line above the wave reads text (its part clear of the outline and the drips). */
    bool statusLineShows (SourceStrip& strip, const juce::String& text)
    {
        const auto width = strip.getWidth();
        const auto expected = wellWithText (strip, text, spaceMonoFont (9.5f).withExtraKerningFactor (0.12f),
                                            Palette::muted, { 10, 2, width - 20, 14 },
                                            juce::Justification::centredLeft);
        return edittest::sameRegion (edittest::paintedComponent (strip), expected, { 10, 3, width - 130, 12 });
    }

    /** True when the hint centred in a strip without source reads text in the colour. */
    bool hintShows (SourceStrip& strip, const juce::String& text, juce::Colour colour)
    {
        const auto expected = wellWithText (strip, text, barlowItalicFont (16.0f), colour, strip.getLocalBounds(),
                                            juce::Justification::centred);
        return edittest::sameRegion (edittest::paintedComponent (strip), expected,
                                     { 4, strip.getHeight() / 2 - 16, strip.getWidth() - 8, 32 });
    }

    /** True when the outline along the bottom and the lower halves of the sides is the strip's rough
        rectangle stroked in the colour at the thickness. */
    bool outlineIs (SourceStrip& strip, juce::Colour colour, float thickness)
    {
        const auto width = strip.getWidth();
        const auto height = strip.getHeight();
        const auto expected = edittest::paintedImage (
            width, height,
            [&] (juce::Graphics& g)
            {
                g.fillAll (Palette::well);
                g.setColour (colour);
                g.strokePath (
                    roughRectPath (strip.getLocalBounds().toFloat().reduced (0.5f), 5, 1.6f, 14.0f),
                    juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            });
        const auto image = edittest::paintedComponent (strip);
        const auto lower = height / 2;

        return edittest::sameRegion (image, expected, { 0, height - 4, width, 4 })
               && edittest::sameRegion (image, expected, { 0, lower, 4, height - lower })
               && edittest::sameRegion (image, expected, { width - 4, lower, 4, height - lower });
    }

    void click (SourceStrip& strip, int x, juce::ModifierKeys modifiers, bool dragged = false)
    {
        const juce::Point<float> position ((float) x, 20.0f);
        strip.mouseUp (edittest::mouseEvent (strip, position, dragged ? position.translated (-30.0f, 0.0f) : position,
                                             modifiers, dragged));
    }

    class SourceStripTest : public testing::Test
    {
    protected:
        SourceStripTest() { strip.setBounds (0, 0, stripWidth, stripHeight); }

        /** A word of two decaying bursts, 1 s long, as a file in the temp folder. */
        juce::File word (const juce::String& name, std::initializer_list<double> starts = { 0.2, 0.6 })
        {
            const auto file = folder.file (name);
            EXPECT_TRUE (proctest::writeAudioFile (file, proctest::burstWord (rate, 1.0, starts), rate));
            return file;
        }

        void loadWord()
        {
            strip.loadFile (word ("take one.wav"));
            ASSERT_EQ (processor.source.getNumSamples(), 44100);
            ASSERT_EQ (processor.onsets.size(), 2u);
        }

        /** A new strip of the fixture's size in a capture state, after a failed load when asked, with a supported
            file hovering over it when asked. */
        std::unique_ptr<SourceStrip> stripIn (int captureState, bool failed, bool hover)
        {
            auto fresh = std::make_unique<SourceStrip> (processor);
            fresh->setBounds (strip.getBounds());
            processor.captureState.store (captureState);

            if (failed)
                fresh->loadFile (folder.file ("missing.wav"));

            if (hover)
                fresh->fileDragEnter ({ "/somewhere/vocal.FLAC" }, 10, 10);

            return fresh;
        }

        juce::String sourceLine() const
        {
            return "TAKE ONE" + dot + juce::String ((int) processor.onsets.size()) + " ONSETS" + dot + "WORD AT "
                   + formatDuration (processor.wordStart / rate) + dot + "click the wave to move it";
        }

        proctest::TempFolder folder;
        CaldervaneProcessor processor;
        juce::uint32 now = 1000;  // the fixture strip's clock, moved by hand
        SourceStrip strip { processor, [this] { return now; } };
    };
}  // namespace

TEST_F (SourceStripTest, HintWithoutSourceFollowsFailureDragAndCapture)
{
    const struct
    {
        const char* name;
        bool failed, hover;
        int captureState;
        juce::String text;
        juce::Colour colour;
    } table[] = {
        { "idle", false, false, CaptureState::idle, idleHint, Palette::muted },
        { "armed", false, false, CaptureState::armed, "armed: play the vocal, the next thing that sounds is the word",
          Palette::muted },
        { "recording", false, false, CaptureState::recording, "recording the word...", Palette::muted },
        { "hover while recording", false, true, CaptureState::recording, "release to load it", Palette::cream },
        { "failure while recording", true, false, CaptureState::recording, missingFailure, Palette::muted },
        { "failure under a hover", true, true, CaptureState::idle, missingFailure, Palette::cream },
    };

    for (const auto& row : table)
    {
        const auto fresh = stripIn (row.captureState, row.failed, row.hover);

        EXPECT_TRUE (hintShows (*fresh, row.text, row.colour)) << row.name;

        // The comparison tells the texts apart: no other row's text matches.
        for (const auto& other : table)
        {
            if (other.text != row.text)
            {
                EXPECT_FALSE (hintShows (*fresh, other.text, row.colour)) << row.name << " shows " << other.name;
            }
        }
    }

    EXPECT_EQ (processor.source.getNumSamples(), 0);  // the failed loads changed nothing
}

TEST_F (SourceStripTest, StatusLineWithSourceShowsCaptureOverFailureOverSourceLine)
{
    loadWord();
    const auto line = sourceLine();
    const auto failure = missingFailure.toUpperCase();

    const struct
    {
        const char* name;
        bool failed;
        int captureState;
        juce::String text;
    } table[] = {
        { "idle", false, CaptureState::idle, line },
        { "captured, not yet taken", false, CaptureState::captured, line },
        { "armed", false, CaptureState::armed, "ARMED: play the vocal" },
        { "recording", false, CaptureState::recording, "RECORDING..." },
        { "failure", true, CaptureState::idle, failure },
        { "failure while armed", true, CaptureState::armed, "ARMED: play the vocal" },
        { "failure while recording", true, CaptureState::recording, "RECORDING..." },
    };

    for (const auto& row : table)
    {
        const auto fresh = stripIn (row.captureState, row.failed, false);

        EXPECT_TRUE (statusLineShows (*fresh, row.text)) << row.name;

        for (const auto& other : table)
        {
            if (other.text != row.text)
            {
                EXPECT_FALSE (statusLineShows (*fresh, other.text)) << row.name << " shows " << other.name;
            }
        }
    }

    // The failed loads left the word as it was.
    EXPECT_EQ (processor.sourceName, "take one");
    EXPECT_EQ (processor.source.getNumSamples(), 44100);
}

TEST_F (SourceStripTest, FailureTextStaysFiveSecondsAndAGoodLoadClearsIt)
{
    loadWord();
    const auto failedAt = now;
    strip.loadFile (folder.file ("missing.wav"));

    // Due 5000 ms after the failure, as the content's timer would find it: kept by every call until the
    // clock has passed it, cleared by the first call after.
    for (const juce::uint32 elapsed : { 0u, 1u, 2500u, 5000u })
    {
        now = failedAt + elapsed;
        strip.expireMessage();
        EXPECT_TRUE (statusLineShows (strip, missingFailure.toUpperCase())) << elapsed << " ms after the failure";
    }

    now = failedAt + 5001;
    strip.expireMessage();
    EXPECT_TRUE (statusLineShows (strip, sourceLine()));

    // A garbage file fails like a missing one and is named with its extension; a good load then
    // removes the text at once.
    auto garbage = folder.file ("notes.TXT");
    garbage.replaceWithText ("not audio");
    strip.loadFile (garbage);
    EXPECT_TRUE (statusLineShows (strip, "COULD NOT READ NOTES.TXT: TRY A WAV, AIFF, FLAC OR MP3"));

    strip.loadFile (word ("take one.wav"));
    EXPECT_TRUE (statusLineShows (strip, sourceLine()));
}

TEST_F (SourceStripTest, OutlineShowsHoverAndCapture)
{
    const auto faint = Palette::cream.withAlpha (0.28f);

    const struct
    {
        const char* name;
        bool withSource, hover;
        int captureState;
        juce::Colour colour;
        float thickness;
    } table[] = {
        { "idle", false, false, CaptureState::idle, faint, 1.0f },
        { "captured, not yet taken", false, false, CaptureState::captured, faint, 1.0f },
        { "armed", false, false, CaptureState::armed, Palette::pink, 2.0f },
        { "recording", true, false, CaptureState::recording, Palette::pink, 2.0f },
        { "hover", false, true, CaptureState::idle, Palette::purpleLight, 2.0f },
        { "hover while armed", true, true, CaptureState::armed, Palette::purpleLight, 2.0f },
        { "source, idle", true, false, CaptureState::idle, faint, 1.0f },
    };

    for (const auto& row : table)
    {
        if (row.withSource && processor.source.getNumSamples() == 0)
            loadWord();

        const auto fresh = stripIn (row.captureState, false, row.hover);

        EXPECT_TRUE (outlineIs (*fresh, row.colour, row.thickness)) << row.name;
        EXPECT_FALSE (outlineIs (*fresh, row.colour, 3.0f - row.thickness)) << row.name;
    }

    // A hover over a strip with a source leaves its status line alone; leaving ends the hover.
    processor.captureState.store (CaptureState::idle);
    strip.fileDragEnter ({ "/somewhere/vocal.wav" }, 10, 10);
    EXPECT_TRUE (statusLineShows (strip, sourceLine()));
    strip.fileDragExit ({ "/somewhere/vocal.wav" });
    EXPECT_TRUE (outlineIs (strip, faint, 1.0f));
}

TEST_F (SourceStripTest, WithoutSourceHoverAndExitSwapTheHint)
{
    strip.fileDragEnter ({ "/somewhere/vocal.wav" }, 10, 10);
    EXPECT_TRUE (hintShows (strip, "release to load it", Palette::cream));
    EXPECT_TRUE (outlineIs (strip, Palette::purpleLight, 2.0f));

    strip.fileDragExit ({ "/somewhere/vocal.wav" });
    EXPECT_TRUE (hintShows (strip, idleHint, Palette::muted));
    EXPECT_TRUE (outlineIs (strip, Palette::cream.withAlpha (0.28f), 1.0f));
}

TEST_F (SourceStripTest, ClickPlacesTheWordStartAtTheSampleUnderTheMouse)
{
    // Without a source a moved press does nothing either. (A plain click would open the chooser,
    // which needs a display.)
    processor.wordStart = 123;
    click (strip, 179, shifted, true);
    EXPECT_EQ (processor.wordStart, 123);

    loadWord();
    constexpr int last = 44099;

    // Shift-clicks place the sample itself: (x - 8) / max (1, width - 16) x 44100, held inside the source.
    const struct
    {
        int width, x, sample;
    } table[] = {
        { stripWidth, -5, 0 },
        { stripWidth, 0, 0 },
        { stripWidth, 8, 0 },
        { stripWidth, 179, 11025 },
        { stripWidth, 350, 22050 },
        { stripWidth, 691, 44035 },
        { stripWidth, 692, last },
        { stripWidth, 5000, last },
        { 18, 9, 22050 },
        { 17, 9, last },
        { 16, 9, last },
        { 16, 8, 0 },
        { 16, 3, 0 },
        { 5, 9, last },
        { 0, 0, 0 },
        { 0, 40, last },
    };

    for (const auto& row : table)
    {
        strip.setSize (row.width, stripHeight);
        processor.setWordStart (30000, false);
        click (strip, row.x, shifted);
        EXPECT_EQ (processor.wordStart, row.sample) << "width " << row.width << ", x " << row.x;
    }

    strip.setSize (stripWidth, stripHeight);

    // A plain click snaps to an onset within 60 ms: 11025 is 50 ms after the first; 22050 is
    // 100 ms from the nearest and stays.
    const auto firstOnset = processor.onsets.front().position;
    ASSERT_NEAR (firstOnset, 8820, 300);
    click (strip, 179, plain);
    EXPECT_EQ (processor.wordStart, firstOnset);
    click (strip, 350, plain);
    EXPECT_EQ (processor.wordStart, 22050);

    // A press that moved before the release places nothing.
    click (strip, 179, shifted, true);
    click (strip, 179, plain, true);
    EXPECT_EQ (processor.wordStart, 22050);
}

TEST_F (SourceStripTest, AcceptsDragsWhoseFirstFileHasAReadableExtension)
{
    const struct
    {
        const char* path;
        bool supported;
    } table[] = {
        { "/words/take.wav", true },      { "/words/TAKE.WAV", true },
        { "/words/take.Flac", true },     { "/words/take.aiff", true },
        { "/words/take.mp3", true },      { "/words/take.ogg", true },
        { "/words/take.two.aif", true },  { "/words/take", false },
        { "/words/take.txt", false },     { "/words/take.", false },
        { "/words/take.wav.txt", false }, { "/words.wav/take", false },
        { "/words/take.flac2", false },   { "", false },
    };

    for (const auto& row : table)
    {
        EXPECT_EQ (strip.isSupportedFile (row.path), row.supported) << row.path;
        EXPECT_EQ (strip.isInterestedInFileDrag ({ row.path }), row.supported) << row.path;
        EXPECT_EQ (strip.isInterestedInFileDrag ({ row.path, "/words/other.wav" }), row.supported) << row.path;
    }

    EXPECT_FALSE (strip.isInterestedInFileDrag ({}));
}

TEST_F (SourceStripTest, DropLoadsOnlyTheFirstFile)
{
    const auto first = word ("first.wav").getFullPathName();
    const auto second = word ("second.wav", { 0.1 }).getFullPathName();

    strip.fileDragEnter ({ first, second }, 10, 10);
    strip.filesDropped ({ first, second }, 10, 10);
    EXPECT_EQ (processor.sourceName, "first");
    EXPECT_TRUE (outlineIs (strip, Palette::cream.withAlpha (0.28f), 1.0f));  // the hover ended with the drop

    // A first file that cannot be read fails the drop, however good the rest.
    const auto missing = folder.file ("missing.wav").getFullPathName();
    strip.filesDropped ({ missing, second }, 10, 10);
    EXPECT_EQ (processor.sourceName, "first");
    EXPECT_TRUE (statusLineShows (strip, missingFailure.toUpperCase()));

    strip.filesDropped ({}, 10, 10);
    EXPECT_EQ (processor.sourceName, "first");
}

TEST_F (SourceStripTest, WaveMarksLandOnTheirSamples)
{
    loadWord();
    const auto blend = [] (juce::Colour colour)
    {
        return edittest::paintedImage (1, 1,
                                       [colour] (juce::Graphics& g)
                                       {
                                           g.fillAll (Palette::well);
                                           g.setColour (colour);
                                           g.fillRect (0, 0, 1, 1);
                                       })
            .getPixelAt (0, 0);
    };
    const auto tick = blend (Palette::purpleLight.withAlpha (0.7f));

    // The word line at 11025 of 44100 samples over a wave 684 wide from x = 8: column 179.
    processor.setWordStart (11025, false);
    const auto firstTick = (int) (8.0f + (float) processor.onsets.front().position / 44100.0f * 684.0f);
    auto image = edittest::paintedComponent (strip);
    EXPECT_EQ (image.getPixelAt (179, 100), Palette::gold);
    EXPECT_NE (image.getPixelAt (178, 100), Palette::gold);
    EXPECT_EQ (image.getPixelAt (firstTick, 16), tick);
    EXPECT_EQ (image.getPixelAt (firstTick, 23), tick);
    EXPECT_EQ (image.getPixelAt (firstTick, 24), Palette::well);

    // A region reaching past the end stops at the last sample, and one that narrow is 2 wide.
    processor.setWordStart (44099, false);
    auto* wordLength = processor.apvts.getParameter (ParamIDs::wordLen);
    wordLength->setValueNotifyingHost (wordLength->convertTo0to1 (500.0f));
    image = edittest::paintedComponent (strip);
    EXPECT_EQ (image.getPixelAt (691, 100), Palette::gold);
    EXPECT_NE (image.getPixelAt (693, 100), Palette::well);
    EXPECT_EQ (image.getPixelAt (694, 100), Palette::well);

    // A strip too low for a wave keeps its ticks 8 tall and draws no word line.
    strip.setSize (stripWidth, 28);
    image = edittest::paintedComponent (strip);
    EXPECT_EQ (image.getPixelAt (firstTick, 20), tick);
    EXPECT_EQ (image.getPixelAt (179, 20), Palette::well);
}

TEST_F (SourceStripTest, PaintsAnySizeAndAnyWordStartSafely)
{
    loadWord();
    const auto numSamples = processor.source.getNumSamples();

    const struct
    {
        int width, height;
    } sizes[] = {
        { 0, 0 }, { 1, 1 }, { 16, 28 }, { 17, 29 }, { 8, 200 }, { stripWidth, 10 }, { stripWidth, stripHeight },
    };

    for (const auto start : { 0, numSamples - 1, numSamples, numSamples + 5000, INT_MAX - 1, INT_MAX })
    {
        for (const auto emptyOverview : { false, true })
        {
            processor.wordStart = start;

            if (emptyOverview)
                processor.sourceOverview.clear();

            for (const auto& size : sizes)
            {
                strip.setSize (size.width, size.height);
                const auto image = edittest::paintedImage (juce::jmax (1, size.width), juce::jmax (1, size.height),
                                                           [this] (juce::Graphics& g) { strip.paint (g); });
                EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 255)
                    << size.width << " x " << size.height << ", word start " << start;
            }
        }
    }
}
