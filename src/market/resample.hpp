#pragma once
// Resampling: runs of consecutive bars combined into one bar each with
// `OhlcvBar::merge`, folded left to right with the group so far as receiver.
#include <cstdint>
#include <span>
#include <vector>

#include "market/ohlcv_bar.hpp"
#include "market/timeframe.hpp"

namespace vuzad {

// Consecutive groups of exactly n bars from bar 0, the last one possibly
// shorter; n = 0 copies the bars.
std::vector<OhlcvBar> resample_by_bars(std::span<const OhlcvBar> bars, std::uint64_t n);

// Groups anchored at the open time of the bar that opens them: a bar joins
// while it opens before anchor + d, else it opens the next group. Every bar
// needs an open time.
std::vector<OhlcvBar> resample_by_duration(std::span<const OhlcvBar> bars, Duration d);

// Runs of bars sharing one UTC calendar bucket of n units, each group opening
// at its bucket start. Every bar needs an open time; n must not be 0 (except
// for Unknown, whose bucket is the open time itself).
std::vector<OhlcvBar> resample_calendar(std::span<const OhlcvBar> bars, Timeframe::Unit unit, std::uint64_t n);

// The start of the calendar bucket of n units that holds `t`. Counts are
// taken from 1970 (weeks from Monday 1970-01-05); hours restart at midnight,
// minutes every hour and seconds every minute.
Instant calendar_bucket_start(Instant t, Timeframe::Unit unit, std::uint64_t n);

// Closes a calendar group: Days and Hours groups close n units after their
// bucket start; every other unit keeps the merged close time.
void bar_close_time(OhlcvBar& group, Timeframe::Unit unit, std::uint64_t n);

// Ticks and Ranges count bars; otherwise calendar buckets when `align_utc`,
// else the timeframe's duration (Unknown has none: a fault).
std::vector<OhlcvBar> resample(std::span<const OhlcvBar> bars, const Timeframe& timeframe, bool align_utc);

}  // namespace vuzad
