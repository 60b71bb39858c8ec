// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep's tick counts, in ticks of the engine's timer: what the
// sequencer (sweep.cpp) runs and what the fit's model of it (fit/) takes,
// from one place so the two never part. Constants; any thread.
#pragma once

#include <cstdint>

namespace selvane {

inline constexpr int32_t kSettleTicks = 3;   // after a rewind, before the first step
inline constexpr int32_t kLagPoints = 4;     // the point index starts this far behind marker 0's step
inline constexpr int32_t kEndHoldTicks = 4;  // at the stop: the last four points at their usual lag
// The meter path smooths over about six ticks, so a point stored at its usual
// lag mixes in its neighbours on both sides. The last point has none above
// it, only the stop itself, and would read the slope below it: it waits this
// much longer, nine ticks after the stop was sent, the ring's span and the
// filter's and detector's delay, until the path has settled at the stop.
inline constexpr int32_t kLastPointSettleTicks = 4;
// Point 0 is stored at this tick after the rewind: the settle, then the
// point index's lag, each a tick, after the rewind's own.
inline constexpr int32_t kFirstStoreTick = 1 + kSettleTicks + kLagPoints;

}  // namespace selvane
