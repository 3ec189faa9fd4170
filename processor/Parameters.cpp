#include "CaldervaneProcessor.h"

namespace
{
    juce::ParameterID idOf (const juce::String& parameterID)
    {
        return { parameterID, 1 };
    }

    std::unique_ptr<juce::AudioParameterFloat> floatParameter (const juce::String& parameterID,
                                                               const juce::String& name,
                                                               juce::NormalisableRange<float> range, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (idOf (parameterID), name, range, defaultValue);
    }

    std::unique_ptr<juce::AudioParameterBool> boolParameter (const juce::String& parameterID, const juce::String& name,
                                                             bool defaultValue)
    {
        return std::make_unique<juce::AudioParameterBool> (idOf (parameterID), name, defaultValue);
    }

    /** Choice i is the renderer's name of code i, so a parameter's value is the code it shows. */
    std::unique_ptr<juce::AudioParameterChoice> choiceParameter (const juce::String& parameterID,
                                                                 const juce::String& name,
                                                                 const char* (*nameOfCode) (int), int numChoices,
                                                                 int defaultIndex)
    {
        juce::StringArray choices;

        for (int code = 0; code < numChoices; ++code)
            choices.add (nameOfCode (code));

        return std::make_unique<juce::AudioParameterChoice> (idOf (parameterID), name, choices, defaultIndex);
    }
}  // namespace

juce::AudioProcessorValueTreeState::ParameterLayout CaldervaneProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (choiceParameter (ParamIDs::mode, "Mode", modeName, RiserMode::numChoices, RiserMode::reverb),
                floatParameter (ParamIDs::count, "Length / Repeats", { 1.0f, 16.0f, 1.0f, 1.0f }, 8.0f),
                choiceParameter (ParamIDs::grid, "Grid", gridName, RiserGrid::numChoices, RiserGrid::sixteenth),
                boolParameter (ParamIDs::dot, "Dotted", false), boolParameter (ParamIDs::trip, "Triplet", false),
                choiceParameter (ParamIDs::character, "Character", characterName, RiserCharacter::numChoices,
                                 RiserCharacter::classic),
                floatParameter (ParamIDs::swell, "Swell", { 0.0f, 1.0f, 0.01f, 1.0f }, 0.5f),
                floatParameter (ParamIDs::tone, "Tone", { -1.0f, 1.0f, 0.01f, 1.0f }, 0.0f),
                floatParameter (ParamIDs::width, "Width", { 0.0f, 2.0f, 0.01f, 1.0f }, 1.0f),
                floatParameter (ParamIDs::drive, "Drive", { 0.0f, 1.0f, 0.01f, 1.0f }, 0.0f),
                boolParameter (ParamIDs::word, "Include Word", false),
                floatParameter (ParamIDs::level, "Level", { -24.0f, 0.0f, 0.1f, 1.0f }, -1.0f),
                floatParameter (ParamIDs::bpm, "BPM", { 60.0f, 200.0f, 0.5f, 1.0f }, 140.0f),
                boolParameter (ParamIDs::sync, "Sync", true),
                floatParameter (ParamIDs::wordLen, "Word Length", { 40.0f, 1500.0f, 1.0f, 0.5f }, 350.0f));

    return layout;
}

//==============================================================================
void CaldervaneProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // May run on the audio thread, under JUCE's listener lock: atomics only.
    if (parameterID == ParamIDs::dot)
        lastDotTripToggle.exchange (DotTripToggle::dot);
    else if (parameterID == ParamIDs::trip)
        lastDotTripToggle.exchange (DotTripToggle::trip);

    needsRender.exchange (true);
}

float CaldervaneProcessor::rawValue (const juce::String& parameterID) const
{
    // A host or a saved state can hand a parameter a value that is not a number, and JUCE
    // passes it through to the raw value; nothing downstream may see it or cast it to int.
    auto* parameter = apvts.getParameter (parameterID);
    const auto& range = parameter->getNormalisableRange();
    auto value = apvts.getRawParameterValue (parameterID)->load();

    // This has to come before the limit below, whose comparisons are false for NaN and would
    // return it unchanged. The default is stored normalised, so it is converted back first, and
    // snapping removes the rounding error of that conversion.
    if (! std::isfinite (value))
        value = range.snapToLegalValue (range.convertFrom0to1 (parameter->getDefaultValue()));

    return juce::jlimit (range.start, range.end, value);
}

bool CaldervaneProcessor::rawSwitch (const juce::String& parameterID) const
{
    // A value that is not finite becomes the default here too, so sync then reads as on and the
    // other switches as off.
    return rawValue (parameterID) > 0.5f;
}

RiserSettings CaldervaneProcessor::getRenderSettings() const
{
    RiserSettings settings;
    // A choice parameter's raw value is the index of the choice as a float, so the cast loses
    // nothing.
    settings.mode = (int) rawValue (ParamIDs::mode);
    settings.count = juce::jlimit (1, 16, (int) rawValue (ParamIDs::count));
    settings.grid = (int) rawValue (ParamIDs::grid);
    settings.dotted = rawSwitch (ParamIDs::dot);
    settings.triplet = rawSwitch (ParamIDs::trip);
    settings.character = (int) rawValue (ParamIDs::character);
    settings.swell = rawValue (ParamIDs::swell);
    settings.tone = rawValue (ParamIDs::tone);
    settings.width = rawValue (ParamIDs::width);
    settings.drive = rawValue (ParamIDs::drive);
    settings.includeWord = rawSwitch (ParamIDs::word);
    settings.levelDb = rawValue (ParamIDs::level);
    // The timer compares this same tempo with the last one, so a tempo that triggers a render is
    // also the one rendered.
    settings.bpm = getCurrentTempo();
    return settings;
}

//==============================================================================
namespace
{
    bool isUsableHostTempo (double bpm)
    {
        return std::isfinite (bpm) && bpm >= 20.0 && bpm <= 999.0;
    }
}  // namespace

int CaldervaneProcessor::getTempoSource() const
{
    // With sync on but no valid host tempo, the answer is the same as with sync off.
    if (! rawSwitch (ParamIDs::sync) || ! hostBpmValid.load())
        return TempoSource::knob;

    // An unusable host tempo is reported apart from the knob case, although getCurrentTempo falls
    // back to the knob's value in both.
    return isUsableHostTempo (hostBpm.load()) ? TempoSource::host : TempoSource::hostOutOfRange;
}

double CaldervaneProcessor::getCurrentTempo() const
{
    if (rawSwitch (ParamIDs::sync) && hostBpmValid.load())
    {
        // Loaded once, so that the value checked is the value returned even if hostBpm changes in
        // between.
        const auto bpm = hostBpm.load();

        if (isUsableHostTempo (bpm))
            return bpm;
    }

    return (double) rawValue (ParamIDs::bpm);
}
