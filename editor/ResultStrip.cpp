#include "ResultStrip.h"
#include "DrawingHelpers.h"
#include "ExternalFileDrag.h"
#include "Fonts.h"
#include "Palette.h"

#include <cmath>

namespace
{
    /** The grid back from the word's onset: the onset itself in gold, every fourth step brighter. Steps below one
        sample count as one, so the walk back always ends. */
    void drawGrid (juce::Graphics& g, juce::Rectangle<int> area, const RenderResult& result, float pixelsPerSample)
    {
        const auto step = juce::jmax (1, result.stepSamples);

        // With 48000 build samples and a step of 12000 the lines fall at 48000, 36000, 24000,
        // 12000 and 0, and the last, i = 4, is a brighter one. A negative build length draws none.
        for (int u = result.buildSamples, i = 0; u >= 0; u -= step, ++i)
        {
            if (i == 0)
                g.setColour (Palette::gold.withAlpha (0.8f));
            else
                g.setColour (Palette::cream.withAlpha (i % 4 == 0 ? 0.16f : 0.06f));

            g.drawVerticalLine ((int) ((float) area.getX() + (float) u * pixelsPerSample), (float) area.getY(),
                                (float) area.getBottom());
        }
    }

    /** The preview's play head; a progress that is not a number draws none, one out of range stops at an edge. */
    void drawPlayHead (juce::Graphics& g, juce::Rectangle<int> area, float progress)
    {
        // jlimit would let a NaN through, because its comparisons are all false, and converting
        // that to int is undefined.
        if (! std::isfinite (progress))
            return;

        g.setColour (Palette::pink);
        g.drawVerticalLine ((int) ((float) area.getX() + juce::jlimit (0.0f, 1.0f, progress) * (float) area.getWidth()),
                            (float) area.getY(), (float) area.getBottom());
    }

    juce::String fileLine (const RenderResult& result)
    {
        const auto separator = "  " + juce::String::charToString (0x00b7) + "  ";

        // The riser's own rate: a new word may have arrived since this riser was rendered. A
        // rate of 0 gives an infinite duration, which formats as 0 ms.
        return result.description + separator + formatDuration ((double) result.length / result.sampleRate) + separator
               + "DRAG OUT, DROP ITS END ON THE WORD";
    }
}  // namespace

juce::StringArray exportedRiserPaths (CaldervaneProcessor& processor)
{
    const auto file = processor.exportRiserFile();
    return file.existsAsFile() ? juce::StringArray (file.getFullPathName()) : juce::StringArray();
}

ResultStrip::ResultStrip (CaldervaneProcessor& processorToShow)
    : processor (processorToShow)
{
}

void ResultStrip::mouseDown (const juce::MouseEvent&)
{
    dragStarted = false;
}

void ResultStrip::mouseDrag (const juce::MouseEvent& event)
{
    // The export goes in as a callable, not as a finished list, so that starting the call does not
    // by itself render a file.
    dragFilesOutOncePerPress (dragStarted, event, *this, [this] { return exportedRiserPaths (processor); });
}

void ResultStrip::mouseUp (const juce::MouseEvent&)
{
    dragStarted = false;
}

void ResultStrip::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    g.setColour (Palette::well.withAlpha (0.8f));
    g.fillRect (getLocalBounds());

    g.setColour (Palette::cream.withAlpha (0.24f));
    g.strokePath (roughRectPath (getLocalBounds().toFloat().reduced (0.5f), 61, 1.2f, 14.0f),
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const auto& result = processor.result;

    if (result.buffer == nullptr || result.length <= 0)
    {
        g.setColour (Palette::muted);
        g.setFont (barlowItalicFont (14.0f));
        g.drawText ("nothing rendered yet: capture or drop a vocal", getLocalBounds(), juce::Justification::centred,
                    true);
        return;
    }

    const juce::Rectangle<int> area (6, 6, juce::jmax (width - 12, 0), juce::jmax (height - 12, 0));
    const auto pixelsPerSample = (float) area.getWidth() / (float) result.length;

    drawGrid (g, area, result, pixelsPerSample);
    drawPeaks (g, area, result.overview, Palette::purpleLight, 0.95f);

    if (processor.previewPlaying.load())
        drawPlayHead (g, area, processor.getPreviewProgress());

    g.setFont (spaceMonoFont (9.0f).withExtraKerningFactor (0.14f));
    g.setColour (Palette::muted);
    g.drawText (fileLine (result),
                juce::Rectangle<int> (8, 2, juce::jmax (width - 16, 0), juce::jmin (juce::jmax (height - 4, 0), 12)),
                juce::Justification::centredLeft, true);

    const auto onsetX = (int) ((float) area.getX() + (float) result.buildSamples * pixelsPerSample);
    g.setColour (Palette::gold);
    g.drawText ("WORD", juce::Rectangle<int> (onsetX - 44, area.getBottom() - 12, 40, 11),
                juce::Justification::centredRight, true);
}
