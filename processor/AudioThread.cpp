#include "CaldervaneProcessor.h"
#include "SampleCounts.h"

namespace
{
    constexpr float triggerLevel = 0.01f;
    constexpr float quietLevel = 0.0032f;
}  // namespace

int CaldervaneProcessor::captureCapacityFor (double sampleRate)
{
    return isUsableSampleRate (sampleRate) ? toSampleCount (sampleRate * 8.0) : 0;
}

void CaldervaneProcessor::prepareToPlay (double sampleRate, int)
{
    const juce::ScopedLock lock (captureLock);

    hostSampleRate = sampleRate;

    // At a rate that is not finite and positive the buffers stay empty and arming is ignored.
    preRoll.setSize (2, isUsableSampleRate (sampleRate) ? juce::jmax (64, toSampleCount (sampleRate * 0.08)) : 0);
    preRoll.clear();
    ringWritePos = 0;
    ringCount = 0;
    silentRun = 0;

    // A finished word that the timer has not taken yet survives: it keeps its buffer and its
    // own rate, and the timer resizes the buffer for the new rate once it has copied the word.
    if (captureState.load (std::memory_order_acquire) != CaptureState::captured)
    {
        captureBuffer.setSize (2, captureCapacityFor (sampleRate));
        captureBuffer.clear();
        recordedLength = 0;
        captureState.store (CaptureState::idle, std::memory_order_release);
    }

    playBuffer = nullptr;
    playing = false;
}

void CaldervaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Output channels without an input hold whatever the host or its wrapper left in them; the
    // input channels pass untouched.
    const auto numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    for (auto channel = getTotalNumInputChannels(); channel < numOutputs; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    // Commands wait for a block that has channels and samples.
    if (numChannels <= 0 || buffer.getNumSamples() <= 0)
        return;

    readHostTempo();

    auto loadedState = captureState.load (std::memory_order_acquire);
    auto state = loadedState;
    takeCaptureCommand (state);

    if (state == CaptureState::armed || state == CaptureState::recording)
        runCapture (buffer, numChannels, state);

    // The timer's reset of a finished capture is the only other write; it is never undone.
    if (state != loadedState)
        captureState.compare_exchange_strong (loadedState, state, std::memory_order_release, std::memory_order_relaxed);

    takePreview();
    takePreviewCommand();

    if (playing)
        mixPreview (buffer, numChannels);

    previewPlaying.store (playing);
}

void CaldervaneProcessor::readHostTempo()
{
    auto* head = getPlayHead();

    if (head == nullptr)
        return;

    if (const auto position = head->getPosition())
    {
        if (const auto bpm = position->getBpm())
        {
            hostBpm.store (*bpm);
            hostBpmValid.store (true);
        }
    }
}

//==============================================================================
void CaldervaneProcessor::takeCaptureCommand (int& state)
{
    const auto command = captureCommand.exchange (CaptureCommand::none);

    if (command == CaptureCommand::arm)
    {
        if (state == CaptureState::idle && captureBuffer.getNumSamples() > 0 && preRoll.getNumSamples() > 0)
        {
            state = CaptureState::armed;
            recordedLength = 0;
            ringWritePos = 0;
            ringCount = 0;
            silentRun = 0;
            captureSampleRate = hostSampleRate;
        }
    }
    else if (command == CaptureCommand::stop)
    {
        if (state == CaptureState::armed)
            state = CaptureState::idle;
        else if (state == CaptureState::recording)
            state = recordedLength > (int) (hostSampleRate * 0.05) ? CaptureState::captured : CaptureState::idle;
    }
}

void CaldervaneProcessor::runCapture (const juce::AudioBuffer<float>& buffer, int numChannels, int& state)
{
    const auto hold = (int) (hostSampleRate * 0.45);
    const auto minimum = (int) (hostSampleRate * 0.2);
    const auto tail = (int) (hostSampleRate * 0.12);
    const auto capacity = captureBuffer.getNumSamples();
    const auto ring = preRoll.getNumSamples();

    const auto* first = buffer.getReadPointer (0);
    const auto* last = buffer.getReadPointer (numChannels - 1);
    auto* ringLeft = preRoll.getWritePointer (0);
    auto* ringRight = preRoll.getWritePointer (1);
    auto* wordLeft = captureBuffer.getWritePointer (0);
    auto* wordRight = captureBuffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto x = first[i];
        const auto m = last[i];

        if (state == CaptureState::armed)
        {
            ringLeft[ringWritePos] = x;
            ringRight[ringWritePos] = m;
            ringWritePos = (ringWritePos + 1) % ring;
            ringCount = juce::jmin (ringCount + 1, ring);

            if (! (std::abs (x) > triggerLevel || std::abs (m) > triggerLevel))
                continue;

            // The word starts with the pre-roll, whose newest frame is this trigger frame.
            recordedLength = 0;

            for (int k = 0; k < ringCount && recordedLength < capacity; ++k)
            {
                const auto index = (ringWritePos - ringCount + k + ring) % ring;
                wordLeft[recordedLength] = ringLeft[index];
                wordRight[recordedLength] = ringRight[index];
                ++recordedLength;
            }

            silentRun = 0;
            state = CaptureState::recording;
        }
        else
        {
            if (recordedLength < capacity)
            {
                wordLeft[recordedLength] = x;
                wordRight[recordedLength] = m;
                ++recordedLength;
            }

            // Not-a-number samples are neither loud nor quiet.
            if (std::abs (x) < quietLevel && std::abs (m) < quietLevel)
                ++silentRun;
            else
                silentRun = 0;
        }

        if (recordedLength >= capacity || (silentRun > hold && recordedLength > minimum))
        {
            // Keep the first part of the pause as the word's tail.
            recordedLength = juce::jmax (minimum, recordedLength - juce::jmax (0, silentRun - tail));
            state = CaptureState::captured;
            return;
        }
    }
}

//==============================================================================
void CaldervaneProcessor::takePreview()
{
    // One try: the audio thread never waits for the message thread.
    if (previewLock.tryEnter())
    {
        auto taken = preview;
        seenGeneration = taken != nullptr ? taken->generation : 0;
        previewLock.exit();

        // The reference given up here is never the last: the retired list still holds it.
        if (taken != audioPreview)
            std::swap (taken, audioPreview);
    }

    audioGeneration.store (audioPreview != nullptr ? audioPreview->generation : 0, std::memory_order_release);
}

void CaldervaneProcessor::takePreviewCommand()
{
    auto* buffer = audioPreview != nullptr ? audioPreview->buffer.get() : nullptr;
    const auto command = previewCommand.exchange (PreviewCommand::none);

    if (command == PreviewCommand::stop || buffer == nullptr)
    {
        playing = false;
    }
    else if (command == PreviewCommand::play && buffer->getNumSamples() >= 2)
    {
        playBuffer = buffer;
        playPos = 0;
        playing = true;
    }
}

void CaldervaneProcessor::mixPreview (juce::AudioBuffer<float>& buffer, int numChannels)
{
    auto* current = audioPreview->buffer.get();
    const auto ratio = audioPreview->sampleRate / hostSampleRate;

    if (! (std::isfinite (ratio) && ratio > 0.0))
    {
        playing = false;
        return;
    }

    if (current != playBuffer)
    {
        playBuffer = current;

        if (current == nullptr || current->getNumSamples() < 2)
        {
            playing = false;
            return;
        }

        // The position is time in host samples: clamp it to the new riser's last sample, in
        // host samples too.
        playPos = juce::jmin (playPos, toSampleCount ((current->getNumSamples() - 1) / ratio));
    }

    const auto length = playBuffer->getNumSamples();
    const auto lastSource = playBuffer->getNumChannels() - 1;
    const auto numSamples = buffer.getNumSamples();
    const float* sources[2] {};
    float* outputs[2] {};

    // A mono output gets the preview's first channel.
    for (int c = 0; c < numChannels; ++c)
    {
        sources[c] = playBuffer->getReadPointer (juce::jmin (c, lastSource));
        outputs[c] = buffer.getWritePointer (c);
    }

    auto ended = false;

    for (int k = 0; k < numSamples; ++k)
    {
        const auto position = (juce::int64) playPos + k;
        const auto t = (double) position * ratio;

        if (t >= (double) (length - 1))
        {
            playing = false;
            playPos = (int) juce::jmin (position, (juce::int64) std::numeric_limits<int>::max());
            ended = true;
            break;
        }

        const auto j = (int) t;
        const auto fraction = (float) (t - j);

        for (int c = 0; c < numChannels; ++c)
        {
            const auto* src = sources[c];
            outputs[c][k] = outputs[c][k] + (src[j] + (src[j + 1] - src[j]) * fraction);
        }
    }

    if (! ended)
        playPos = toSampleCount ((double) playPos + numSamples);

    previewPosition.store (playPos);
    previewLength.store (juce::jmax (1, toSampleCount (length / ratio)));
}
