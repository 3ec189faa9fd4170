#pragma once

/** Where the tempo that the riser follows comes from. */
namespace TempoSource
{
    enum : int
    {
        knob = 0,           // "sync" is off or the host never reported a tempo: the BPM knob
        host = 1,           // the host's tempo, finite and within 20 to 999 BPM
        hostOutOfRange = 2  // the host's last tempo is unusable: the BPM knob
    };
}  // namespace TempoSource
