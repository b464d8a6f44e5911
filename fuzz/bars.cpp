// Bars from columns and resampling. Zipping faults exactly when a present
// column's length differs from the first's, and otherwise puts each column's
// values, bit for bit, into the field it names, whatever the size of the
// parts the columns are read in and whether a part is the column's own
// storage or a copy in the loader's room. Resampling any bars faults
// only with its own messages; a result is empty exactly when the bars are,
// has no more bars than them, keeps their highest high and lowest low, and
// under a calendar unit opens every group at the start of its bucket.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/fault.hpp"
#include "market/ohlcv.hpp"
#include "market/resample.hpp"
#include "support.hpp"

namespace {

using vuzad::Instant;
using vuzad::OhlcvBar;
using vuzad::PriceColumn;
using vuzad::TimeColumn;
using vuzad::Timeframe;
using vuzad::fuzz::check;
using Unit = Timeframe::Unit;

// Times that mostly step forward by small amounts from a start anywhere in
// the range, so that bars share buckets; now and then absent, or anywhere.
std::optional<Instant> next_time(FuzzedDataProvider& input, std::int64_t& clock) {
    // The draw of 0 to 7 weights the cases: one in eight gives no time, one in eight gives any
    // time with a second field up to 999999999, and six in eight step the shared clock forward by
    // 0 to 200000, so neighbouring bars often share a bucket.
    switch (input.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:
            return std::nullopt;
        case 1:
            return Instant{input.ConsumeIntegral<std::int64_t>(),
                           input.ConsumeIntegralInRange<std::uint32_t>(0, 999'999'999)};
        default:
            // The sum is taken in unsigned arithmetic and cast back, so it wraps modulo 2^64
            // instead of overflowing a signed value; a clock at the int64 maximum plus 1 becomes
            // the int64 minimum.
            clock = static_cast<std::int64_t>(static_cast<std::uint64_t>(clock) +
                                              input.ConsumeIntegralInRange<std::uint64_t>(0, 200'000));
            return Instant{clock, 0};
    }
}

double next_price(FuzzedDataProvider& input) {
    // One draw in eight gives the library's NaN; the rest take whatever double the provider
    // yields, which may be infinite or any finite value.
    if (input.ConsumeIntegralInRange<int>(0, 7) == 0) return vuzad::nan_value;
    return input.ConsumeFloatingPoint<double>();
}

template <class Column, class Make>
std::optional<Column> column(FuzzedDataProvider& input, std::size_t length, Make make) {
    // One column in six is absent. Of the rest, one in sixteen redraws its length from 0 to 70,
    // and the redrawn length may still equal the common one, so the mismatch is worked out later
    // from the actual sizes.
    if (input.ConsumeIntegralInRange<int>(0, 5) == 0) return std::nullopt;
    // Now and then a column of another length.
    if (input.ConsumeIntegralInRange<int>(0, 15) == 0) length = input.ConsumeIntegralInRange<std::size_t>(0, 70);
    Column values;
    // `make` reads from the same provider, so the element values come from the bytes after the
    // length draws.
    for (std::size_t i = 0; i < length; ++i) values.push_back(make());
    return values;
}

// A column handed out in parts: its own elements, or (`copy`) copies of
// them in the room the loader gives.
template <class T>
struct VectorReader {
    const std::vector<T>* values;
    bool copy;
    // Hands out the n elements from `from`: a pointer into the vector itself, or, with `copy`, the
    // room filled with copies of them. The loader must keep from + n within the column and give
    // room for n elements.
    const T* operator()(std::size_t from, std::size_t n, T* room) const {
        if (!copy) return values->data() + from;
        std::copy_n(values->data() + from, n, room);
        return room;
    }
};

template <class T>
std::optional<vuzad::ColumnParts<T>> parts(const std::optional<std::vector<T>>& col, const VectorReader<T>& reader) {
    // An absent column stays absent; a present one is described by its length and the reader that
    // serves its parts.
    if (!col) return std::nullopt;
    return vuzad::ColumnParts<T>{col->size(), reader};
}

// Comparing bits makes a NaN equal to itself and keeps -0.0 apart from +0.0, which `==` would not.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

template <class Column, class Value, class Field>
void check_field(const std::optional<Column>& col, const std::vector<OhlcvBar>& bars, Value absent, Field field,
                 const char* property) {
    // By this point bars.size() has been checked to equal the first present column's length, and
    // no column differed from it, so (*col)[i] stays in range.
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto got = field(bars[i]);
        // An absent column must leave its field at `absent`: no time, or the NaN value.
        const auto want = col ? (*col)[i] : absent;
        // Price fields are compared by bits and time fields with `==`.
        if constexpr (std::is_same_v<Value, double>) {
            check(same_bits(got, want), property);
        } else {
            check(got == want, property);
        }
    }
}

std::vector<OhlcvBar> zipped(FuzzedDataProvider& input) {
    // At most 64 bars, which keeps the 0 to 70 redrawn lengths and part sizes around the same
    // scale.
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 64);
    std::int64_t clock = input.ConsumeIntegral<std::int64_t>();
    // Both lambdas capture `clock` by reference, so the open-time and close-time columns step the
    // same clock in turn.
    const auto time = [&] { return next_time(input, clock); };
    const auto price = [&] { return next_price(input); };
    const auto open_time = column<TimeColumn>(input, length, time);
    const auto close_time = column<TimeColumn>(input, length, time);
    std::array<std::optional<PriceColumn>, 5> prices;
    for (auto& p : prices) p = column<PriceColumn>(input, length, price);

    // `first` is the size of the first present column. If no column is present it stays empty, and
    // zero bars are expected.
    std::optional<std::size_t> first;
    bool mismatch = false;
    const auto see = [&](std::size_t size) {
        if (!first) first = size;
        // Once set, `mismatch` stays set; sizes 5, 5, 3 set it at the third.
        mismatch = mismatch || size != *first;
    };
    if (open_time) see(open_time->size());
    if (close_time) see(close_time->size());
    for (const auto& p : prices) {
        if (p) see(p->size());
    }

    // One flag and one part size serve every reader. The size runs from 1 to 70, above the longest
    // column, so a single part can cover a whole column.
    const bool copy = input.ConsumeBool();
    const std::size_t part = input.ConsumeIntegralInRange<std::size_t>(1, 70);
    // An absent column's reader holds a null pointer, and parts() never hands it out.
    const VectorReader<std::optional<Instant>> open_time_reader{open_time ? &*open_time : nullptr, copy};
    const VectorReader<std::optional<Instant>> close_time_reader{close_time ? &*close_time : nullptr, copy};
    std::array<VectorReader<double>, 5> price_readers{};
    for (std::size_t i = 0; i < prices.size(); ++i) price_readers[i] = {prices[i] ? &*prices[i] : nullptr, copy};

    std::vector<OhlcvBar> bars;
    bool faulted = false;
    try {
        bars = vuzad::zip_ohlcv_bars(parts(open_time, open_time_reader), parts(close_time, close_time_reader),
                                     parts(prices[0], price_readers[0]), parts(prices[1], price_readers[1]),
                                     parts(prices[2], price_readers[2]), parts(prices[3], price_readers[3]),
                                     parts(prices[4], price_readers[4]), part);
    } catch (const vuzad::Fault&) {
        faulted = true;
    }
    // Only vuzad::Fault is caught. Any other exception ends the run.
    check(faulted == mismatch, "zipping faults exactly on columns of different lengths");
    // After a fault, resampling goes on with no bars.
    if (faulted) return {};
    // With every column absent, value_or(0) expects zero bars.
    check(bars.size() == first.value_or(0), "one bar per element of the columns");
    const std::optional<Instant> no_time;
    check_field(open_time, bars, no_time, [](const OhlcvBar& b) { return b.open_time; }, "open_time is zipped");
    check_field(close_time, bars, no_time, [](const OhlcvBar& b) { return b.close_time; }, "close_time is zipped");
    const double nan = vuzad::nan_value;
    check_field(prices[0], bars, nan, [](const OhlcvBar& b) { return b.open; }, "open is zipped");
    check_field(prices[1], bars, nan, [](const OhlcvBar& b) { return b.high; }, "high is zipped");
    check_field(prices[2], bars, nan, [](const OhlcvBar& b) { return b.low; }, "low is zipped");
    check_field(prices[3], bars, nan, [](const OhlcvBar& b) { return b.close; }, "close is zipped");
    check_field(prices[4], bars, nan, [](const OhlcvBar& b) { return b.volume; }, "volume is zipped");
    return bars;
}

// The extreme of the values that are numbers; NaN when none is.
template <class Better>
double extreme(const std::vector<OhlcvBar>& bars, double OhlcvBar::* field, Better better) {
    // Starting from NaN makes an empty list, or one with no numbers, give NaN.
    double best = vuzad::nan_value;
    for (const OhlcvBar& bar : bars) {
        const double v = bar.*field;
        // Each NaN is skipped and the first number replaces the NaN start. Highs NaN, 3, 5 go NaN,
        // then 3, then 5.
        if (!std::isnan(v) && (std::isnan(best) || better(v, best))) best = v;
    }
    return best;
}

bool same_value(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

bool is_own_fault(std::string_view message) {
    // A message counts as resampling's own by its exact text or by one of the two prefixes.
    return message == "Bar must have an open time" || message == vuzad::unknown_timeframe_message ||
           message.starts_with("resample: ") || message.starts_with("duration out of range: ");
}

void check_resample(FuzzedDataProvider& input, const std::vector<OhlcvBar>& bars) {
    // Draws an integer from 0 up to Unknown's value and casts it to a unit, so Unknown is tried as
    // well.
    const auto unit = static_cast<Unit>(input.ConsumeIntegralInRange<int>(0, static_cast<int>(Unit::Unknown)));
    // Half the time the count is small, from 0 to 30. Otherwise it is any 64-bit count, including
    // ones far too large for a duration.
    const std::uint64_t count = input.ConsumeBool() ? input.ConsumeIntegralInRange<std::uint64_t>(0, 30)
                                                    : input.ConsumeIntegral<std::uint64_t>();
    const bool align_utc = input.ConsumeBool();
    const Timeframe timeframe{unit, count};
    std::vector<OhlcvBar> out;
    try {
        out = vuzad::resample(bars, timeframe, align_utc);
    } catch (const vuzad::Fault& f) {
        check(is_own_fault(f.what()), "resampling faults only with its own messages");
        // Ticks and Ranges group by bar count, so a fault under either breaks the property.
        check(unit != Unit::Ticks && unit != Unit::Ranges, "grouping by bar count never faults");
        return;
    }
    check(out.empty() == bars.empty() && out.size() <= bars.size(), "groups are non-empty runs of the bars");
    if (unit == Unit::Ticks || unit == Unit::Ranges) {
        // A count of 0 expects one group per bar; otherwise the division rounds up. With 10 bars
        // and count 3: 10 / 3 + 1 = 4 groups.
        const std::size_t groups = count == 0 ? bars.size() : bars.size() / count + (bars.size() % count != 0);
        check(out.size() == groups, "groups of n bars, the last one possibly shorter");
    }
    const auto higher = [](double a, double b) { return a > b; };
    const auto lower = [](double a, double b) { return a < b; };
    check(same_value(extreme(out, &OhlcvBar::high, higher), extreme(bars, &OhlcvBar::high, higher)),
          "the highest high is kept");
    check(same_value(extreme(out, &OhlcvBar::low, lower), extreme(bars, &OhlcvBar::low, lower)),
          "the lowest low is kept");
    // Only calendar units with UTC alignment are checked. Each group needs an open time that
    // equals the start of its own bucket for the unit and count.
    if (align_utc && unit != Unit::Ticks && unit != Unit::Ranges) {
        for (const OhlcvBar& group : out) {
            check(group.open_time && vuzad::calendar_bucket_start(*group.open_time, unit, count) == *group.open_time,
                  "a calendar group opens at the start of its bucket");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Resampling reads its choices from the bytes left after zipping, and after a zip fault it
    // gets empty bars.
    const std::vector<OhlcvBar> bars = zipped(input);
    check_resample(input, bars);
    return 0;
}
