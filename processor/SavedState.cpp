#include "CaldervaneProcessor.h"
#include "RegularFile.h"
#include "SampleCounts.h"
#include "SavedStateKeys.h"
#include "ValueTreeStreamCheck.h"
#include "WordRates.h"

#include "BufferOperations.h"

#include <limits>

namespace
{
    namespace Keys = SavedStateKeys;

    /** A number from a state as double, or nothing when it is absent or not finite. */
    std::optional<double> finiteNumber (const juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (! tree.hasProperty (property))
            return std::nullopt;

        const auto value = (double) tree[property];
        return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
    }

    /** The decoded word's gain back to its level: only a finite gain above 1 was ever stored. */
    float restorableGain (const juce::ValueTree& embedded)
    {
        const auto gain = finiteNumber (embedded, Keys::gain).value_or (1.0);
        return gain > 1.0 && gain <= (double) std::numeric_limits<float>::max() ? (float) gain : 1.0f;
    }

    /** Takes the first embedded word into restore and removes every "SOURCE_AUDIO" child, so that
        the parameter tree never keeps one. */
    void takeEmbeddedWord (juce::ValueTree& tree, PendingRestore& restore)
    {
        const auto embedded = tree.getChildWithName (Keys::sourceAudio);

        if (embedded.isValid())
        {
            // An empty block is left out: JUCE's copy of one passes null pointers to memcpy.
            if (const auto* flac = embedded[Keys::flac].getBinaryData();
                flac != nullptr && ! flac->isEmpty() && flac->getSize() <= CaldervaneProcessor::maxStoredFlacBytes)
                restore.flac = *flac;

            restore.rate = finiteNumber (embedded, Keys::rate).value_or (0.0);
            restore.gain = restorableGain (embedded);
            restore.gainAsStored = finiteNumber (embedded, Keys::gain) == (double) restore.gain;
            restore.name = embedded[Keys::name].toString();
        }

        for (auto child = tree.getChildWithName (Keys::sourceAudio); child.isValid();
             child = tree.getChildWithName (Keys::sourceAudio))
            tree.removeChild (child, nullptr);
    }

    void removeIfNotANumber (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (const auto& value = tree[property]; value.isDouble() && ! std::isfinite ((double) value))
            tree.removeProperty (property, nullptr);
    }

    /** Properties read as text that hold a double that is no number count as absent: JUCE turns a
        NaN into text through a conversion to int, which is undefined. JUCE's parameter tree reads
        "id" from every child of the root. */
    void dropNonNumberTexts (juce::ValueTree& tree)
    {
        removeIfNotANumber (tree, Keys::sourcePath);

        for (auto child : tree)
        {
            removeIfNotANumber (child, Keys::parameterID);

            if (child.hasType (Keys::sourceAudio))
                removeIfNotANumber (child, Keys::name);
        }
    }

    /** A parameter value that is not a finite float would reach the parameters as NaN or through
        an out-of-range conversion; without it the parameter takes its default. JUCE takes the value
        from any child whose "id" names the parameter, whatever the child's type, so every child is
        looked at. */
    void dropUnusableParameterValues (juce::ValueTree& tree)
    {
        for (auto child : tree)
        {
            if (! child.hasProperty (Keys::parameterValue))
                continue;

            const auto value = (double) child[Keys::parameterValue];

            if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
                child.removeProperty (Keys::parameterValue, nullptr);
        }
    }

    bool hasUsableEmbeddedWord (const PendingRestore& restore)
    {
        return ! restore.flac.isEmpty() && isUsableWordRate (restore.rate);
    }

    /** Only a path that can name a word file is opened at project load: a relative path would
        resolve against whatever the host's working folder is, and a FIFO or device under an audio
        name would block the host. */
    bool isRestorablePath (const juce::String& path, juce::AudioFormatManager& formats)
    {
        if (! juce::File::isAbsolutePath (path) || path.startsWithChar ('~'))
            return false;

        const juce::File file (path);
        return formats.findFormatForFileExtension (file.getFileExtension()) != nullptr && isRegularFile (file);
    }
}  // namespace

void CaldervaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree tree;

    {
        const juce::ScopedLock lock (storedLock);
        tree = apvts.copyState();

        if (! storedFlac.isEmpty())
        {
            juce::ValueTree embedded (Keys::sourceAudio);
            embedded.setProperty (Keys::flac, storedFlac, nullptr);
            embedded.setProperty (Keys::rate, storedRate, nullptr);
            embedded.setProperty (Keys::gain, (double) storedGain, nullptr);
            embedded.setProperty (Keys::name, storedName, nullptr);
            tree.appendChild (embedded, nullptr);
        }
    }

    juce::MemoryOutputStream stream (destData, false);
    tree.writeToStream (stream);
}

void CaldervaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Hosts hand back whatever their project files hold: JUCE's reader trusts every count and
    // size in the bytes, so they are checked first.
    if (data == nullptr || sizeInBytes <= 0 || ! isReadableValueTreeStream (data, (size_t) sizeInBytes))
        return;

    auto loaded = juce::ValueTree::readFromData (data, (size_t) sizeInBytes);

    if (! loaded.isValid())
        return;

    dropNonNumberTexts (loaded);

    PendingRestore restore;
    takeEmbeddedWord (loaded, restore);

    // Any root is taken, but under the parameter tree's own type, so that every save is ours.
    juce::ValueTree tree (stateType);
    tree.copyPropertiesAndChildrenFrom (loaded, nullptr);
    dropUnusableParameterValues (tree);

    restore.sourcePath = tree[Keys::sourcePath].toString();

    if (const auto start = finiteNumber (tree, Keys::wordStart))
    {
        restore.hasWordStart = true;
        restore.wordStart = toSampleCount (*start);
    }

    const auto embeddedWord = hasUsableEmbeddedWord (restore);
    const auto namesWord = embeddedWord || restore.sourcePath.isNotEmpty();

    {
        const juce::ScopedLock lock (storedLock);
        restore.stateSerial = ++loadedStateSerial;
        apvts.replaceState (tree);

        // Until the word is back on the message thread, a save holds the loaded word, not the
        // current one under the loaded word's properties. A state without a word keeps the word on
        // screen, whatever states were loaded before it.
        if (namesWord)
        {
            storedFlac = embeddedWord ? restore.flac : juce::MemoryBlock();
            storedRate = embeddedWord ? restore.rate : 0.0;
            storedGain = embeddedWord ? restore.gain : 1.0f;
            storedName = embeddedWord ? restore.name : juce::String();
        }
        else
        {
            wordStateSerial = restore.stateSerial;
            describeInSavedState (screenWord);
        }
    }

    {
        const juce::ScopedLock lock (pendingLock);
        pendingRestore = std::move (restore);
        hasPendingRestore = true;
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void CaldervaneProcessor::handleAsyncUpdate()
{
    PendingRestore restore;

    {
        const juce::ScopedLock lock (pendingLock);

        if (! hasPendingRestore)
            return;

        restore = std::move (pendingRestore);
        pendingRestore = {};
        hasPendingRestore = false;
    }

    auto keepsItsStream = false;

    if (! restoreEmbeddedWord (restore, keepsItsStream) && ! restoreWordFromFile (restore))
    {
        keepWordOnScreenInSavedState (restore.stateSerial);
        return;
    }

    analyseWord (false);

    const auto length = source.getNumSamples();
    auto start = onsets.empty() ? 0 : onsets.front().position;

    if (restore.hasWordStart)
        start = restore.wordStart < 0 ? 0 : juce::jmin (restore.wordStart, juce::jmax (0, length - 1));

    wordStart = start;

    // The word goes back to the saved state with the state's own path and its start in one step: a
    // word placed since the state was loaded may have written others, and a save in between must
    // not pair them with this word. A word that came back whole keeps its stream byte for byte, so
    // that reloading a project never wears the word down.
    if (keepsItsStream)
        commitWordForState ({ std::move (restore.flac), restore.rate, restore.gain, sourceName, {}, {} },
                            restore.sourcePath, start, restore.stateSerial);
    else
        encodeSourceForState (restore.sourcePath, start, restore.stateSerial);

    needsRender.exchange (true);
    sendChangeMessage();
}

bool CaldervaneProcessor::restoreEmbeddedWord (const PendingRestore& restore, bool& keepsItsStream)
{
    if (! hasUsableEmbeddedWord (restore))
        return false;

    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader (
        flac.createReaderFor (new juce::MemoryInputStream (restore.flac, false), true));

    if (reader == nullptr)
        return false;

    // At most 10 s and one sample, whatever the stream claims.
    const auto numSamples = toSampleCount (
        (double) juce::jmin (reader->lengthInSamples, (juce::int64) (restore.rate * 10.0) + 1));

    if (numSamples <= 0)
        return false;

    juce::AudioBuffer<float> word (2, numSamples);

    if (! reader->read (&word, 0, numSamples, 0, true, true))
        return false;

    source = std::move (word);

    if (restore.gain > 1.0f)
        source.applyGain (restore.gain);

    sanitize (source);
    sourceSampleRate = restore.rate;
    sourceName = restore.name.isNotEmpty() ? restore.name : juce::String ("restored word");

    // Whole: in the stored form, not cut, within the length that is stored, and at its own gain.
    keepsItsStream = reader->numChannels == 2 && reader->bitsPerSample == 24 && ! reader->usesFloatingPointData
                     && reader->lengthInSamples == numSamples && numSamples <= toSampleCount (restore.rate * 10.0)
                     && restore.gainAsStored;
    return true;
}

bool CaldervaneProcessor::restoreWordFromFile (const PendingRestore& restore)
{
    return isRestorablePath (restore.sourcePath, formatManager) && readSourceFile (juce::File (restore.sourcePath));
}
