#pragma once

#include <cstdint>
#include <cstring>

/** Plain numbers and GCC vectors (which clang builds too) behind one set of operations, so that one
    kernel serves as the portable form with float and int and, inlined into functions built for an
    instruction set, as vectors of four or eight lanes. Each lane computes what the plain form does,
    operation for operation. */
#define CALDERVANE_INLINE inline __attribute__ ((always_inline))

namespace vectorlanes
{
    using Floats4 = float __attribute__ ((vector_size (16)));
    using Ints4 = std::int32_t __attribute__ ((vector_size (16)));
    using Floats8 = float __attribute__ ((vector_size (32)));
    using Ints8 = std::int32_t __attribute__ ((vector_size (32)));

    /** The vector type through which a vector loads from and stores to any float or int: aligned as
        its numbers are. Such an access aliases those numbers only, unlike a memcpy, so values that the
        kernels keep in other memory need not be read again after each store. */
    template <typename Vector>
    struct Unaligned
    {
        using Type = Vector;
    };
    // Declared with typedef: clang keeps the vector's own alignment for an alias declared with using.
    template <>
    struct Unaligned<Floats4>
    {
        typedef float Type __attribute__ ((vector_size (16), aligned (4)));
    };
    template <>
    struct Unaligned<Ints4>
    {
        typedef std::int32_t Type __attribute__ ((vector_size (16), aligned (4)));
    };
    template <>
    struct Unaligned<Floats8>
    {
        typedef float Type __attribute__ ((vector_size (32), aligned (4)));
    };
    template <>
    struct Unaligned<Ints8>
    {
        typedef std::int32_t Type __attribute__ ((vector_size (32), aligned (4)));
    };

    template <typename Vector>
    constexpr int lanesOf = (int) (sizeof (Vector) / sizeof (float));

    // Lane access, conversions and loads for plain numbers and vectors alike. Vectors only pass by
    // reference: a vector passed by value to a function built without AVX would change its ABI.
    CALDERVANE_INLINE int lane (const int& value, int)
    {
        return value;
    }
    template <typename Vector>
    CALDERVANE_INLINE auto lane (const Vector& vector, int k)
    {
        return vector[k];
    }

    CALDERVANE_INLINE void setLane (float& value, int, float x)
    {
        value = x;
    }
    CALDERVANE_INLINE void setLane (int& value, int, int x)
    {
        value = x;
    }
    template <typename Vector, typename Number>
    CALDERVANE_INLINE void setLane (Vector& vector, int k, Number x)
    {
        vector[k] = x;
    }

    // x into the first lane, then that lane into all: the compilers make a broadcast of the shuffle.
    CALDERVANE_INLINE void fill (float& value, float x)
    {
        value = x;
    }
    CALDERVANE_INLINE void fill (int& value, int x)
    {
        value = x;
    }
    template <typename Vector, typename Number>
    CALDERVANE_INLINE void fill (Vector& vector, Number x)
    {
        Vector first {};
        first[0] = x;

        if constexpr (lanesOf<Vector> == 4)
            vector = __builtin_shufflevector (first, first, 0, 0, 0, 0);
        else
            vector = __builtin_shufflevector (first, first, 0, 0, 0, 0, 0, 0, 0, 0);
    }

    /** 0, 1, 2 ... in the lanes: where a vector's lanes lie from its first one when they lie side by side. */
    template <typename Ints>
    CALDERVANE_INLINE Ints& ascendingFromZero (Ints& ints)
    {
        for (int k = 0; k < lanesOf<Ints>; ++k)
            setLane (ints, k, k);

        return ints;
    }

    CALDERVANE_INLINE void convert (int& out, const float& in)
    {
        out = (int) in;
    }
    CALDERVANE_INLINE void convert (float& out, const int& in)
    {
        out = (float) in;
    }
    template <typename Out, typename In>
    CALDERVANE_INLINE void convert (Out& out, const In& in)
    {
        out = __builtin_convertvector(in, Out);
    }

    template <typename Vector, typename Number>
    CALDERVANE_INLINE void load (Vector& vector, const Number* from)
    {
        vector = *reinterpret_cast<const typename Unaligned<Vector>::Type*> (from);
    }

    template <typename Vector, typename Number>
    CALDERVANE_INLINE void store (Number* to, const Vector& vector)
    {
        *reinterpret_cast<typename Unaligned<Vector>::Type*> (to) = vector;
    }

    /** Whether every lane of a comparison holds: a plain comparison's bool, or all bits of a vector's. */
    CALDERVANE_INLINE bool allOf (bool holds)
    {
        return holds;
    }
    template <typename Mask>
    CALDERVANE_INLINE bool allOf (const Mask& mask)
    {
        std::uint64_t words[sizeof (Mask) / sizeof (std::uint64_t)];
        std::memcpy (words, &mask, sizeof (Mask));
        std::uint64_t all = ~std::uint64_t (0);

        for (auto word : words)
            all &= word;

        return all == ~std::uint64_t (0);
    }

    /** Rows of lanes x lanes numbers become columns: lane j of row k trades places with lane k of row j. */
    CALDERVANE_INLINE void transpose (float (&)[1]) {}

    CALDERVANE_INLINE void transpose (Floats4 (&rows)[4])
    {
        const Floats4 low01 = __builtin_shufflevector (rows[0], rows[1], 0, 4, 1, 5);
        const Floats4 high01 = __builtin_shufflevector (rows[0], rows[1], 2, 6, 3, 7);
        const Floats4 low23 = __builtin_shufflevector (rows[2], rows[3], 0, 4, 1, 5);
        const Floats4 high23 = __builtin_shufflevector (rows[2], rows[3], 2, 6, 3, 7);
        rows[0] = __builtin_shufflevector (low01, low23, 0, 1, 4, 5);
        rows[1] = __builtin_shufflevector (low01, low23, 2, 3, 6, 7);
        rows[2] = __builtin_shufflevector (high01, high23, 0, 1, 4, 5);
        rows[3] = __builtin_shufflevector (high01, high23, 2, 3, 6, 7);
    }

    CALDERVANE_INLINE void transpose (Floats8 (&rows)[8])
    {
        // Pairs interleaved within each half, then pairs of pairs, then the halves exchanged.
        Floats8 a[8], b[8];

        for (int k = 0; k < 8; k += 2)
        {
            a[k] = __builtin_shufflevector (rows[k], rows[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            a[k + 1] = __builtin_shufflevector (rows[k], rows[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }

        for (int k = 0; k < 8; k += 4)
        {
            b[k] = __builtin_shufflevector (a[k], a[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            b[k + 1] = __builtin_shufflevector (a[k], a[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            b[k + 2] = __builtin_shufflevector (a[k + 1], a[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
            b[k + 3] = __builtin_shufflevector (a[k + 1], a[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
        }

        for (int k = 0; k < 4; ++k)
        {
            rows[k] = __builtin_shufflevector (b[k], b[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            rows[k + 4] = __builtin_shufflevector (b[k], b[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
}  // namespace vectorlanes
