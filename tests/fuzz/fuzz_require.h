#pragma once

// A property every input must keep: a broken one stops the fuzzer with a crash it keeps
// as an artifact, like any other finding.
inline void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}
