#include "SourceStrip.h"

#include "DrawingHelpers.h"
#include "Fonts.h"
#include "Palette.h"

#include <utility>

namespace
{
    // The 16 taken off the width in paint and mouseUp is twice this inset; change them together,
    // or clicks land beside the sample they point at.
    constexpr int waveInset = 8;

    const juce::String separator = juce::String ("   ") + juce::String::charToString (0x00b7) + "   ";

    /** The pixel column of an x position. Positions far outside any strip (a word start beyond the
        source's end) are held where they stay invisible instead of overflowing the conversion. */
    int columnOf (float x)
    {
        // Far enough below the int maximum that the label's offset of 4 can still be added to the
        // result.
        constexpr float limit = 1.0e8f;
        return (int) juce::jlimit (-limit, limit, x);
    }

    juce::String sourceLine (const CaldervaneProcessor& processor)
    {
        return processor.sourceName.toUpperCase() + separator + juce::String ((int) processor.onsets.size()) + " ONSETS"
               + separator + "WORD AT " + formatDuration ((double) processor.wordStart / processor.sourceSampleRate)
               + separator + "click the wave to move it";
    }

    /** The line above the wave: the capture, then a failed load, then the source itself. */
    juce::String statusText (const CaldervaneProcessor& processor, int captureState, const juce::String& message)
    {
        // A finished capture matches neither state, so it falls through to the message or the
        // source line.
        if (captureState == CaptureState::recording)
            return "RECORDING...";

        if (captureState == CaptureState::armed)
            return "ARMED: play the vocal";

        if (message.isNotEmpty())
            return message.toUpperCase();

        return sourceLine (processor);
    }

    /** The text of a strip without source: a failed load, then the hover, then the capture. */
    juce::String hintText (int captureState, bool dragHover, const juce::String& message)
    {
        // Unlike in statusText, a failure comes first here and hides even a running capture until
        // it is cleared.
        if (message.isNotEmpty())
            return message;

        if (dragHover)
            return "release to load it";

        if (captureState == CaptureState::recording)
            return "recording the word...";

        if (captureState == CaptureState::armed)
            return "armed: play the vocal, the next thing that sounds is the word";

        return "CAPTURE the vocal from the track, or drop a wav, mp3, aiff or flac here";
    }

    /** The waveform with its onset ticks, the word region and the word-start line, in the wave area. */
    void drawWordSource (juce::Graphics& g, const CaldervaneProcessor& processor, juce::Rectangle<int> wave)
    {
        const auto numSamples = processor.source.getNumSamples();
        const auto top = (float) wave.getY();
        const auto xOf = [&wave, numSamples] (juce::int64 sample)
        { return (float) wave.getX() + (float) sample / (float) numSamples * (float) wave.getWidth(); };

        drawPeaks (g, wave, processor.sourceOverview, Palette::muted.withAlpha (0.55f), 0.9f);

        g.setColour (Palette::purpleLight.withAlpha (0.7f));

        for (const auto& onset : processor.onsets)
            g.drawVerticalLine (columnOf (xOf (onset.position)), top, top + 8.0f);

        // 64 bits: a word start near the top of the int range must not wrap round past the end.
        const auto wordEnd = juce::jmin ((juce::int64) processor.wordStart + processor.getWordLengthSamples(),
                                         (juce::int64) numSamples);
        const auto xs = xOf (processor.wordStart);
        const auto xe = xOf (wordEnd);

        g.setColour (Palette::gold.withAlpha (0.28f));
        g.fillRect (juce::Rectangle<float> (xs, top, juce::jmax (xe - xs, 2.0f), (float) wave.getHeight()));

        g.setColour (Palette::gold);
        g.drawVerticalLine (columnOf (xs), top, (float) wave.getBottom());
        g.setFont (spaceMonoFont (8.5f).withExtraKerningFactor (0.12f));
        g.drawText ("WORD", juce::Rectangle<int> (columnOf (xs) + 4, wave.getY(), 40, 11),
                    juce::Justification::centredLeft, true);
    }
}  // namespace

SourceStrip::SourceStrip (CaldervaneProcessor& processorToShow, MillisecondClock clockToUse)
    : processor (processorToShow),
      clock (std::move (clockToUse))
{
}

SourceStrip::~SourceStrip()
{
    // An open dialog goes first, so that nothing it reports can reach a strip being torn down.
    chooser.reset();
}

void SourceStrip::paint (juce::Graphics& g)
{
    // Read once, so that the outline and the text of one paint agree even if the audio thread
    // changes the state meanwhile.
    const auto state = processor.captureState.load();
    const bool armed = state == CaptureState::armed;
    const bool recording = state == CaptureState::recording;
    const auto bounds = getLocalBounds();
    const auto width = (float) getWidth();
    const auto numSamples = processor.source.getNumSamples();

    g.fillAll (Palette::well);

    // A hovering file outranks the capture colours, so the drop target stays recognisable while
    // armed or recording.
    const auto outlineColour = dragHover            ? Palette::purpleLight
                               : armed || recording ? Palette::pink
                                                    : Palette::cream.withAlpha (0.28f);
    g.setColour (outlineColour);
    g.strokePath (roughRectPath (bounds.toFloat().reduced (0.5f), 5, 1.6f, 14.0f),
                  juce::PathStrokeType (dragHover || armed || recording ? 2.0f : 1.0f, juce::PathStrokeType::mitered,
                                        juce::PathStrokeType::butt));

    if (numSamples == 0)
    {
        drawFigure (g, 18.0f, 1.0f, 14.0f, Palette::pink);
        drawFigure (g, 52.0f, 1.0f, 34.0f, Palette::purple);
        drawFigure (g, 70.0f, 1.0f, 20.0f, Palette::pink);
        drawFigure (g, 104.0f, 1.0f, 48.0f, Palette::pink);
        drawFigure (g, 126.0f, 1.0f, 12.0f, Palette::gold);
    }

    // Measured from the right edge, so these follow a resize. They come before the waveform and
    // end up beneath it.
    drawFigure (g, width - 96.0f, 1.0f, 26.0f, Palette::purple);
    drawFigure (g, width - 58.0f, 1.0f, 40.0f, Palette::pink);
    drawFigure (g, width - 22.0f, 1.0f, 16.0f, Palette::gold);

    if (numSamples > 0)
    {
        // 16 pixels above for the status line and 12 below: a strip 100 high has its wave from 16
        // to 88. The lower bounds of 0 keep a tiny strip from producing negative sizes.
        const juce::Rectangle<int> wave (waveInset, 16, juce::jmax (getWidth() - 16, 0),
                                         juce::jmax (getHeight() - 28, 0));

        drawWordSource (g, processor, wave);

        g.setColour (Palette::muted);
        g.setFont (spaceMonoFont (9.5f).withExtraKerningFactor (0.12f));
        g.drawText (statusText (processor, state, statusMessage),
                    juce::Rectangle<int> (10, 2, juce::jmax (getWidth() - 20, 0),
                                          juce::jmin (juce::jmax (getHeight() - 4, 0), 14)),
                    juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (dragHover ? Palette::cream : Palette::muted);
        g.setFont (barlowItalicFont (16.0f));
        g.drawText (hintText (state, dragHover, statusMessage), bounds, juce::Justification::centred, true);
    }
}

void SourceStrip::mouseUp (const juce::MouseEvent& event)
{
    // Acting on release lets a press that turned into a drag be told apart from a click, and
    // leaves the word start alone.
    if (event.mouseWasDraggedSinceMouseDown())
        return;

    const auto numSamples = processor.source.getNumSamples();

    if (numSamples == 0)
    {
        browse();
        return;
    }

    // The reverse of the mapping in drawWordSource, with at least 1 to divide by. In a strip 316
    // wide the span is 300, so x = 158 in 48000 samples gives 150 / 300 * 48000 = 24000. A click
    // in the left margin comes out negative and is held at 0.
    const auto span = juce::jmax (1, juce::jmax (getWidth() - 16, 0));
    const auto sample = (float) (event.x - waveInset) / (float) span * (float) numSamples;

    // Held inside the source before the truncation, which then cannot overflow; the result is the
    // same as truncating first and holding after.
    const auto held = (int) juce::jlimit (0.0, (double) (numSamples - 1), (double) sample);
    processor.setWordStart (held, ! event.mods.isShiftDown());
}

bool SourceStrip::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Judges the first file alone, because filesDropped loads no other: a wav followed by a text
    // file is accepted, the reverse order is refused.
    return ! files.isEmpty() && isSupportedFile (files[0]);
}

void SourceStrip::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHover = true;
    repaint();
}

void SourceStrip::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

void SourceStrip::filesDropped (const juce::StringArray& files, int, int)
{
    // The drop ends the hover itself and does not count on fileDragExit following it.
    dragHover = false;

    if (! files.isEmpty())
        loadFile (juce::File (files[0]));

    repaint();
}

void SourceStrip::browse()
{
    chooser = std::make_unique<juce::FileChooser> (
        "Pick a vocal", juce::File(), processor.formatManager.getWildcardForAllFormats(), true, false, nullptr);

    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safeThis = juce::Component::SafePointer<SourceStrip> (this)] (const juce::FileChooser& fc)
                          {
                              const auto file = fc.getResult();

                              if (safeThis != nullptr && file.existsAsFile())
                                  safeThis->loadFile (file);
                          });
}

void SourceStrip::loadFile (const juce::File& file)
{
    if (processor.loadSourceFile (file, true))
    {
        statusMessage.clear();
    }
    else
    {
        statusMessage = "could not read " + file.getFileName() + ": try a wav, aiff, flac or mp3";
        statusExpiry = clock() + 5000;
    }

    repaint();
}

bool SourceStrip::isSupportedFile (const juce::String& path) const
{
    // The extension keeps its dot, so "Vocal.WAV" becomes ".wav" and is looked up as "*.wav".
    const auto extension = juce::File (path).getFileExtension().toLowerCase();

    if (extension.isEmpty())
        return false;

    // The wildcards arrive as one list joined by semicolons. They are compared as whole strings,
    // not matched as patterns, so the extension needs the leading asterisk.
    const auto patterns = juce::StringArray::fromTokens (processor.formatManager.getWildcardForAllFormats(), ";", "");
    return patterns.contains ("*" + extension, true);
}

void SourceStrip::expireMessage()
{
    if (statusMessage.isNotEmpty() && clock() > statusExpiry)
    {
        statusMessage.clear();
        repaint();
    }
}
