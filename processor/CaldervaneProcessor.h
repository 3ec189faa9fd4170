#pragma once

#include "AudioThreadCommands.h"
#include "CaptureState.h"
#include "DotTripToggle.h"
#include "ParamIDs.h"
#include "PendingRestore.h"
#include "RenderResult.h"
#include "RiserSettings.h"
#include "SavedStateKeys.h"
#include "SavedWord.h"
#include "TempoSource.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

/** The one audio processor of both deliverables: captures or takes a word, renders the riser
    on the message thread whenever something it depends on changes, and mixes the preview into
    the audio that passes through. */
class CaldervaneProcessor : public juce::AudioProcessor,
                            public juce::ChangeBroadcaster,
                            public juce::Timer,
                            public juce::AsyncUpdater,
                            public juce::AudioProcessorValueTreeState::Listener
{
public:
    /** What the audio thread plays: a rendered riser at its own rate. */
    struct Preview
    {
        std::shared_ptr<juce::AudioBuffer<float>> buffer;  // null when there is nothing to play
        double sampleRate = 44100.0;
        int generation = 0;
    };

    CaldervaneProcessor();
    ~CaldervaneProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** The render settings of the current parameters and tempo. */
    RiserSettings getRenderSettings() const;

    /** The tempo the riser follows, in BPM. */
    double getCurrentTempo() const;

    /** A TempoSource value. */
    int getTempoSource() const;

    /** Commands to the audio thread, taken at its next block with channels and samples. */
    void setArmed (bool arm);
    void setPreviewPlaying (bool play);

    /** The played fraction of the preview while it plays, 0 otherwise. */
    float getPreviewProgress() const;

    /** Makes buffer (may be null) the audio thread's next preview, at sourceSampleRate. */
    void publishPreview (std::shared_ptr<juce::AudioBuffer<float>> buffer);

    /** Frees the replaced previews that the audio thread can no longer hold. */
    void pruneRetiredPreviews();

    /** Makes the file the word source; false, with nothing changed, when it cannot be used. */
    bool loadSourceFile (const juce::File& file, bool resetWordStart);

    void takeCapturedWord();

    /** Overview, onsets and (when asked) the word start of a new source; the caller commits the
        word start with the word for the saved state. */
    void analyseWord (bool resetWordStart);

    /** Places the word start at a sample of the source, on the nearest onset within 60 ms when
        snapToOnset is set. */
    void setWordStart (int sample, bool snapToOnset);

    /** Moves the word start to the next onset (direction > 0) or the previous one. */
    void stepWordStart (int direction);

    void updateWordLength();

    /** The length of the word taken from the source, at least 1 sample. */
    int getWordLengthSamples() const;

    void rebuildRiser();

    /** The current render as a 24-bit stereo WAV in the export folder, written once per render;
        an empty file when there is nothing to export or the write failed. */
    juce::File exportRiserFile();

    /** Stores the source as FLAC for the saved state and commits it together with the word's
        root properties, each left as it is when not given (an empty path removes it). The word
        belongs to the loaded state of stateSerial, or else to the last one loaded; it is committed
        only when that is still the last one. */
    void encodeSourceForState (std::optional<juce::String> sourcePath, std::optional<int> start,
                               std::optional<int> stateSerial = std::nullopt);

    /** The type of the parameter tree and of every saved state. */
    static inline const juce::Identifier stateType = SavedStateKeys::stateType;

    /** The largest FLAC stream of a word that the saved state holds or accepts. */
    static constexpr size_t maxStoredFlacBytes = 6291456;

    //==============================================================================
    // Who owns each member: the message thread, the audio thread, or a lock named here. The
    // order of the members is part of the class's layout and stays as it is.

    // Any thread: the parameters are JUCE's atomics; the state tree is under storedLock.
    juce::AudioProcessorValueTreeState apvts;

    // Message thread: the word source and its analysis.
    juce::AudioBuffer<float> source;
    double sourceSampleRate = 44100.0;
    juce::String sourceName;
    std::vector<float> sourceOverview;
    std::vector<Onset> onsets;
    int wordStart = 0;

    // Message thread.
    juce::AudioFormatManager formatManager;

    // Message thread: the last render and what decides the next one. The two atomics are also
    // set by parameterChanged, which may run on the audio thread.
    RenderResult result;
    std::atomic<bool> needsRender { false };
    std::atomic<int> lastDotTripToggle { DotTripToggle::none };
    double lastTempo = 0.0;
    int renderCounter = 0;

    // Message thread: the file of the last export.
    juce::File lastExportFile;
    int lastExportGeneration = 0;

    // Guards storedFlac, storedRate, storedGain, storedName, loadedStateSerial, wordStateSerial,
    // screenWord, and the root properties of apvts.state and the tree itself: the message thread
    // places the word while a host thread saves or loads.
    juce::CriticalSection storedLock;
    juce::MemoryBlock storedFlac;
    double storedRate = 0.0;
    float storedGain = 1.0f;
    juce::String storedName;

    // Guards pendingRestore and hasPendingRestore: a host thread's load hands its restore over to
    // the message thread.
    juce::CriticalSection pendingLock;
    PendingRestore pendingRestore;
    bool hasPendingRestore = false;

    // Under storedLock: every loaded state gets a serial. The word on screen, as a save would hold
    // it, is kept in screenWord whatever was loaded since; a save describes it while the word
    // belongs to the last state loaded. A state that names a word of its own holds that word until
    // its restore ends: a host may load it while the message thread still restores, moves or
    // places the word of an earlier one, whose writes then stay out of the newer state.
    int loadedStateSerial = 0;
    int wordStateSerial = 0;
    SavedWord screenWord;

    // Guards captureBuffer, recordedLength and hostSampleRate between prepareToPlay and the
    // timer's copy of a finished capture, which a host may run at the same time on different
    // threads; never taken by the audio thread.
    juce::CriticalSection captureLock;
    // Audio thread while it captures; prepareToPlay resets them, and once captureState says
    // captured the timer's copy reads the word and its rate.
    juce::AudioBuffer<float> captureBuffer;
    juce::AudioBuffer<float> preRoll;
    int recordedLength = 0;
    int ringWritePos = 0;
    int ringCount = 0;
    int silentRun = 0;
    double captureSampleRate = 44100.0;  // the host rate at which the last capture was armed
    // Shared: the audio thread and the timer move the capture on; the message thread commands it.
    std::atomic<int> captureState { CaptureState::idle };
    std::atomic<int> captureCommand { CaptureCommand::none };

    // Under previewLock: published by the message thread, taken by the audio thread.
    std::shared_ptr<Preview> preview;
    // Audio thread: the preview it plays from.
    std::shared_ptr<Preview> audioPreview;
    // Message thread: replaced previews the audio thread may still hold, and the generation counter.
    std::vector<std::shared_ptr<Preview>> retiredPreviews;
    int previewCounter = 0;
    // Under previewLock: the generation the audio thread took last; the atomic, the one it plays.
    int seenGeneration = 0;
    std::atomic<int> audioGeneration { 0 };
    // Guards preview and seenGeneration; the audio thread only tries it, once a block.
    juce::SpinLock previewLock;
    // Message thread to audio thread.
    std::atomic<int> previewCommand { PreviewCommand::none };
    // Audio thread to message thread.
    std::atomic<bool> previewPlaying { false };
    std::atomic<int> previewPosition { 0 };
    std::atomic<int> previewLength { 1 };
    // Audio thread; prepareToPlay stops the play.
    int playPos = 0;
    bool playing = false;
    juce::AudioBuffer<float>* playBuffer = nullptr;
    // Written by prepareToPlay and read by the timer's copy, under captureLock; read by the audio thread.
    double hostSampleRate = 44100.0;
    // Audio thread to message thread.
    std::atomic<double> hostBpm { 0.0 };
    std::atomic<bool> hostBpmValid { false };

private:
    /** Frames of the capture buffer at a host rate: 8 s, none at an unusable rate. */
    static int captureCapacityFor (double sampleRate);

    /** A parameter's raw value inside its range; its default when the value is not finite. */
    float rawValue (const juce::String& parameterID) const;
    bool rawSwitch (const juce::String& parameterID) const;

    void moveWordStart (int position);
    void storeWordStart (int position);

    /** Commits the stored stream of the word on screen with its root properties, as
        encodeSourceForState does once it has encoded. */
    void commitWordForState (SavedWord stream, std::optional<juce::String> sourcePath, std::optional<int> start,
                             std::optional<int> stateSerial);
    /** A restore of the state stateSerial that brought no word back: while that state is the last
        loaded, a save describes the word on screen again, or with nothing on screen the word that
        the state names. */
    void keepWordOnScreenInSavedState (int stateSerial);
    bool wordOwnsSavedState() const;
    /** The saved-state side of a word, under storedLock: the stored stream and the root properties. */
    void describeInSavedState (const SavedWord& word);
    SavedWord describedInSavedState() const;

    /** Makes a readable file the word source, without analysing or storing it. */
    bool readSourceFile (const juce::File& file);
    /** Makes the embedded word the word source; keepsItsStream tells whether it came back whole,
        so that its stream can be stored as it stands instead of encoded again. */
    bool restoreEmbeddedWord (const PendingRestore& restore, bool& keepsItsStream);
    bool restoreWordFromFile (const PendingRestore& restore);

    void readHostTempo();
    void takeCaptureCommand (int& state);
    void runCapture (const juce::AudioBuffer<float>& buffer, int numChannels, int& state);
    void takePreview();
    void takePreviewCommand();
    void mixPreview (juce::AudioBuffer<float>& buffer, int numChannels);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaldervaneProcessor)
};
