#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** How far a press must move, in pixels rounded to the nearest whole one, before it drags files
    out of the window. */
constexpr int externalDragDistance = 8;

/** Drags the files that listFiles returns (full paths) out of the window from source, copy only,
    at most once per press. The first drag event of a press that has moved externalDragDistance
    sets dragStarted before anything else and only then calls listFiles, once; later events of the
    press do nothing, even when the list was empty. No function or an empty list starts nothing.
    The caller clears dragStarted at every press and release. */
void dragFilesOutOncePerPress (bool& dragStarted, const juce::MouseEvent& event, juce::Component& source,
                               const std::function<juce::StringArray()>& listFiles);
