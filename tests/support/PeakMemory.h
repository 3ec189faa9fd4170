#pragma once

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

/** How much resident memory a piece of work needs, from what Linux records of the process. */
namespace memorycheck
{
    /** Kilobytes on the line of /proc/self/status that starts with key; -1 where there is none. */
    inline long statusKilobytes (const std::string& key)
    {
        std::ifstream status ("/proc/self/status");
        std::string line;

        while (std::getline (status, line))
            if (line.compare (0, key.size(), key) == 0)
                return std::strtol (line.c_str() + key.size(), nullptr, 10);

        return -1;
    }

    /** How far the resident size rises during work above what it was before, in bytes; nothing where
        Linux cannot reset its record of the peak or does not report it. */
    inline std::optional<std::int64_t> peakBytesDuring (const std::function<void()>& work)
    {
        // Memory freed earlier goes back first, so that work has to touch its own pages.
        malloc_trim (0);

        {
            // "5" resets the peak resident size (VmHWM) to the current one.
            std::ofstream clearRefs ("/proc/self/clear_refs");
            clearRefs << "5";
            clearRefs.flush();

            if (! clearRefs)
                return std::nullopt;
        }

        const auto before = statusKilobytes ("VmRSS:");
        work();
        const auto peak = statusKilobytes ("VmHWM:");

        if (before < 0 || peak < 0)
            return std::nullopt;

        return (std::int64_t) (peak - before) * 1024;
    }
}  // namespace memorycheck
