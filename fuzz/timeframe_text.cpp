// Timeframe text. Any bytes parse, to the timeframe that the plain rule below
// gives; a timeframe's text parses back to itself; its duration is its count
// of units or a fault, never a wrapped product; a count of seconds becomes
// the largest unit that fits.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/fault.hpp"
#include "core/int128.hpp"
#include "market/timeframe.hpp"
#include "support.hpp"

namespace {

using vuzad::Timeframe;
using vuzad::fuzz::check;
using Unit = Timeframe::Unit;

// The longest duration of the date-time facility, 2^63 - 1 milliseconds, in
// whole seconds.
constexpr std::uint64_t max_duration_secs = std::numeric_limits<std::int64_t>::max() / 1000;

bool same(const Timeframe& a, const Timeframe& b) {
    return a.unit == b.unit && (a.unit == Unit::Unknown || a.count == b.count);
}

// The parse as the domain states it, written without the parser's pieces:
// the ASCII digits, wherever they stand, are the count (at most 2^64 - 1),
// and the one other character is the unit letter; anything else, and any
// byte outside ASCII, is Unknown.
Timeframe expected_parse(std::string_view text) {
    constexpr std::string_view letters = "YMWDhmsTR";
    std::uint64_t count = 0;
    bool digits = false;
    bool overflow = false;
    std::size_t others = 0;
    char letter = 0;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return Timeframe::unknown();
        if (c >= '0' && c <= '9') {
            digits = true;
            const auto digit = static_cast<std::uint64_t>(c - '0');
            if (count > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
            if (!overflow) count = count * 10 + digit;
        } else {
            ++others;
            letter = c;
        }
    }
    const std::size_t at = letters.find(letter);
    if (!digits || overflow || others != 1 || at == std::string_view::npos) return Timeframe::unknown();
    return Timeframe{static_cast<Unit>(at), count};
}

void check_round_trip(const Timeframe& tf) {
    check(same(Timeframe::from_str(tf.text()), tf), "the text form parses back to the same timeframe");
}

void check_duration(const Timeframe& tf) {
    const std::optional<std::uint64_t> unit_secs = Timeframe::unit_seconds(tf.unit);
    const vuzad::uint128 secs = static_cast<vuzad::uint128>(tf.count) * unit_secs.value_or(0);
    bool faulted = false;
    std::optional<vuzad::Duration> d;
    try {
        d = tf.to_duration();
    } catch (const vuzad::Fault&) {
        faulted = true;
    }
    if (!unit_secs) {
        check(!faulted && !d, "a unit without a length has no duration");
        return;
    }
    const bool fits = secs <= max_duration_secs;
    check(faulted != fits, "a duration faults exactly when it leaves the facility's range");
    if (fits) {
        check(d && d->nanos == 0 && static_cast<vuzad::uint128>(d->secs) == secs,
              "the duration is the count times the unit");
    }
}

void check_from_seconds(std::int64_t secs) {
    const std::optional<Timeframe> tf = Timeframe::from_seconds(secs);
    check(tf.has_value() == (secs >= 1), "a duration of at least one second converts");
    if (!tf) return;
    const auto n = static_cast<vuzad::uint128>(secs);
    const std::uint64_t unit = *Timeframe::unit_seconds(tf->unit);
    check(tf->count * static_cast<vuzad::uint128>(unit) <= n && n < (tf->count + vuzad::uint128{1}) * unit,
          "the count is the whole units in the duration");
    check(tf->count >= 1, "the unit is one that fits the duration");
    if (tf->unit != Unit::Years) {
        const std::uint64_t larger = *Timeframe::unit_seconds(static_cast<Unit>(static_cast<int>(tf->unit) - 1));
        check(n < larger, "no larger unit fits the duration");
    }
    check_round_trip(*tf);
}

// Values anywhere, and values next to the edges where an off-by-one shows: a
// count of seconds around a few whole units, a count around the most units
// that still fit the facility's range.
std::int64_t seconds_to_convert(FuzzedDataProvider& input) {
    if (input.ConsumeBool()) return input.ConsumeIntegral<std::int64_t>();
    const auto unit = static_cast<Unit>(input.ConsumeIntegralInRange<int>(0, static_cast<int>(Unit::Seconds)));
    const auto secs = static_cast<std::int64_t>(*Timeframe::unit_seconds(unit));
    return secs * input.ConsumeIntegralInRange<std::int64_t>(0, 3) + input.ConsumeIntegralInRange<std::int64_t>(-1, 1);
}

std::uint64_t count_of(FuzzedDataProvider& input, Unit unit) {
    const std::optional<std::uint64_t> secs = Timeframe::unit_seconds(unit);
    if (!secs || input.ConsumeBool()) return input.ConsumeIntegral<std::uint64_t>();
    return max_duration_secs / *secs - 1 + input.ConsumeIntegralInRange<std::uint64_t>(0, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Timeframe parsed = Timeframe::from_str(text);
    check(same(parsed, expected_parse(text)), "the parse follows the rule");
    check_round_trip(parsed);
    check_duration(parsed);

    FuzzedDataProvider input(data, size);
    const auto unit = static_cast<Unit>(input.ConsumeIntegralInRange<int>(0, static_cast<int>(Unit::Unknown)));
    const Timeframe made{unit, count_of(input, unit)};
    check_round_trip(made);
    check_duration(made);
    check_from_seconds(seconds_to_convert(input));
    return 0;
}
