#include "ExternalFileDrag.h"

void dragFilesOutOncePerPress (bool& dragStarted, const juce::MouseEvent& event, juce::Component& source,
                               const std::function<juce::StringArray()>& listFiles)
{
    if (dragStarted || event.getDistanceFromDragStart() < externalDragDistance)
        return;

    // Set first: listing may write a file, and a press must never write or drag twice.
    dragStarted = true;

    const auto paths = listFiles ? listFiles() : juce::StringArray();

    if (! paths.isEmpty())
        juce::DragAndDropContainer::performExternalDragDropOfFiles (paths, false, &source, nullptr);
}
