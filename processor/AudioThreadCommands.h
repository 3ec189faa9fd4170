#pragma once

/** What the message thread asks of the audio thread, which takes a command with an exchange
    against none at its next block that has channels and samples. */
namespace CaptureCommand
{
    enum : int
    {
        none = 0,
        arm = 1,
        stop = 2
    };
}  // namespace CaptureCommand

namespace PreviewCommand
{
    enum : int
    {
        none = 0,
        play = 1,
        stop = 2
    };
}  // namespace PreviewCommand
