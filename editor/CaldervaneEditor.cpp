#include "CaldervaneEditor.h"

#include "Palette.h"

namespace
{
    constexpr int contentWidth = 900;
    constexpr int contentHeight = 560;
}  // namespace

CaldervaneEditor::CaldervaneEditor (CaldervaneProcessor& processorToShow)
    : juce::AudioProcessorEditor (processorToShow),
      content (processorToShow)
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);

    setSize (contentWidth, contentHeight);
    setResizable (true, true);
    setResizeLimits (720, 448, 1800, 1120);

    // The cast avoids integer division, in which 900 / 560 would be 1.
    if (auto* sizeLimits = getConstrainer())
        sizeLimits->setFixedAspectRatio ((double) contentWidth / contentHeight);

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto scale = initialScale (display != nullptr ? &display->userArea : nullptr);
    setSize (juce::roundToInt ((float) contentWidth * scale), juce::roundToInt ((float) contentHeight * scale));
}

CaldervaneEditor::~CaldervaneEditor()
{
    setLookAndFeel (nullptr);
}

float CaldervaneEditor::initialScale (const juce::Rectangle<int>* userArea)
{
    if (userArea == nullptr)
        return 1.0f;

    // A user area of 800 by 480 gives the smaller of 0.857 and 0.889, so the window opens at 771
    // by 480.
    const auto fit = juce::jmin ((float) userArea->getHeight() / (float) contentHeight,
                                 (float) userArea->getWidth() / (float) contentWidth);
    return juce::jlimit (0.8f, 1.0f, fit);
}

void CaldervaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

void CaldervaneEditor::resized()
{
    // A window of no width would need a transform without an inverse: the content keeps its last scale.
    const auto scale = (float) getWidth() / (float) contentWidth;

    if (scale > 0.0f && std::isfinite (scale))
        content.setTransform (juce::AffineTransform::scale (scale));

    content.setBounds (0, 0, contentWidth, contentHeight);
}
