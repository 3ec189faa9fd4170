#include "CaldervaneContent.h"

#include "DrawingHelpers.h"
#include "Fonts.h"
#include "Palette.h"

namespace
{
    // Built from code points because a juce::String made from a plain literal expects ASCII. The
    // separators use middleDot, so it has to be defined before them.
    const juce::String middleDot = juce::String::charToString (0x00b7);
    const juce::String wideSeparator = "   " + middleDot + "   ";
    const juce::String narrowSeparator = "  " + middleDot + "  ";
    const juce::String times = " " + juce::String::charToString (0x00d7) + " ";

    juce::String modeDescription (int mode)
    {
        return mode == RiserMode::reverb ? "a reverb swell that ends on the word"
                                         : "repeats that climb into the word, one per step";
    }
}  // namespace

// The tempo is rounded to a whole number: 127.6 from the host reads "128 BPM FROM HOST".
juce::String CaldervaneContent::tempoText (int tempoSource, double tempo)
{
    const auto bpm = juce::String (juce::roundToInt (tempo));

    if (tempoSource == TempoSource::host)
        return bpm + " BPM FROM HOST";

    if (tempoSource == TempoSource::hostOutOfRange)
        return "HOST TEMPO OUT OF RANGE, KNOB " + bpm + " BPM";

    return bpm + " BPM";
}

// Dotted wins if both flags are set. The duration is one step times the count: at 140 BPM a 1/16
// lasts 60 / 140 / 4 = 0.107 s, so eight of them read 857 ms.
juce::String CaldervaneContent::summaryText (const RiserSettings& settings)
{
    const juce::String variant = settings.dotted ? " dotted" : (settings.triplet ? " triplet" : "");

    return juce::String (settings.count) + times + gridName (settings.grid) + variant + narrowSeparator
           + formatDuration (stepSeconds (settings) * settings.count);
}

void CaldervaneContent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    g.setOpacity (0.2f);
    g.drawImageAt (ringTexture, 620 - ringTexture.getWidth() / 2, 200 - ringTexture.getHeight() / 2);
    g.setOpacity (0.45f);
    g.drawImageAt (grainTexture, resultPanel.getX() + resultPanel.getWidth() / 2 - grainTexture.getWidth() / 2,
                   resultPanel.getY() + resultPanel.getHeight() / 2 - grainTexture.getHeight() / 2);
    g.setOpacity (1.0f);

    g.setColour (Palette::gold);
    g.fillPath (titleShadowPath);
    g.setColour (Palette::pink);
    g.fillPath (titlePath);

    g.setColour (Palette::muted);
    g.setFont (barlowItalicFont (15.0f));
    g.drawText ("reverse reverb & delay risers, straight into the word",
                headerArea.withLeft (juce::roundToInt (titlePath.getBounds().getRight()) + 18),
                juce::Justification::centredLeft, true);

    const auto lineY = (float) (headerArea.getBottom() + 3);
    g.setColour (Palette::gold.withAlpha (0.7f));
    g.strokePath (
        roughLinePath ({ (float) headerArea.getX(), lineY }, { (float) headerArea.getRight(), lineY }, 19, 0.9f, 12.0f),
        juce::PathStrokeType (1.0f));

    g.setColour (Palette::muted);
    g.setFont (spaceMonoFont (9.5f).withExtraKerningFactor (0.16f));
    g.drawText ("LUNOPTIC " + middleDot + " V" + JucePlugin_VersionString + wideSeparator
                    + tempoText (processor.getTempoSource(), processor.getCurrentTempo()),
                tempoArea, juce::Justification::centredRight, true);

    drawSection (g, wordPanel, 107, "WORD", "the syllable the riser lands on");
    drawSection (g, riserPanel, 114, "RISER", "reversed, rendered, reversed back");
    drawSection (g, shapePanel, 121, "SHAPE", "how it sits in the mix");
    drawSection (g, resultPanel, 128, "RESULT", "24-bit stereo WAV");

    const auto settings = processor.getRenderSettings();
    g.setFont (spaceMonoFont (9.5f).withExtraKerningFactor (0.1f));
    g.drawText (summaryText (settings), summaryArea, juce::Justification::centred, true);
    g.setFont (barlowItalicFont (12.5f));
    g.drawText (modeDescription (settings.mode), summaryArea.translated (0, 14), juce::Justification::centred, true);
}

void CaldervaneContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void CaldervaneContent::timerCallback()
{
    // A strip is repainted while its state is active and once more in the tick where it stops, so
    // that its last frame never keeps the armed look or the play head. The toggle states are what
    // the last tick showed: only this timer sets them.
    const auto capture = processor.captureState.load();
    const auto capturing = capture == CaptureState::armed || capture == CaptureState::recording;
    const auto wasCapturing = captureButton.getToggleState();
    const juce::String captureText = capture == CaptureState::armed       ? "ARMED..."
                                     : capture == CaptureState::recording ? "RECORDING"
                                                                          : "CAPTURE";

    if (captureButton.getButtonText() != captureText)
        captureButton.setButtonText (captureText);

    if (wasCapturing != capturing)
    {
        captureButton.setToggleState (capturing, juce::dontSendNotification);
        captureButton.setColour (juce::TextButton::buttonColourId, capturing ? Palette::pink : Palette::purple);
    }

    if (capturing || wasCapturing)
        sourceStrip.repaint();

    const auto playing = processor.previewPlaying.load();
    const auto wasPlaying = listenButton.getToggleState();

    if (wasPlaying != playing)
        listenButton.setToggleState (playing, juce::dontSendNotification);

    if (playing || wasPlaying)
        resultStrip.repaint();

    // Through the settings, which guard the raw value: a host or a state may have put NaN there.
    const juce::String lengthCaption = processor.getRenderSettings().mode == RiserMode::delay ? "REPEATS" : "LENGTH";

    if (lengthLabel.getText() != lengthCaption)
    {
        lengthLabel.setText (lengthCaption, juce::dontSendNotification);
        // The mode's description sits right below the summary and changes with it.
        repaint (summaryArea.getUnion (summaryArea.translated (0, 14)));
    }

    const auto tempoSource = processor.getTempoSource();
    const juce::String bpmCaption = tempoSource == TempoSource::host
                                        ? "HOST " + juce::String (juce::roundToInt (processor.hostBpm.load()))
                                        : "BPM";

    if (bpmLabel.getText() != bpmCaption)
    {
        bpmLabel.setText (bpmCaption, juce::dontSendNotification);
        repaint (headerArea);
    }

    bpmKnob.setEnabled (tempoSource != TempoSource::host);

    const auto tempo = processor.getCurrentTempo();

    if (std::abs (tempo - shownTempo) > 0.01 || tempoSource != shownTempoSource)
    {
        shownTempo = tempo;
        shownTempoSource = tempoSource;
        repaint (tempoArea);
    }

    sourceStrip.expireMessage();
}
