#include "CaldervaneProcessor.h"
#include "NestedTrees.h"
#include "SavedStateKeys.h"
#include "ValueTreeStreamCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace proctest;
namespace Keys = SavedStateKeys;

namespace
{
    juce::MemoryBlock streamOf (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    bool isReadable (const juce::MemoryBlock& bytes)
    {
        return isReadableValueTreeStream (bytes.getData(), bytes.getSize());
    }

    // Plain char pointers given to juce::String are meant to hold ASCII, so text with multi-byte
    // characters goes through CharPointer_UTF8 to be decoded as UTF-8.
    juce::String utf8 (const char* text)
    {
        return juce::String (juce::CharPointer_UTF8 (text));
    }

    /** A tree that holds every kind of value a tree can be given, in properties and arrays, with
        children at several levels. */
    juce::ValueTree everyKindTree()
    {
        juce::MemoryBlock small;
        small.setSize (300, true);  // a size that needs a two-byte compressed int

        for (size_t i = 0; i < small.getSize(); ++i)
            small[i] = (char) (i * 7);

        juce::ValueTree child ("child");
        child.setProperty ("int", std::numeric_limits<int>::min(), nullptr);
        child.setProperty ("int64", (juce::int64) -1234567890123, nullptr);
        child.setProperty ("double", -0.25, nullptr);
        child.setProperty ("nan", std::numeric_limits<double>::quiet_NaN(), nullptr);
        child.setProperty ("on", true, nullptr);
        child.setProperty ("off", false, nullptr);
        child.setProperty (juce::Identifier (utf8 ("gr\xc3\xb6\xc3\x9f"
                                                   "e")),
                           1, nullptr);
        child.appendChild (juce::ValueTree (juce::Identifier (utf8 ("\xe2\x82\xac\xf0\x9f\x8e\xb5"))), nullptr);
        child.appendChild (juce::ValueTree ("grandchild"), nullptr);

        juce::ValueTree root (Keys::stateType);
        root.setProperty ("text",
                          utf8 ("Gr\xc3\xbc\xc3\x9f"
                                "e \xe2\x82\xac"),
                          nullptr);
        root.setProperty ("empty", juce::String(), nullptr);
        root.setProperty ("void", juce::var(), nullptr);
        root.setProperty ("undefined", juce::var::undefined(), nullptr);
        root.setProperty ("binary", small, nullptr);
        root.setProperty ("noBytes", juce::MemoryBlock(), nullptr);
        root.setProperty ("array", juce::Array<juce::var> { 1, "two", 3.0, juce::var(), juce::Array<juce::var> {} },
                          nullptr);
        root.appendChild (child, nullptr);
        root.appendChild (juce::ValueTree ("x"), nullptr);
        return root;
    }

    /** Trees nested numLevels deep, the root included. */
    juce::ValueTree nestedTrees (int numLevels)
    {
        // The root counts as a level, so the chain below it is one shorter than numLevels.
        return withChain (juce::ValueTree ("level"), numLevels - 1);
    }

    /** A root tree with one property that holds numArrays arrays, each inside the last. */
    juce::ValueTree nestedArraysTree (int numArrays)
    {
        juce::ValueTree root ("root");
        root.setProperty ("deep", nestedArrays (numArrays), nullptr);
        return root;
    }

    /** Bytes written with JUCE's own stream primitives where they agree with what JUCE writes,
        and raw where a stream must say what JUCE never writes. */
    struct Bytes
    {
        // writeString ends the text with a NUL, so text ("T") gives two bytes, 54 00. Names that
        // must lack the NUL are made with raw instead.
        Bytes& text (const char* s)
        {
            return write ([s] (juce::OutputStream& out) { out.writeString (s); });
        }

        Bytes& raw (std::initializer_list<int> bytes)
        {
            return write (
                [bytes] (juce::OutputStream& out)
                {
                    for (auto b : bytes)
                        out.writeByte ((char) b);
                });
        }

        // JUCE writes a byte count and then that many bytes, lowest first, with the top bit of the
        // count marking a negative value. So 1 becomes 01 01, 0 becomes the single byte 00, and -5
        // becomes 81 05.
        Bytes& compressed (int value)
        {
            return write ([value] (juce::OutputStream& out) { out.writeCompressedInt (value); });
        }

        /** A var header: its declared size in bytes and its kind marker. */
        Bytes& var (int numBytes, int marker) { return compressed (numBytes).raw ({ marker }); }

        Bytes& filler (int numBytes)
        {
            return write ([numBytes] (juce::OutputStream& out) { out.writeRepeatedByte ('a', (size_t) numBytes); });
        }

        // Returns a copy, because most chains start from a temporary Bytes that is gone at the end
        // of the expression.
        juce::MemoryBlock block() const { return data; }

        template <typename Writer>
        Bytes& write (Writer&& writer)
        {
            // The append flag keeps what earlier calls wrote. The stream must also be destroyed
            // before data is used again, since its destructor trims the block to the bytes
            // written; its scope here ends with each call.
            juce::MemoryOutputStream out (data, true);
            writer (out);
            return *this;
        }

        juce::MemoryBlock data;
    };

    /** The start of a root tree "T" with one property "p", whose value comes next. */
    Bytes oneProperty()
    {
        // Gives 54 00 01 01 70 00. A caller adds the value and then the root's child count,
        // usually compressed (0), so that the fault under test is the one its label names.
        Bytes b;
        b.text ("T").compressed (1).text ("p");
        return b;
    }

    struct CorruptCase
    {
        const char* what;
        juce::MemoryBlock bytes;
    };

    std::vector<CorruptCase> corruptCases()
    {
        constexpr int intMax = std::numeric_limits<int>::max();

        return {
            { "empty root type", Bytes().raw ({ 0, 0, 0 }).block() },
            { "type without NUL", Bytes().raw ({ 'T', 'y' }).block() },
            { "stream ends after the type", Bytes().text ("T").block() },
            { "stream ends before the child count", Bytes().text ("T").compressed (0).block() },
            { "negative property count", Bytes().text ("T").compressed (-1).compressed (0).block() },
            { "absurd property count", Bytes().text ("T").compressed (intMax).compressed (0).block() },
            { "property count beyond the bytes", Bytes().text ("T").compressed (4).filler (11).block() },
            { "negative child count", Bytes().text ("T").compressed (0).compressed (-3).block() },
            { "absurd child count", Bytes().text ("T").compressed (0).compressed (intMax).block() },
            { "child count beyond the bytes", Bytes().text ("T").compressed (0).compressed (3).filler (11).block() },
            { "child with an empty type", Bytes().text ("T").compressed (0).compressed (1).raw ({ 0, 0, 0 }).block() },
            { "child cut off", Bytes().text ("T").compressed (0).compressed (1).text ("C").compressed (0).block() },
            { "empty property name",
              Bytes().text ("T").compressed (1).raw ({ 0 }).var (5, 1).raw ({ 1, 0, 0, 0 }).compressed (0).block() },
            { "property name without NUL", Bytes().text ("T").compressed (1).raw ({ 'n', 'a' }).block() },
            { "property without a value", Bytes().text ("T").compressed (1).text ("p").block() },
            { "negative value size", oneProperty().compressed (-5).raw ({ 1, 0, 0, 0, 0, 0 }).block() },
            { "compressed int of 5 bytes",
              oneProperty().raw ({ 5, 9, 0, 0, 0, 0, 4 }).filler (8).compressed (0).block() },
            { "compressed int cut off", oneProperty().raw ({ 4, 9, 0 }).block() },
            { "compressed int beyond the int range",
              oneProperty().raw ({ 4, 0xff, 0xff, 0xff, 0xff, 1 }).filler (4).compressed (0).block() },
            { "absurd binary size", oneProperty().var (intMax, 8).filler (16).compressed (0).block() },
            { "binary one byte beyond the end", oneProperty().var (18, 8).filler (16).block() },
            { "absurd string size", oneProperty().var (intMax, 5).raw ({ 'a', 0 }).compressed (0).block() },
            { "string without NUL", oneProperty().var (3, 5).raw ({ 'a', 'b' }).compressed (0).block() },
            { "string without bytes", oneProperty().var (1, 5).compressed (0).block() },
            { "absurd array length", oneProperty().var (6, 7).compressed (intMax).compressed (0).block() },
            { "negative array length", oneProperty().var (2, 7).compressed (-1).compressed (0).block() },
            { "array size larger than its items",
              oneProperty().var (5, 7).compressed (1).compressed (0).compressed (0).block() },
            { "array size smaller than its items",
              oneProperty().var (2, 7).compressed (1).var (5, 1).raw ({ 1, 0, 0, 0 }).compressed (0).block() },
            { "int with an 8-byte size", oneProperty().var (9, 1).filler (8).compressed (0).block() },
            { "int with a 2-byte size", oneProperty().var (3, 1).raw ({ 1, 2 }).compressed (0).compressed (0).block() },
            { "int cut off", oneProperty().var (5, 1).raw ({ 1, 2 }).block() },
            { "double with a 4-byte size", oneProperty().var (5, 4).filler (4).compressed (0).block() },
            { "int64 with no bytes", oneProperty().var (1, 6).compressed (0).block() },
            { "bool with a payload", oneProperty().var (2, 2).raw ({ 1 }).compressed (0).block() },
            { "undefined with a payload", oneProperty().var (3, 9).raw ({ 1, 2 }).compressed (0).block() },
            { "kind marker 0", oneProperty().var (1, 0).compressed (0).block() },
            { "type with a stray continuation byte",
              Bytes().raw ({ 'T', 0x80, 0 }).compressed (0).compressed (0).block() },
            { "property name with an overlong form",
              Bytes().text ("T").compressed (1).raw ({ 0xc1, 0x81, 0 }).compressed (0).compressed (0).block() },
            { "property name with an overlong NUL", Bytes()
                                                        .text ("T")
                                                        .compressed (1)
                                                        .raw ({ 'a', 0xe0, 0x80, 0x80, 0 })
                                                        .compressed (0)
                                                        .compressed (0)
                                                        .block() },
            { "type with a surrogate", Bytes().raw ({ 0xed, 0xa0, 0x80, 0 }).compressed (0).compressed (0).block() },
            { "type beyond U+10FFFF",
              Bytes().raw ({ 0xf4, 0x90, 0x80, 0x80, 0 }).compressed (0).compressed (0).block() },
            { "type with a cut-off character",
              Bytes().raw ({ 'T', 0xe2, 0x82, 0 }).compressed (0).compressed (0).block() },
            { "unknown kind marker", oneProperty().var (4, 10).filler (3).compressed (0).block() },
        };
    }

    /** How many bytes JUCE's reader consumes of the stream. */
    juce::int64 bytesJuceReads (const void* data, size_t numBytes)
    {
        // The stream refers to data without copying it, so data must stay alive during the call.
        // The tree that is read is dropped, as only the final position matters.
        juce::MemoryInputStream in (data, numBytes, false);
        juce::ValueTree::readFromStream (in);
        return in.getPosition();
    }

    /** A stream the check accepts must be read by JUCE exactly as far as the check walked it (the
        check accepts every prefix of at least the walked length and none shorter), and what JUCE
        read must be written back as a stream that passes again. */
    void expectJuceReadsWhatWasChecked (const juce::MemoryBlock& bytes, const juce::String& what)
    {
        const auto read = (size_t) bytesJuceReads (bytes.getData(), bytes.getSize());
        // Keeps read - 1 below from wrapping round to a huge size. A failure leaves this helper
        // only, and the calling test goes on.
        ASSERT_GT (read, 0u) << what;
        EXPECT_TRUE (isReadableValueTreeStream (bytes.getData(), read)) << what;
        // With the line above this pins the end to the byte: a check that walks further than JUCE
        // fails at read, and one that stops earlier accepts read - 1.
        EXPECT_FALSE (isReadableValueTreeStream (bytes.getData(), read - 1)) << what;

        const auto tree = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
        EXPECT_TRUE (tree.isValid()) << what;
        // Asks only that the new stream passes, not that its bytes equal the input, since a
        // corrupted but accepted input may be written back differently.
        EXPECT_TRUE (isReadable (streamOf (tree))) << what << ", written back";
    }
}  // namespace

TEST (ValueTreeStreamCheck, AcceptsWhatJuceWrites)
{
    juce::MemoryBlock huge;
    huge.setSize ((size_t) 1 << 24, true);  // a size that needs a four-byte compressed int

    juce::ValueTree hugeBinary ("big");
    hugeBinary.setProperty (Keys::flac, huge, nullptr);

    juce::ValueTree manyChildren ("many");

    for (int i = 0; i < 2000; ++i)
        manyChildren.appendChild (juce::ValueTree ("c"), nullptr);

    CaldervaneProcessor processor;
    juce::MemoryBlock processorState;
    processor.getStateInformation (processorState);

    const std::vector<std::pair<const char*, juce::MemoryBlock>> streams {
        { "a bare tree", streamOf (juce::ValueTree ("T")) },
        { "every kind of value", streamOf (everyKindTree()) },
        { "a 16 MiB binary", streamOf (hugeBinary) },
        { "2000 children", streamOf (manyChildren) },
        { "trees at the deepest level", streamOf (nestedTrees (maxValueTreeStreamDepth)) },
        { "arrays at the deepest level", streamOf (nestedArraysTree (maxValueTreeStreamDepth - 1)) },
        { "the processor's saved state", processorState },
    };

    for (const auto& [what, bytes] : streams)
    {
        EXPECT_TRUE (isReadable (bytes)) << what;
        expectJuceReadsWhatWasChecked (bytes, what);

        auto withTrailingBytes = bytes;
        withTrailingBytes.append ("\x07\xff\x00junk", 7);
        EXPECT_TRUE (isReadable (withTrailingBytes)) << what;
    }
}

TEST (ValueTreeStreamCheck, AcceptsRandomTreesJuceWrites)
{
    // The fixed seed gives the same trees on each run, so a reported tree number can be found
    // again.
    juce::Random random (20240611);

    std::function<juce::var (int)> randomValue = [&] (int depth) -> juce::var
    {
        // Below depth 4 the draw is 0 to 8, and 8 reaches the default case, which makes an array.
        // From depth 4 on it is 0 to 7, so no further array starts and the recursion ends.
        switch (random.nextInt (depth < 4 ? 9 : 8))
        {
            case 0: return random.nextInt();
            case 1: return random.nextInt64();
            case 2: return random.nextBool();
            case 3: return random.nextDouble() * 1.0e9 - 5.0e8;
            // Up to 199 repeats give 398 characters, so sizes fall on both sides of the 255 that
            // fits in one byte. Zero repeats give an empty string.
            case 4: return juce::String::repeatedString ("ab", random.nextInt (200));
            case 5: return juce::var();
            case 6:
            {
                // Sizes run from 0 to 69999. With the marker added, a block of 65535 bytes or more
                // needs a three-byte size.
                juce::MemoryBlock block ((size_t) random.nextInt (70000));
                random.fillBitsRandomly (block.getData(), block.getSize());
                return block;
            }
            case 7: return juce::var::undefined();
            default:
            {
                juce::Array<juce::var> items;

                // The random count is drawn once, in the initialiser, and then counted down, so an
                // array has 0 to 4 items.
                for (int i = random.nextInt (5); --i >= 0;)
                    items.add (randomValue (depth + 1));

                return items;
            }
        }
    };

    std::function<juce::ValueTree (int)> randomTree = [&] (int depth)
    {
        juce::ValueTree tree ("t" + juce::String (random.nextInt (1000)));

        // Each name carries its own index, so no property replaces another: a draw of 3 sets p2,
        // p1 and p0. Passing the tree's depth on makes trees and arrays share one limit.
        for (int i = random.nextInt (6); --i >= 0;)
            tree.setProperty ("p" + juce::String (i), randomValue (depth), nullptr);

        // Trees start at depth 1 and those at depth 4 get no children, which ends the recursion.
        for (int i = depth < 4 ? random.nextInt (4) : 0; --i >= 0;)
            tree.appendChild (randomTree (depth + 1), nullptr);

        return tree;
    };

    for (int i = 0; i < 100; ++i)
    {
        const auto bytes = streamOf (randomTree (1));
        EXPECT_TRUE (isReadable (bytes)) << "tree " << i;
    }
}

// The accepting test uses the deepest permitted trees and arrays, and this one goes a single level
// further, so together they fix the bound from both sides.
TEST (ValueTreeStreamCheck, RejectsNestingBeyondTheBound)
{
    EXPECT_FALSE (isReadable (streamOf (nestedTrees (maxValueTreeStreamDepth + 1))));
    // The root tree takes a level too. With a bound of N, N - 1 arrays below it still fit, and N
    // arrays make N + 1 levels.
    EXPECT_FALSE (isReadable (streamOf (nestedArraysTree (maxValueTreeStreamDepth))));

    // Far deeper than any stack could follow recursively, in a stream of a few kilobytes.
    EXPECT_FALSE (isReadable (streamOf (nestedTrees (1000))));
}

TEST (ValueTreeStreamCheck, RejectsCorruptStreams)
{
    // A null pointer must be refused even with a size that claims bytes, and below a valid pointer
    // must be refused when the size is 0.
    EXPECT_FALSE (isReadableValueTreeStream (nullptr, 100));

    const char oneByte = 'T';
    EXPECT_FALSE (isReadableValueTreeStream (&oneByte, 0));

    for (const auto& corrupt : corruptCases())
        EXPECT_FALSE (isReadable (corrupt.bytes)) << corrupt.what;
}

TEST (ValueTreeStreamCheck, RejectsEveryTruncation)
{
    const auto bytes = streamOf (everyKindTree());

    // The root tree fills the whole stream, so every shorter prefix misses something JUCE
    // would read as zeros.
    for (size_t size = 0; size < bytes.getSize(); ++size)
        EXPECT_FALSE (isReadableValueTreeStream (bytes.getData(), size)) << "prefix of " << size << " bytes";
}

TEST (ValueTreeStreamCheck, AcceptedCorruptionsAreReadAsFarAsChecked)
{
    const auto original = streamOf (everyKindTree());
    int accepted = 0;

    for (size_t offset = 0; offset < original.getSize(); ++offset)
    {
        for (int replacement : { 0x00, 0x01, 0x05, 0x7f, 0x80, 0xff })
        {
            auto bytes = original;
            bytes[offset] = (char) replacement;

            if (isReadable (bytes))
            {
                ++accepted;
                expectJuceReadsWhatWasChecked (bytes,
                                               "byte " + juce::String (offset) + " = " + juce::String (replacement));
            }
        }
    }

    // Changed values, names and lengths that still parse: without them the check above tried nothing.
    EXPECT_GT (accepted, 0);
}
