#pragma once

#include <cstddef>

/** The deepest nesting of trees and arrays that a readable stream may hold, the root tree being
    level 1. Saved states are 2 levels deep; the bound keeps the reader's recursion shallow. */
constexpr int maxValueTreeStreamDepth = 32;

/** True when the bytes hold a tree in juce::ValueTree's binary stream form that
    juce::ValueTree::readFromData can read without trusting a count or size it cannot honour.

    The walk consumes the bytes exactly as JUCE's reader does, but where JUCE reads zeros past the
    end or believes a declared count or size, this rejects: a missing NUL terminator, an empty
    tree type or property name, one that is not well-formed UTF-8 (JUCE would write it back with
    a wrong length), a negative count or one that the remaining bytes cannot hold, a
    compressed int of more than 4 bytes or cut short, a value whose size runs past the end or
    differs from what JUCE writes for its kind, a kind that JUCE never writes, and nesting deeper
    than maxValueTreeStreamDepth. Every stream that juce::ValueTree::writeToStream produces from
    well-formed names is accepted; bytes after the root tree are ignored, as JUCE ignores them. Null data or no bytes
    are rejected. Linear in numBytes. */
bool isReadableValueTreeStream (const void* data, size_t numBytes);
