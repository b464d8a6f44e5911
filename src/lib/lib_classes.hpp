#pragma once
// The classes of `_lib` in registration order, which is also the order of
// `__all__`: one row per class. The registration batches make the classes
// of a range each (lib/lib_batch.hpp); the table includes no Python header,
// so the reference's declaration program reads it too
// (tools/describe_indicators.cpp).
#include <tuple>

#include "indicators/basic/averages.hpp"
#include "indicators/basic/series.hpp"
#include "indicators/basic/statistics.hpp"
#include "indicators/basic/weighted.hpp"
#include "indicators/basic/windows.hpp"
#include "indicators/composite/bands.hpp"
#include "indicators/composite/momentum.hpp"
#include "indicators/composite/oscillators.hpp"
#include "indicators/composite/range_rsi.hpp"
#include "indicators/composite/volume.hpp"
#include "lib/main_script.hpp"

namespace vuzad::lib {

// A list of types, never made, one row per class.
// clang-format off
using LibClasses = std::tuple<
    ind::Incr_fn_accdist_00d72e,
    ind::Incr_fn_cum_2800fd,
    ind::Incr_fn_change_8829cf,
    ind::Incr_fn_barssince_738b6b,
    ind::Incr_fn_roc_35ada7,
    ind::Incr_fn_crossover_82ca90,
    ind::Incr_fn_crossunder_5c6bf2,
    ind::Incr_fn_cross_2e18b2,
    ind::Incr_fn_highestbars_054f68,
    ind::Incr_fn_lowestbars_52a2e9,
    ind::Incr_fn_highest_7a8c77,
    ind::Incr_fn_lowest_fb69c1,
    ind::Incr_fn_swma_21760e,
    ind::Incr_fn_sma_37499f,
    ind::Incr_fn_ema_c28ced,
    ind::Incr_fn_rma_453938,
    ind::Incr_fn_wma_49031a,
    ind::Incr_fn_lwma_84b5a6,
    ind::Incr_fn_hma_1e7088,
    ind::Incr_fn_vwma_5a1292,
    ind::Incr_fn_dev_ab5111,
    ind::Incr_fn_tr_658b6c,
    ind::Incr_fn_atr_ffd7a8,
    ind::Incr_fn_rsi_d030be,
    ind::Incr_fn_cci_9e5fac,
    ind::Incr_fn_stdev_f596bf,
    ind::Incr_fn_aroon_7db472,
    ind::Incr_fn_supertrend_d581dc,
    ind::Incr_fn_awesome_oscillator_d8677b,
    ind::Incr_fn_balance_of_power_937a36,
    ind::Incr_fn_bollinger_bands_pct_b_6fc98c,
    ind::Incr_fn_bollinger_bands_width_8baf21,
    ind::Incr_fn_bollinger_bands_32acba,
    ind::Incr_fn_chaikin_money_flow_a14709,
    ind::Incr_fn_chande_kroll_stop_5bcc8e,
    ind::Incr_fn_choppiness_index_d4614b,
    ind::Incr_fn_connors_rsi_91e451,
    ind::Incr_fn_coppock_curve_b994ba,
    ind::Incr_fn_donchian_channel_9d2e10,
    ind::Incr_fn_macd_4ec95a,
    ind::Incr_fn_price_oscillator_ee457b,
    ind::Incr_fn_relative_vigor_index_6c9f08,
    ind::Incr_fn_relative_volatility_index_b22a18,
    ind::Incr_fn_stochastic_rsi_1581f9,
    ind::Incr_fn_ultimate_oscillator_78eef6,
    ind::Incr_fn_volume_oscillator_3a615c,
    ind::Incr_fn_vortex_indicator_570eaa,
    ind::Incr_fn_williams_pct_r_73e9b8,
    ind::Incr_fn_advance_decline_ratio_cf64fb,
    ind::Incr_fn_detrended_price_oscillator_9df5db,
    ind::Incr_fn_bull_bear_power_fff87b,
    ind::Incr_fn_absolute_price_oscillator_63159c,
    ind::Incr_fn_know_sure_thing_a5585c,
    ind::Incr_fn_momentum_4672da,
    ind::Incr_fn_trix_afe93d,
    ind::Incr_fn_true_strength_index_ea81e3,
    ind::Incr_fn_dema_14e0a8,
    ind::Incr_fn_fwma_4b0527,
    ind::Incr_fn_money_flow_index_b3d0e8,
    ind::Incr_fn_ease_of_movement_edefae,
    ind::Incr_fn_elder_force_index_119abf,
    ind::Incr_fn_tema_ffd21b,
    Incr_fn_main_975405>;
// clang-format on

}  // namespace vuzad::lib
