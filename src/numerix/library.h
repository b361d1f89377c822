// The standard library of the Numerix language: arithmetic, comparisons, assignment and
// declaration, rounding, time units, and the functions that read a measured curve.
#pragma once

#include <cstdint>

#include "numerix/numerix.h"

namespace ko {

// Registers every operator and function on a new engine, before its first evaluation.
void registerLibrary(TNumerix& engine);

// The start-up check of the engine: evaluates "5-2*1-3*1" on a throw-away engine with the
// standard library, which leaves the expression and its postfix form in the log.
void numerixSelfTest();

// A number used as a time in microseconds: truncated toward zero, held to the 32-bit range,
// NaN as 0.
int32_t timeFromNumber(double value);

}  // namespace ko
