#pragma once

/** Which of the dotted and triplet switches a parameter change touched last: when both are on,
    the other one is switched off. */
namespace DotTripToggle
{
    enum : int
    {
        none = 0,
        dot = 1,
        trip = 2
    };
}  // namespace DotTripToggle
