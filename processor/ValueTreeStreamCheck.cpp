#include "ValueTreeStreamCheck.h"

#include <cstdint>
#include <limits>

namespace
{
    // The kind markers of juce::var's stream form, as JUCE 7 writes them.
    enum VarMarker : uint8_t
    {
        intMarker = 1,
        boolTrueMarker = 2,
        boolFalseMarker = 3,
        doubleMarker = 4,
        stringMarker = 5,
        int64Marker = 6,
        arrayMarker = 7,
        binaryMarker = 8,
        undefinedMarker = 9
    };

    // The fewest bytes that one item can occupy, so that a count the rest of the stream cannot
    // hold is refused before anything is read for it.
    constexpr size_t minTreeBytes = 4;       // a one-character type and its NUL, two zero counts
    constexpr size_t minPropertyBytes = 3;   // a one-character name and its NUL, a void value
    constexpr size_t minArrayItemBytes = 1;  // a void value

    /** Consumes the bytes in the order JUCE's ValueTree and var readers do. JUCE reads zeros
        once a stream is exhausted; here running out is a failure. */
    class StreamWalker
    {
    public:
        StreamWalker (const uint8_t* start, size_t numBytes)
            : next (start),
              end (start + numBytes)
        {
        }

        bool tree (int depth)
        {
            if (depth > maxValueTreeStreamDepth || ! name())
                return false;

            int numProperties = 0;

            if (! count (numProperties, minPropertyBytes))
                return false;

            for (int i = 0; i < numProperties; ++i)
                if (! name() || ! value (depth))
                    return false;

            int numChildren = 0;

            if (! count (numChildren, minTreeBytes))
                return false;

            for (int i = 0; i < numChildren; ++i)
                if (! tree (depth + 1))
                    return false;

            return true;
        }

    private:
        size_t remaining() const { return (size_t) (end - next); }

        bool skip (size_t numBytes)
        {
            if (numBytes > remaining())
                return false;

            next += numBytes;
            return true;
        }

        bool byte (uint8_t& result)
        {
            if (next == end)
                return false;

            result = *next++;
            return true;
        }

        /** JUCE's compressed int: a size byte (the low 7 bits count the little-endian bytes that
            follow, the top bit is the sign), then the magnitude. JUCE never writes a magnitude
            beyond the int range, and reading one back would overflow its negation. */
        bool compressedInt (int& result)
        {
            uint8_t sizeByte = 0;

            if (! byte (sizeByte))
                return false;

            const auto numBytes = (size_t) (sizeByte & 0x7f);

            if (numBytes > 4 || numBytes > remaining())
                return false;

            uint32_t magnitude = 0;

            for (size_t i = 0; i < numBytes; ++i)
                magnitude |= (uint32_t) next[i] << (8 * i);

            next += numBytes;

            if (magnitude > (uint32_t) std::numeric_limits<int>::max())
                return false;

            result = (sizeByte & 0x80) != 0 ? -(int) magnitude : (int) magnitude;
            return true;
        }

        bool count (int& result, size_t minBytesPerItem)
        {
            return compressedInt (result) && result >= 0 && (size_t) result <= remaining() / minBytesPerItem;
        }

        /** A name (tree type or property name): at least one character of well-formed UTF-8,
            then a NUL. JUCE reads an empty type as an invalid tree and skips the value of an empty
            property name, misreading what follows; it writes a name back with the length that
            its decoding of the bytes gives, so a malformed name would make the next save
            unreadable. */
        bool name()
        {
            if (next == end || *next == 0)
                return false;

            while (next != end)
            {
                if (*next == 0)
                {
                    ++next;
                    return true;
                }

                if (! utf8Character())
                    return false;
            }

            return false;
        }

        /** One character of well-formed UTF-8: no overlong form, surrogate or code point beyond
            U+10FFFF. */
        bool utf8Character()
        {
            const auto lead = *next++;

            if (lead < 0x80)
                return true;

            int numContinuations = 0;
            uint8_t low = 0x80, high = 0xbf;  // the range of the first continuation byte

            if (lead >= 0xc2 && lead <= 0xdf)
            {
                numContinuations = 1;
            }
            else if (lead >= 0xe0 && lead <= 0xef)
            {
                numContinuations = 2;
                low = lead == 0xe0 ? 0xa0 : 0x80;
                high = lead == 0xed ? 0x9f : 0xbf;
            }
            else if (lead >= 0xf0 && lead <= 0xf4)
            {
                numContinuations = 3;
                low = lead == 0xf0 ? 0x90 : 0x80;
                high = lead == 0xf4 ? 0x8f : 0xbf;
            }
            else
            {
                return false;
            }

            for (int i = 0; i < numContinuations; ++i, low = 0x80, high = 0xbf)
            {
                if (next == end || *next < low || *next > high)
                    return false;

                ++next;
            }

            return true;
        }

        /** A var: its size in bytes (the kind marker and the payload), then the marker. A size of
            0 is a void var without a marker. */
        bool value (int depth)
        {
            int numBytes = 0;

            if (! compressedInt (numBytes) || numBytes < 0)
                return false;

            if (numBytes == 0)
                return true;

            if ((size_t) numBytes > remaining())
                return false;

            const auto marker = *next++;
            const auto payloadBytes = (size_t) numBytes - 1;

            switch (marker)
            {
                case intMarker: return payloadBytes == 4 && skip (payloadBytes);

                case int64Marker:
                case doubleMarker: return payloadBytes == 8 && skip (payloadBytes);

                case boolTrueMarker:
                case boolFalseMarker:
                case undefinedMarker: return payloadBytes == 0;

                case stringMarker:
                    // JUCE writes the UTF-8 bytes with their NUL.
                    return payloadBytes >= 1 && next[payloadBytes - 1] == 0 && skip (payloadBytes);

                case binaryMarker: return skip (payloadBytes);

                case arrayMarker: return array (depth + 1, payloadBytes);

                default: return false;
            }
        }

        /** JUCE reads an array's items by their count and ignores its declared size; the items
            must fill exactly the size that JUCE's writer declared. */
        bool array (int depth, size_t payloadBytes)
        {
            if (depth > maxValueTreeStreamDepth)
                return false;

            const auto* start = next;
            int numItems = 0;

            if (! count (numItems, minArrayItemBytes))
                return false;

            for (int i = 0; i < numItems; ++i)
                if (! value (depth))
                    return false;

            return (size_t) (next - start) == payloadBytes;
        }

        const uint8_t* next;
        const uint8_t* const end;
    };
}  // namespace

bool isReadableValueTreeStream (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return false;

    return StreamWalker (static_cast<const uint8_t*> (data), numBytes).tree (1);
}
