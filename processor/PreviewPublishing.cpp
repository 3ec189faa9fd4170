#include "CaldervaneProcessor.h"

void CaldervaneProcessor::setArmed (bool arm)
{
    captureCommand.exchange (arm ? CaptureCommand::arm : CaptureCommand::stop);
}

void CaldervaneProcessor::setPreviewPlaying (bool play)
{
    previewCommand.exchange (play ? PreviewCommand::play : PreviewCommand::stop);
}

float CaldervaneProcessor::getPreviewProgress() const
{
    if (! previewPlaying.load())
        return 0.0f;

    return (float) previewPosition.load() / (float) juce::jmax (1, previewLength.load());
}

void CaldervaneProcessor::publishPreview (std::shared_ptr<juce::AudioBuffer<float>> buffer)
{
    auto next = std::make_shared<Preview>();
    next->buffer = std::move (buffer);
    next->sampleRate = sourceSampleRate;
    next->generation = ++previewCounter;

    // Our own reference to the preview being replaced, so that it is never freed under the lock.
    auto old = preview;

    {
        const juce::SpinLock::ScopedLockType lock (previewLock);
        preview = next;
    }

    if (old != nullptr)
        retiredPreviews.push_back (std::move (old));

    pruneRetiredPreviews();
}

void CaldervaneProcessor::pruneRetiredPreviews()
{
    if (retiredPreviews.empty())
        return;

    int taken = 0;

    {
        const juce::SpinLock::ScopedLockType lock (previewLock);
        taken = seenGeneration;
    }

    const auto playedFrom = audioGeneration.load (std::memory_order_acquire);

    // The audio thread may still hold generations from the one it plays to the one it took
    // last; it released everything older and never took anything newer. Unsigned, so that
    // the order survives the counter wrapping.
    const auto stillHeld = [low = (juce::uint32) playedFrom, high = (juce::uint32) taken] (const auto& retired)
    {
        const auto generation = (juce::uint32) retired->generation;
        return generation >= low && generation <= high;
    };

    retiredPreviews.erase (std::remove_if (retiredPreviews.begin(), retiredPreviews.end(),
                                           [&] (const auto& retired) { return ! stillHeld (retired); }),
                           retiredPreviews.end());
}
