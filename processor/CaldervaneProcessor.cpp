#include "CaldervaneProcessor.h"

#include "WordFormats.h"

CaldervaneProcessor::CaldervaneProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, stateType, createParameterLayout())
{
    registerWordFormats (formatManager);

    preview = std::make_shared<Preview>();
    preview->generation = ++previewCounter;

    for (auto& id : ParamIDs::all)
        apvts.addParameterListener (id, this);

    startTimerHz (15);
}

CaldervaneProcessor::~CaldervaneProcessor()
{
    // Both callbacks use members, so they are stopped before any member is destroyed.
    stopTimer();
    cancelPendingUpdate();

    for (auto& id : ParamIDs::all)
        apvts.removeParameterListener (id, this);
}

//==============================================================================
const juce::String CaldervaneProcessor::getName() const
{
    return "Caldervane";
}

void CaldervaneProcessor::releaseResources() {}

double CaldervaneProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool CaldervaneProcessor::acceptsMidi() const
{
    return false;
}
bool CaldervaneProcessor::producesMidi() const
{
    return false;
}

bool CaldervaneProcessor::hasEditor() const
{
    return true;
}

int CaldervaneProcessor::getNumPrograms()
{
    return 1;
}
int CaldervaneProcessor::getCurrentProgram()
{
    return 0;
}
void CaldervaneProcessor::setCurrentProgram (int) {}
const juce::String CaldervaneProcessor::getProgramName (int)
{
    return {};
}
void CaldervaneProcessor::changeProgramName (int, const juce::String&) {}

bool CaldervaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (out != juce::AudioChannelSet::stereo() && out != juce::AudioChannelSet::mono())
        return false;

    // The input must match the output or be absent: mono into stereo is refused, stereo output
    // without input is accepted.
    return in == out || in == juce::AudioChannelSet::disabled();
}
