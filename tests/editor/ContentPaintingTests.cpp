#include "ContentFixture.h"
#include "Palette.h"

namespace
{
    // Built from code points, so the strings don't depend on how the compiler reads the source
    // file's encoding.
    const juce::String dot = juce::String::charToString (0x00b7);
    const juce::String times = juce::String::charToString (0x00d7);

    struct ContentPaintingTest : ContentTest
    {
        // Takes a value in the parameter's own units, such as 140 for the tempo, and converts it,
        // because setValueNotifyingHost expects 0 to 1. Listeners are told, as they are when a
        // host automates the parameter.
        void setRaw (const juce::String& parameterID, float value)
        {
            auto* parameter = processor.apvts.getParameter (parameterID);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        // Stands in for a host's playhead. The tempo stays valid until a test clears the flag.
        void hostReports (double bpm)
        {
            processor.hostBpm = bpm;
            processor.hostBpmValid = true;
        }

        // Runs one tick and returns the areas it asked to repaint, in the content's coordinates.
        // Repaints of visible children pass up through their parent, so they are in the list too,
        // and an empty list means that nothing in the window changed.
        std::vector<juce::Rectangle<int>> tickRepaints()
        {
            return RepaintRecorder::during (content, [this] { content.timerCallback(); });
        }

        // True only if a single area holds the whole target; two areas that cover it between them
        // don't count.
        static bool anyCovers (const std::vector<juce::Rectangle<int>>& areas, juce::Rectangle<int> target)
        {
            return std::any_of (areas.begin(), areas.end(), [target] (auto area) { return area.contains (target); });
        }
    };
}  // namespace

TEST_F (ContentPaintingTest, HeaderTellsWhereTheTempoComesFrom)
{
    struct Case
    {
        bool sync;
        std::optional<double> hostBpm;
        juce::String header, caption;
        bool knobEnabled;
    };

    // The host's tempo counts only if sync is on, the host reports one and it is in range;
    // otherwise the knob's 140 applies. Only the first case meets all three, so only there is the
    // knob disabled. Its 99.6 is shown rounded to 100.
    const Case cases[] = {
        { true, 99.6, "100 BPM FROM HOST", "HOST 100", false },
        { true, 1000.0, "HOST TEMPO OUT OF RANGE, KNOB 140 BPM", "BPM", true },
        { false, 99.6, "140 BPM", "BPM", true },
        { true, std::nullopt, "140 BPM", "BPM", true },
    };

    for (const auto& c : cases)
    {
        setRaw (ParamIDs::sync, c.sync ? 1.0f : 0.0f);
        setRaw (ParamIDs::bpm, 140.0f);
        // Without this, the last case would inherit the tempo that an earlier one reported.
        processor.hostBpmValid = false;

        if (c.hostBpm.has_value())
            hostReports (*c.hostBpm);

        content.timerCallback();
        EXPECT_EQ (CaldervaneContent::tempoText (processor.getTempoSource(), processor.getCurrentTempo()), c.header);
        EXPECT_EQ (content.bpmLabel.getText(), c.caption) << c.header;
        EXPECT_EQ (content.bpmKnob.isEnabled(), c.knobEnabled) << c.header;
    }
}

TEST_F (ContentPaintingTest, SummaryNamesTheBuildUpAndItsDuration)
{
    struct Case
    {
        bool dotted, triplet;
        juce::String text;
    };

    const Case cases[] = {
        { false, false, "8 " + times + " 1/16  " + dot + "  857 ms" },
        { true, false, "8 " + times + " 1/16 dotted  " + dot + "  1.29 s" },
        { false, true, "8 " + times + " 1/16 triplet  " + dot + "  571 ms" },
        { true, true, "8 " + times + " 1/16 dotted  " + dot + "  1.29 s" },
    };

    for (const auto& c : cases)
    {
        RiserSettings settings;
        settings.count = 8;
        settings.grid = RiserGrid::sixteenth;
        settings.bpm = 140.0;
        settings.dotted = c.dotted;
        settings.triplet = c.triplet;
        EXPECT_EQ (CaldervaneContent::summaryText (settings), c.text);
    }
}

TEST_F (ContentPaintingTest, CaptureButtonFollowsTheCaptureAndRepaintsTheStripWhileActiveAndOnceAfter)
{
    struct Case
    {
        int state;
        const char* text;
        bool active, repaints;
    };

    // Ticks in this order: the strip is repainted while the capture is active, in the tick where
    // it stops, and not in a quiet tick after that.
    const Case cases[] = {
        { CaptureState::armed, "ARMED...", true, true },    { CaptureState::recording, "RECORDING", true, true },
        { CaptureState::captured, "CAPTURE", false, true }, { CaptureState::idle, "CAPTURE", false, false },
        { CaptureState::armed, "ARMED...", true, true },    { CaptureState::idle, "CAPTURE", false, true },
        { CaptureState::idle, "CAPTURE", false, false },
    };

    for (const auto& c : cases)
    {
        processor.captureState = c.state;
        const auto stripRepaints = RepaintRecorder::during (content.sourceStrip, [this] { content.timerCallback(); });

        EXPECT_EQ (content.captureButton.getButtonText(), c.text);
        EXPECT_EQ (content.captureButton.getToggleState(), c.active) << c.text;
        EXPECT_EQ (content.captureButton.findColour (juce::TextButton::buttonColourId),
                   c.active ? Palette::pink : Palette::purple)
            << c.text;
        EXPECT_EQ (! stripRepaints.empty(), c.repaints) << c.text;
    }
}

TEST_F (ContentPaintingTest, DisarmRepaintsTheWholeSourceStripOutOfItsArmedLook)
{
    const auto idleLook = edittest::paintedComponent (content.sourceStrip);

    processor.captureState = CaptureState::armed;
    content.timerCallback();
    ASSERT_FALSE (edittest::samePixels (edittest::paintedComponent (content.sourceStrip), idleLook));

    processor.captureState = CaptureState::idle;  // disarmed before anything sounded: no change message
    const auto repaints = RepaintRecorder::during (content.sourceStrip, [this] { content.timerCallback(); });
    ASSERT_EQ (repaints.size(), 1u);
    EXPECT_EQ (repaints.front(), content.sourceStrip.getLocalBounds());
    EXPECT_TRUE (edittest::samePixels (edittest::paintedComponent (content.sourceStrip), idleLook));
}

TEST_F (ContentPaintingTest, ListenFollowsThePreviewWithinOneTickAndTheStripLosesItsPlayHead)
{
    // A riser to play, its head a third of the way in.
    processor.result.buffer = std::make_shared<juce::AudioBuffer<float>> (2, 3000);
    processor.result.buffer->clear();
    processor.result.length = 3000;
    processor.result.overview.assign (500, 0.0f);
    processor.previewPosition = 1000;
    processor.previewLength = 3000;
    const auto withoutHead = edittest::paintedComponent (content.resultStrip);

    processor.previewPlaying = true;
    const auto whilePlaying = RepaintRecorder::during (content.resultStrip, [this] { content.timerCallback(); });
    EXPECT_TRUE (content.listenButton.getToggleState());
    EXPECT_FALSE (whilePlaying.empty());
    ASSERT_FALSE (edittest::samePixels (edittest::paintedComponent (content.resultStrip), withoutHead));

    // The head moves while it plays.
    processor.previewPosition = 2000;
    EXPECT_FALSE (RepaintRecorder::during (content.resultStrip, [this] { content.timerCallback(); }).empty());

    processor.previewPlaying = false;  // the riser ended on the audio thread
    const auto stopped = RepaintRecorder::during (content.resultStrip, [this] { content.timerCallback(); });
    EXPECT_FALSE (content.listenButton.getToggleState());
    ASSERT_EQ (stopped.size(), 1u);
    EXPECT_EQ (stopped.front(), content.resultStrip.getLocalBounds());
    EXPECT_TRUE (edittest::samePixels (edittest::paintedComponent (content.resultStrip), withoutHead));

    EXPECT_TRUE (RepaintRecorder::during (content.resultStrip, [this] { content.timerCallback(); }).empty());
}

TEST_F (ContentPaintingTest, ModeThatIsNotANumberShowsTheDefaultModesCaption)
{
    setRaw (ParamIDs::mode, (float) RiserMode::delay);
    content.timerCallback();
    ASSERT_EQ (content.lengthLabel.getText(), "REPEATS");

    // A host or a state can leave NaN in the raw value; the default mode is REVERB.
    processor.apvts.getRawParameterValue (ParamIDs::mode)->store (std::numeric_limits<float>::quiet_NaN());
    content.timerCallback();
    EXPECT_EQ (content.lengthLabel.getText(), "LENGTH");
    edittest::paintedComponent (content);
}

TEST_F (ContentPaintingTest, ModeChangesTheCaptionAndRepaintsSummaryAndDescription)
{
    const auto summaryAndDescription = content.summaryArea.getUnion (content.summaryArea.translated (0, 14));

    setRaw (ParamIDs::mode, (float) RiserMode::delay);
    EXPECT_TRUE (anyCovers (tickRepaints(), summaryAndDescription));
    EXPECT_EQ (content.lengthLabel.getText(), "REPEATS");
    EXPECT_TRUE (tickRepaints().empty());  // nothing changed since

    setRaw (ParamIDs::mode, (float) RiserMode::reverb);
    EXPECT_TRUE (anyCovers (tickRepaints(), summaryAndDescription));
    EXPECT_EQ (content.lengthLabel.getText(), "LENGTH");
}

TEST_F (ContentPaintingTest, TempoAreaIsRepaintedOnlyForMovesAboveAHundredthOfABeat)
{
    setRaw (ParamIDs::sync, 1.0f);
    hostReports (120.0);
    // Makes 120 the tempo that later ticks are compared with.
    tickRepaints();

    hostReports (120.005);
    EXPECT_FALSE (anyCovers (tickRepaints(), content.tempoArea));

    // 0.025 above the first tempo and 0.02 above the second, so it counts as a move whichever of
    // them the content compares with.
    hostReports (120.025);
    const auto moved = tickRepaints();
    // Counts areas equal to the tempo area, so a larger repaint or a second one would fail.
    EXPECT_EQ (std::count (moved.begin(), moved.end(), content.tempoArea), 1);
    EXPECT_TRUE (tickRepaints().empty());

    // The same tempo from another source still counts as a change.
    setRaw (ParamIDs::sync, 0.0f);
    // Knob and host both say 120. Switching sync on then changes only the source, and that alone
    // has to trigger the repaint.
    setRaw (ParamIDs::bpm, 120.0f);
    hostReports (120.0);
    tickRepaints();
    setRaw (ParamIDs::sync, 1.0f);
    EXPECT_TRUE (anyCovers (tickRepaints(), content.tempoArea));
}

TEST_F (ContentPaintingTest, WindowPaintsTheSameEveryTimeInThePalettesColours)
{
    const auto first = edittest::paintedComponent (content);
    const auto second = edittest::paintedComponent (content);
    ASSERT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 900, 560));
    EXPECT_TRUE (edittest::samePixels (first, second));

    // Opaque fills: the panels and the source strip's well.
    EXPECT_EQ (first.getPixelAt (400, 372), Palette::panel);
    EXPECT_EQ (first.getPixelAt (700, 172), Palette::panel);
    EXPECT_EQ (first.getPixelAt (300, 158), Palette::well);

    // Outside the panels the background shows under the faint rings.
    EXPECT_LE (channelDistance (first.getPixelAt (4, 300), Palette::background), 24);

    // The title: pink inside its outline, gold where only its shadow is. Where the wobbled outline crosses
    // itself the edges blend a little, so a few pixels are only close to the colour.
    const auto titleBounds = content.titlePath.getBounds().expanded (4.0f);
    int titlePixels = 0, pinkPixels = 0, shadowPixels = 0, goldPixels = 0;

    for (auto y = (int) titleBounds.getY(); y < (int) titleBounds.getBottom(); ++y)
    {
        for (auto x = (int) titleBounds.getX(); x < (int) titleBounds.getRight(); ++x)
        {
            const juce::Point<float> centre ((float) x + 0.5f, (float) y + 0.5f);
            const auto containedAround = [&centre] (const juce::Path& path, float margin)
            {
                auto count = 0;

                for (const auto offset :
                     { juce::Point<float> (0, 0), { margin, 0 }, { -margin, 0 }, { 0, margin }, { 0, -margin } })
                    count += path.contains (centre + offset, 0.05f) ? 1 : 0;

                return count;
            };
            const auto within = [&] (const juce::Path& path, float margin)
            { return containedAround (path, margin) == 5; };
            const auto pixel = first.getPixelAt (x, y);

            if (within (content.titlePath, 1.0f))
            {
                ++titlePixels;
                pinkPixels += channelDistance (pixel, Palette::pink) <= 32 ? 1 : 0;
            }
            else if (within (content.titleShadowPath, 1.0f) && containedAround (content.titlePath, 1.5f) == 0)
            {
                ++shadowPixels;
                goldPixels += channelDistance (pixel, Palette::gold) <= 32 ? 1 : 0;
            }
        }
    }

    EXPECT_GT (titlePixels, 1000);
    EXPECT_GT (shadowPixels, 100);
    EXPECT_GE (pinkPixels, titlePixels * 98 / 100);
    EXPECT_GE (goldPixels, shadowPixels * 98 / 100);

    // The header's rule: gold along the whole header within a pixel or two of y 59, and nowhere just above or
    // below it.
    const auto goldish = [&first] (int x, int y)
    {
        const auto pixel = first.getPixelAt (x, y);
        return pixel.getRed() - pixel.getBlue() >= 60 && pixel.getGreen() >= 70;
    };

    for (const auto x : { 20, 300, 600, 880 })
    {
        auto onRule = false;

        for (int y = 57; y <= 61; ++y)
            onRule = onRule || goldish (x, y);

        EXPECT_TRUE (onRule) << x;
        EXPECT_FALSE (goldish (x, 54) || goldish (x, 64)) << x;
    }
}

TEST_F (ContentPaintingTest, ChangeMessagesRepaintTheWholeContent)
{
    // Called directly, because a real change message is delivered later by the message loop.
    const auto areas = RepaintRecorder::during (content, [this] { content.changeListenerCallback (&processor); });
    EXPECT_TRUE (anyCovers (areas, content.getLocalBounds()));
}
