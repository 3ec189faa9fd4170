#pragma once

/** The state of a capture from the incoming audio. */
namespace CaptureState
{
    enum : int
    {
        idle = 0,
        armed = 1,  // waiting for the next sound while the pre-roll ring fills
        recording = 2,
        captured = 3  // a finished word waits for the processor's timer
    };
}  // namespace CaptureState
