#include "../processor/TestAudioFiles.h"
#include "ContentFixture.h"
#include "DragTestHelpers.h"
#include "Palette.h"

namespace
{
    // Pairs a rectangle with a name, so that a mismatch is reported as "swell knob" and not as a
    // bare index.
    struct Placed
    {
        const char* name;
        juce::Rectangle<int> bounds;
    };

    // A slider has no accessor for its value box, so this takes the first Label among its
    // children, or returns nullptr if there is none. JUCE rebuilds the box when the slider's
    // look-and-feel changes, so fetch it again after such a change and don't keep the pointer.
    juce::Label* textBoxOf (juce::Slider& knob)
    {
        for (auto* child : knob.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }
}  // namespace

TEST_F (ContentTest, EveryControlAndAreaSitsWhereTheLayoutPutsIt)
{
    auto& c = content;
    const Placed placed[] = {
        { "header", c.headerArea },
        { "tempo", c.tempoArea },
        { "word panel", c.wordPanel },
        { "capture", c.captureButton.getBounds() },
        { "browse", c.browseButton.getBounds() },
        { "previous", c.previousButton.getBounds() },
        { "next", c.nextButton.getBounds() },
        { "source strip", c.sourceStrip.getBounds() },
        { "word len label", c.wordLenLabel.getBounds() },
        { "word len knob", c.wordLenKnob.getBounds() },
        { "riser panel", c.riserPanel },
        { "mode", c.modeButtons.getBounds() },
        { "length label", c.lengthLabel.getBounds() },
        { "length knob", c.lengthKnob.getBounds() },
        { "summary", c.summaryArea },
        { "grid", c.gridButtons.getBounds() },
        { "dot", c.dotButton.getBounds() },
        { "trip", c.tripButton.getBounds() },
        { "character", c.characterButtons.getBounds() },
        { "shape panel", c.shapePanel },
        { "swell label", c.swellLabel.getBounds() },
        { "swell knob", c.swellKnob.getBounds() },
        { "tone label", c.toneLabel.getBounds() },
        { "tone knob", c.toneKnob.getBounds() },
        { "width label", c.widthLabel.getBounds() },
        { "width knob", c.widthKnob.getBounds() },
        { "drive label", c.driveLabel.getBounds() },
        { "drive knob", c.driveKnob.getBounds() },
        { "level label", c.levelLabel.getBounds() },
        { "level knob", c.levelKnob.getBounds() },
        { "bpm label", c.bpmLabel.getBounds() },
        { "bpm knob", c.bpmKnob.getBounds() },
        { "+ word", c.wordButton.getBounds() },
        { "sync", c.syncButton.getBounds() },
        { "result panel", c.resultPanel },
        { "listen", c.listenButton.getBounds() },
        { "drag chip", c.dragChip.getBounds() },
        { "result strip", c.resultStrip.getBounds() },
    };

    const juce::Rectangle<int> expected[] = {
        { 16, 16, 868, 40 },   { 554, 16, 330, 40 }, { 16, 66, 868, 112 },  { 28, 100, 150, 28 },
        { 28, 134, 84, 22 },   { 118, 134, 27, 22 }, { 151, 134, 27, 22 },  { 190, 100, 590, 66 },
        { 788, 100, 84, 12 },  { 788, 112, 84, 54 }, { 16, 190, 560, 214 }, { 28, 224, 212, 26 },
        { 28, 260, 170, 12 },  { 28, 272, 170, 90 }, { 28, 364, 170, 30 },  { 212, 260, 218, 26 },
        { 440, 260, 58, 26 },  { 506, 260, 58, 26 }, { 212, 306, 352, 26 }, { 588, 190, 296, 214 },
        { 600, 224, 90, 12 },  { 600, 236, 90, 57 }, { 690, 224, 90, 12 },  { 690, 236, 90, 57 },
        { 780, 224, 90, 12 },  { 780, 236, 90, 57 }, { 600, 293, 90, 12 },  { 600, 305, 90, 57 },
        { 690, 293, 90, 12 },  { 690, 305, 90, 57 }, { 780, 293, 90, 12 },  { 780, 305, 90, 57 },
        { 600, 368, 84, 24 },  { 696, 368, 80, 24 }, { 16, 416, 868, 128 }, { 28, 450, 76, 26 },
        { 112, 450, 124, 26 }, { 28, 484, 844, 48 },
    };

    static_assert (std::size (placed) == std::size (expected));
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 900, 560));

    for (size_t i = 0; i < std::size (placed); ++i)
        EXPECT_EQ (placed[i].bounds, expected[i]) << placed[i].name;

    // Another layout at the same size gives the same rectangles.
    content.resized();
    EXPECT_EQ (content.summaryArea, expected[14]);
}

TEST_F (ContentTest, ControlsCarryTheirTextsAndCaptions)
{
    auto& c = content;
    const std::pair<juce::String, juce::String> texts[] = {
        { c.captureButton.getButtonText(), "CAPTURE" },
        { c.browseButton.getButtonText(), "BROWSE" },
        { c.previousButton.getButtonText(), "<" },
        { c.nextButton.getButtonText(), ">" },
        { c.dotButton.getButtonText(), "DOT" },
        { c.tripButton.getButtonText(), "TRIP" },
        { c.wordButton.getButtonText(), "+ WORD" },
        { c.syncButton.getButtonText(), "SYNC" },
        { c.listenButton.getButtonText(), "LISTEN" },
        { c.wordLenLabel.getText(), "WORD LEN" },
        { c.lengthLabel.getText(), "LENGTH" },
        { c.swellLabel.getText(), "SWELL" },
        { c.toneLabel.getText(), "TONE" },
        { c.widthLabel.getText(), "WIDTH" },
        { c.driveLabel.getText(), "DRIVE" },
        { c.levelLabel.getText(), "LEVEL" },
        { c.bpmLabel.getText(), "BPM" },
    };

    for (const auto& [shown, expected] : texts)
        EXPECT_EQ (shown, expected);

    for (auto* label : { &c.wordLenLabel, &c.lengthLabel, &c.swellLabel, &c.bpmLabel })
    {
        EXPECT_EQ (label->getFont().getTypefaceName(), "Space Mono");
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 9.5f);
        EXPECT_FLOAT_EQ (label->getFont().getExtraKerningFactor(), 0.18f);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), Palette::muted);
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
    }

    EXPECT_EQ (c.captureButton.findColour (juce::TextButton::buttonColourId), Palette::purple);
    EXPECT_TRUE (c.dragChip.accent);

    for (auto* button : { &c.dotButton, &c.tripButton, &c.wordButton })
    {
        EXPECT_TRUE (button->getClickingTogglesState());
        EXPECT_TRUE ((bool) button->getProperties()[QuorrelLookAndFeel::settingProperty]);
    }

    EXPECT_FALSE (c.captureButton.getClickingTogglesState());
    EXPECT_FALSE (c.listenButton.getClickingTogglesState());
}

// Every knob's text box must be the look-and-feel's, although the boxes are first built before the knobs have a
// parent to take a look-and-feel from.
TEST_F (ContentTest, EveryKnobTextBoxIsTheLookAndFeelsWithItsOwnSize)
{
    auto& c = content;
    // Each knob with the height of its text box. The length knob's box is 16 high, the others' 14.
    const std::pair<juce::Slider*, int> knobs[] = {
        { &c.wordLenKnob, 14 }, { &c.lengthKnob, 16 }, { &c.swellKnob, 14 }, { &c.toneKnob, 14 },
        { &c.widthKnob, 14 },   { &c.driveKnob, 14 },  { &c.levelKnob, 14 }, { &c.bpmKnob, 14 },
    };

    for (const auto& [knob, boxHeight] : knobs)
    {
        auto* box = textBoxOf (*knob);
        // An ASSERT, because the checks below dereference the box.
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (knob->isTextBoxEditable());
        EXPECT_EQ (knob->getTextBoxWidth(), 62);
        EXPECT_EQ (knob->getTextBoxHeight(), boxHeight);
        // Compared by address: a knob without a look-and-feel of its own takes its parent's, so
        // both must be the same object.
        EXPECT_EQ (&knob->getLookAndFeel(), &c.getLookAndFeel());
        EXPECT_EQ (box->getFont().getTypefaceName(), "Space Mono");
        EXPECT_FLOAT_EQ (box->getFont().getHeight(), 10.5f);
        EXPECT_EQ (box->findColour (juce::Label::textColourId), Palette::cream);
        EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), Palette::well);
        EXPECT_EQ (box->findColour (juce::Label::outlineColourId), Palette::outline);
    }

    // And the box paints as a well: its middle row, left of any text, has the well colour.
    const auto image = edittest::paintedComponent (content);
    // The box's bounds are relative to the knob and the image starts at the content's origin, so
    // the knob's position is added to get from one to the other.
    const auto box = textBoxOf (c.levelKnob)->getBounds() + c.levelKnob.getPosition();
    EXPECT_EQ (image.getPixelAt (box.getX() + 3, box.getCentreY()), Palette::well);
}

TEST_F (ContentTest, TypingIntoAKnobBoxOpensAnEditorInThePalette)
{
    for (auto* knob : { &content.levelKnob, &content.lengthKnob, &content.toneKnob })
    {
        auto* box = textBoxOf (*knob);
        ASSERT_NE (box, nullptr);
        box->showEditor();
        auto* editor = box->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);

        EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), Palette::well);
        EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), Palette::cream);
        EXPECT_EQ (editor->findColour (juce::TextEditor::highlightColourId), Palette::purple.withAlpha (0.45f));
        EXPECT_EQ (editor->findColour (juce::TextEditor::focusedOutlineColourId), Palette::gold);
        EXPECT_EQ (editor->findColour (juce::CaretComponent::caretColourId), Palette::gold);
        EXPECT_EQ (editor->getJustificationType().getOnlyHorizontalFlags(), juce::Justification::horizontallyCentred);
        EXPECT_EQ (editor->getFont(), content.lookAndFeel.getLabelFont (*box));

        // Painted: inside its outline, the well around the whole text selected in purple, centred in the box.
        // JUCE halves a selection's alpha while its editor has no keyboard focus, as here without a display.
        const auto image = edittest::paintedComponent (*editor);
        const auto focus = editor->hasKeyboardFocus (true) ? 1.0f : 0.5f;
        const auto selected = Palette::well.overlaidWith (Palette::purple.withAlpha (0.45f * focus));

        int first = image.getWidth(), last = -1;

        for (int y = 1; y < image.getHeight() - 1; ++y)
        {
            for (int x = 1; x < image.getWidth() - 1; ++x)
            {
                if (channelDistance (image.getPixelAt (x, y), selected) <= 1)
                {
                    first = std::min (first, x);
                    last = std::max (last, x);
                }
            }
        }

        EXPECT_EQ (image.getPixelAt (2, image.getHeight() / 2), Palette::well);
        ASSERT_LE (first, last) << "no selection painted";
        EXPECT_NEAR (first, image.getWidth() - 1 - last, 2) << "selection from " << first << " to " << last;
        box->hideEditor (true);
    }
}

TEST_F (ContentTest, KnobTextsCarryTheirUnitsAndToneHasTwoDecimals)
{
    EXPECT_TRUE (content.wordLenKnob.getTextFromValue (200.0).endsWith (" ms"));
    EXPECT_TRUE (content.levelKnob.getTextFromValue (-1.0).endsWith (" dB"));
    EXPECT_FALSE (content.lengthKnob.getTextFromValue (8.0).endsWith (" ms"));

    const std::pair<double, const char*> tones[] = {
        { 0.0, "0.00" },   { 0.004, "0.00" }, { -0.004, "0.00" }, { 0.5, "0.50" },
        { -1.0, "-1.00" }, { 1.0, "1.00" },   { 0.25, "0.25" },
    };

    for (const auto& [value, text] : tones)
        EXPECT_EQ (content.toneKnob.getTextFromValue (value), text) << value;

    EXPECT_EQ (content.toneKnob.getTextFromValue (content.toneKnob.getValue()), "0.00");
}

TEST_F (ContentTest, KnobsAndButtonsAreBoundToTheirParameters)
{
    const std::pair<juce::Slider*, const juce::String*> knobs[] = {
        { &content.wordLenKnob, &ParamIDs::wordLen }, { &content.lengthKnob, &ParamIDs::count },
        { &content.swellKnob, &ParamIDs::swell },     { &content.toneKnob, &ParamIDs::tone },
        { &content.widthKnob, &ParamIDs::width },     { &content.driveKnob, &ParamIDs::drive },
        { &content.levelKnob, &ParamIDs::level },     { &content.bpmKnob, &ParamIDs::bpm },
    };

    for (const auto& [knob, id] : knobs)
    {
        auto* parameter = processor.apvts.getParameter (*id);
        const auto range = parameter->getNormalisableRange();
        EXPECT_DOUBLE_EQ (knob->getMinimum(), range.start) << *id;
        EXPECT_DOUBLE_EQ (knob->getMaximum(), range.end) << *id;

        const auto before = parameter->getValue();
        knob->setValue (range.convertFrom0to1 (0.75f), juce::sendNotificationSync);
        EXPECT_NE (parameter->getValue(), before) << *id;
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), (float) knob->getValue()) << *id;
    }

    const std::pair<juce::Button*, const juce::String*> buttons[] = {
        { &content.dotButton, &ParamIDs::dot },
        { &content.tripButton, &ParamIDs::trip },
        { &content.wordButton, &ParamIDs::word },
        { &content.syncButton, &ParamIDs::sync },
    };

    for (const auto& [button, id] : buttons)
    {
        const auto before = button->getToggleState();
        button->setToggleState (! before, juce::sendNotificationSync);
        EXPECT_EQ (processor.apvts.getParameter (*id)->getValue() > 0.5f, ! before) << *id;
    }
}

TEST_F (ContentTest, ButtonsHandTheirCommandsToTheProcessor)
{
    const std::pair<int, int> captures[] = {
        { CaptureState::idle, CaptureCommand::arm },
        { CaptureState::captured, CaptureCommand::arm },
        { CaptureState::armed, CaptureCommand::stop },
        { CaptureState::recording, CaptureCommand::stop },
    };

    for (const auto& [state, command] : captures)
    {
        processor.captureState = state;
        processor.captureCommand = CaptureCommand::none;
        content.captureButton.onClick();
        EXPECT_EQ (processor.captureCommand.load(), command) << state;
    }

    for (const auto playing : { false, true })
    {
        processor.previewPlaying = playing;
        processor.previewCommand = PreviewCommand::none;
        content.listenButton.onClick();
        EXPECT_EQ (processor.previewCommand.load(), playing ? PreviewCommand::stop : PreviewCommand::play);
    }
}

TEST_F (ContentTest, RiserChipDragsOutOnlyARiserThatWasRendered)
{
    // Files left by an earlier run would be counted below.
    edittest::removeExportedFiles();

    // This press has to come before the word is loaded, while there is no riser. Its 30 pixels are
    // well past the distance at which the chip asks for files, so only the missing riser can
    // explain the count of zero.
    edittest::Press emptyPress (content.dragChip, { 20.0f, 10.0f });
    emptyPress.dragBy (30.0f, 0.0f);
    emptyPress.release();
    EXPECT_EQ (edittest::exportedFiles(), 0);

    proctest::TempFolder folder;
    const auto word = folder.file ("word.wav");
    ASSERT_TRUE (proctest::writeAudioFile (word, proctest::burstWord (44100.0, 1.0, { 0.2, 0.5 }), 44100.0));
    ASSERT_TRUE (processor.loadSourceFile (word, true));
    // Run by hand in place of the timer. The check after it ends the test if there is still no
    // result to drag out.
    processor.timerCallback();
    ASSERT_NE (processor.result.buffer, nullptr);

    // Two moves in one press must export one file, not one for each move.
    edittest::Press press (content.dragChip, { 20.0f, 10.0f });
    press.dragBy (30.0f, 0.0f);
    press.dragBy (40.0f, 0.0f);
    press.release();
    EXPECT_EQ (edittest::exportedFiles(), 1);
    edittest::removeExportedFiles();
}

TEST_F (ContentTest, ArrowButtonsStepTheWordStartFromOnsetToOnset)
{
    proctest::TempFolder folder;
    const auto word = folder.file ("word.wav");
    ASSERT_TRUE (proctest::writeAudioFile (word, proctest::burstWord (44100.0, 1.5, { 0.2, 0.6, 1.0 }), 44100.0));
    ASSERT_TRUE (processor.loadSourceFile (word, true));
    // Stepping forward needs a later onset to land on.
    ASSERT_GE (processor.onsets.size(), 3u);

    const auto first = processor.wordStart;
    content.nextButton.onClick();
    EXPECT_GT (processor.wordStart, first);
    content.previousButton.onClick();
    // Exactly the old start, not merely an earlier one: a step forward and a step back cancel out.
    EXPECT_EQ (processor.wordStart, first);
}
