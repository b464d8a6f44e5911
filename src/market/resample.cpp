/*
 * Turns a series of bars into coarser bars by folding each run of consecutive bars into one.
 * merge_runs drives the fold and asks a grouper, one per resampling mode, for each bar's key,
 * whether that key joins the open group, and how to open and finish a group. The grouper keeps the
 * open group's state between those calls. Bars are counted, measured against a span from the
 * group's first bar, or placed in UTC calendar buckets that calendar_bucket_start computes with
 * 128-bit range checks. resample picks the mode from the timeframe and align_utc.
 */
#include "market/resample.hpp"

#include <optional>
#include <string>

#include "core/fault.hpp"
#include "core/int128.hpp"

namespace vuzad {

namespace {

using Unit = Timeframe::Unit;

// Day number of the first Monday after the epoch; week buckets count whole weeks from it.
constexpr std::int64_t monday_1970_01_05 = 4;  // in days since 1970-01-01

// Folds runs of consecutive bars. The grouper gives each bar a key once,
// says whether a bar with that key joins the open group, opens a group from
// a bar and closes a finished one.
template <class Grouper>
std::vector<OhlcvBar> merge_runs(std::span<const OhlcvBar> bars, Grouper& grouper) {
    std::vector<OhlcvBar> out;
    std::optional<OhlcvBar> group;
    for (const OhlcvBar& bar : bars) {
        // Computed for every bar before the join test, so with the duration and calendar groupers
        // each bar must have an open time, not only the bars that open a group.
        const auto key = grouper.key(bar);
        // joins is asked only while a group is open, because && stops on an empty group.
        // CountGrouper counts inside joins, and the other two groupers read the bound that open
        // set, so joins must never run before open.
        if (group && grouper.joins(key)) {
            *group = group->merge(bar);
            continue;
        }
        // The previous group is finished before the new one replaces it, so groups come out in
        // input order.
        if (group) out.push_back(grouper.close(std::move(*group)));
        group = grouper.open(bar, key);
    }
    // An empty input opens no group and yields an empty vector.
    if (group) out.push_back(grouper.close(std::move(*group)));
    return out;
}

Instant required_open_time(const OhlcvBar& bar) {
    if (!bar.open_time) fault("Bar must have an open time");
    return *bar.open_time;
}

// taken_ counts the bars of the open group: open sets it to 1 and each accepted join adds one.
// With n = 3, bars 0 to 2 form a group and bar 3 is refused and opens the next one. The key
// carries nothing, so bars need no open time.
class CountGrouper {
public:
    explicit CountGrouper(std::uint64_t n) : n_(n) {}
    bool key(const OhlcvBar&) const { return true; }
    bool joins(bool) {
        if (taken_ >= n_) return false;
        ++taken_;
        return true;
    }
    OhlcvBar open(const OhlcvBar& bar, bool) {
        taken_ = 1;
        return bar;
    }
    OhlcvBar close(OhlcvBar group) const { return group; }

private:
    std::uint64_t n_;
    std::uint64_t taken_ = 0;
};

// The bound is fixed when a group opens: anchor plus d, exclusive. With d = 300 s, a bar at
// 10:00:00 sets 10:05:00; a bar at 10:04:59 joins and one at 10:05:00 opens the next group.
// Because the test is only t < bound, a bar opening before the anchor also joins.
class DurationGrouper {
public:
    explicit DurationGrouper(Duration d) : d_(d) {}
    Instant key(const OhlcvBar& bar) const { return required_open_time(bar); }
    bool joins(Instant t) const { return t < limit_; }
    OhlcvBar open(const OhlcvBar& bar, Instant anchor) {
        const auto limit = checked_add(anchor, d_);
        if (!limit) {
            fault("resample: a group anchored at " + instant_text(anchor) + " plus " + std::to_string(d_.secs) +
                  " s ends beyond the date-time range");
        }
        limit_ = *limit;
        return bar;
    }
    OhlcvBar close(OhlcvBar group) const { return group; }

private:
    Duration d_;
    Instant limit_;
};

// A bar joins only while its bucket start equals the group's, so a bucket that comes back after a
// different one starts a new group. close lets bar_close_time overwrite the close time for Days
// and Hours.
class CalendarGrouper {
public:
    CalendarGrouper(Unit unit, std::uint64_t n) : unit_(unit), n_(n) {}
    Instant key(const OhlcvBar& bar) const { return calendar_bucket_start(required_open_time(bar), unit_, n_); }
    bool joins(Instant bucket) const { return bucket == bucket_; }
    OhlcvBar open(const OhlcvBar& bar, Instant bucket) {
        bucket_ = bucket;
        OhlcvBar group = bar;
        group.open_time = bucket;
        return group;
    }
    OhlcvBar close(OhlcvBar group) const {
        bar_close_time(group, unit_, n_);
        return group;
    }

private:
    Unit unit_;
    std::uint64_t n_;
    Instant bucket_;
};

// x mod n taken in [0, n), for either sign of x and any count n > 0.
std::uint64_t floor_mod_count(std::int64_t x, std::uint64_t n) {
    if (x >= 0) return static_cast<std::uint64_t>(x) % n;
    // -(x + 1) is used because -x overflows for INT64_MIN. For x = -1 and n = 3, back is 0 and the
    // result is 2; for x = -3, back is 2 and the result is 0.
    const std::uint64_t back = static_cast<std::uint64_t>(-(x + 1)) % n;  // (-x - 1) mod n
    return n - 1 - back;
}

// x moved back to the start of its period of n, counted from `origin`.
int128 period_start(std::int64_t x, std::int64_t origin, std::uint64_t n) {
    // 128-bit, because subtracting up to n - 1 from x can fall below the int64 range. Years with n
    // = 5: 2024 is 54 years from 1970, 54 mod 5 = 4, so the period starts in 2020.
    return static_cast<int128>(x) - floor_mod_count(x - origin, n);
}

[[noreturn]] void bucket_out_of_range(Instant t, Unit unit, std::uint64_t n) {
    fault("resample: the " + Timeframe{unit, n}.debug_text() + " bucket of " + instant_text(t) +
          " starts beyond the date-time range");
}

// Midnight of a day counted from 1970-01-01, when it is an instant.
Instant midnight(int128 days, Instant t, Unit unit, std::uint64_t n) {
    const int128 secs = days * seconds_per_day;
    if (secs < INT64_MIN || secs > INT64_MAX) bucket_out_of_range(t, unit, n);
    return Instant{static_cast<std::int64_t>(secs), 0};
}

// The years an instant can reach, with room for the day arithmetic.
constexpr std::int64_t max_bucket_year = 292'000'000'000;

Instant first_of_month(int128 year, unsigned month, Instant t, Unit unit, std::uint64_t n) {
    if (year < -max_bucket_year || year > max_bucket_year) bucket_out_of_range(t, unit, n);
    return midnight(days_from_civil(static_cast<std::int64_t>(year), month, 1), t, unit, n);
}

}  // namespace

Instant calendar_bucket_start(Instant t, Unit unit, std::uint64_t n) {
    if (unit == Unit::Unknown) return t;
    if (unit == Unit::Ticks || unit == Unit::Ranges) {
        fault("resample: " + Timeframe{unit, n}.debug_text() + " has no calendar period");
    }
    // n is the modulus in every case below, so 0 is refused here before anything divides by it.
    if (n == 0) fault("resample: no calendar bucket can be computed for " + Timeframe{unit, n}.debug_text());
    const std::int64_t day = floor_div(t.secs, seconds_per_day);
    const std::int64_t second_of_day = floor_mod(t.secs, seconds_per_day);
    // Within the day the bucket restarts at each larger unit, so only the
    // unit's own field moves back.
    const auto within_day = [&](std::int64_t unit_secs, std::int64_t span_secs) {
        const std::int64_t into_span = second_of_day % span_secs;
        const std::int64_t k = into_span / unit_secs;
        const auto back = static_cast<std::int64_t>(static_cast<std::uint64_t>(k) % n);
        // Goes to the start of the enclosing span, then forward to the last multiple of n units
        // inside it. Minutes, n = 15, at 10:37:20: into_span = 2240, k = 37, back = 7, so the
        // start is 10:00:00 + 30 min = 10:30:00. With n = 7, an hour's last bucket starts at
        // minute 56 and lasts four minutes.
        const int128 start = static_cast<int128>(t.secs) - into_span + (k - back) * unit_secs;
        if (start < INT64_MIN) bucket_out_of_range(t, unit, n);
        return Instant{static_cast<std::int64_t>(start), 0};
    };
    switch (unit) {
        case Unit::Years: {
            const CivilTime c = civil_from_instant(t);
            return first_of_month(period_start(c.year, 1970, n), 1, t, unit, n);
        }
        case Unit::Months: {
            const CivilTime c = civil_from_instant(t);
            const std::int64_t month_index = c.year * 12 + static_cast<std::int64_t>(c.month) - 1;
            // March 2024 with n = 4 is index 24290, which is 650 months after January 1970. 650
            // mod 4 = 2, so the bucket starts at index 24288, January 2024.
            const int128 start = period_start(month_index, std::int64_t{1970} * 12, n);
            // floor division by 12 on the 128-bit value
            const int128 year = (start >= 0 ? start : start - 11) / 12;
            return first_of_month(year, static_cast<unsigned>(start - year * 12) + 1, t, unit, n);
        }
        case Unit::Weeks: {
            const std::int64_t monday = day - static_cast<std::int64_t>(weekday_from_days(day));
            const std::int64_t week = (monday - monday_1970_01_05) / 7;  // exact: both are Mondays
            // Steps back whole weeks to a multiple of n counted from that Monday. With n = 2, the
            // Monday at day 18 is week 2 and stays; the Monday at day 11 is week 1 and goes back
            // to day 4.
            return midnight(monday - 7 * static_cast<int128>(floor_mod_count(week, n)), t, unit, n);
        }
        case Unit::Days:
            return midnight(period_start(day, 0, n), t, unit, n);
        case Unit::Hours:
            return within_day(3'600, seconds_per_day);
        case Unit::Minutes:
            return within_day(60, 3'600);
        case Unit::Seconds:
            return within_day(1, 60);
        default:
            fault("resample: unhandled calendar unit");
    }
}

void bar_close_time(OhlcvBar& group, Unit unit, std::uint64_t n) {
    if (unit != Unit::Days && unit != Unit::Hours) return;
    const Instant start = required_open_time(group);
    const std::uint64_t unit_secs = *Timeframe::unit_seconds(unit);
    std::int64_t secs = 0;
    std::optional<Instant> end;
    // Either an int64 overflow of n times the unit length or an end beyond range leaves end empty.
    // Hours with n = 4 starting at 08:00 close at 12:00.
    if (!__builtin_mul_overflow(n, unit_secs, &secs)) end = checked_add(start, Duration{secs, 0});
    if (!end) {
        fault("resample: the close time of the " + Timeframe{unit, n}.debug_text() + " bucket starting at " +
              instant_text(start) + " is beyond the date-time range");
    }
    group.close_time = *end;
}

std::vector<OhlcvBar> resample_by_bars(std::span<const OhlcvBar> bars, std::uint64_t n) {
    if (n == 0) return {bars.begin(), bars.end()};
    CountGrouper grouper(n);
    return merge_runs(bars, grouper);
}

std::vector<OhlcvBar> resample_by_duration(std::span<const OhlcvBar> bars, Duration d) {
    DurationGrouper grouper(d);
    return merge_runs(bars, grouper);
}

std::vector<OhlcvBar> resample_calendar(std::span<const OhlcvBar> bars, Unit unit, std::uint64_t n) {
    CalendarGrouper grouper(unit, n);
    return merge_runs(bars, grouper);
}

std::vector<OhlcvBar> resample(std::span<const OhlcvBar> bars, const Timeframe& timeframe, bool align_utc) {
    // Ticks and Ranges count bars whatever align_utc says. Unknown with align_utc takes the
    // calendar path, where each distinct open time is its own bucket.
    if (timeframe.unit == Unit::Ticks || timeframe.unit == Unit::Ranges) return resample_by_bars(bars, timeframe.count);
    if (align_utc) return resample_calendar(bars, timeframe.unit, timeframe.count);
    const std::optional<Duration> d = timeframe.to_duration();
    if (!d) fault(unknown_timeframe_message);
    return resample_by_duration(bars, *d);
}

}  // namespace vuzad
