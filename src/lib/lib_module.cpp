// The entry point and initialiser of the indicator module `_lib`.
#include "core/version.hpp"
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
#include "lib/indicator.hpp"
#include "lib/main_script.hpp"
#include "py/module.hpp"

namespace vuzad::lib {

namespace {

using namespace vuzad::ind;

// Converts core_version from core/version.hpp to the std::string returned to Python;
// init_lib_module exposes it as the module function get_core_version.
std::string get_core_version() { return core_version; }

// The classes of `_lib` in registration order, which is also the order of
// `__all__`: one row per class.
constexpr void (*lib_classes[])(PyObject*) = {
    &add_indicator<Incr_fn_accdist_00d72e>,
    &add_indicator<Incr_fn_cum_2800fd>,
    &add_indicator<Incr_fn_change_8829cf>,
    &add_indicator<Incr_fn_barssince_738b6b>,
    &add_indicator<Incr_fn_roc_35ada7>,
    &add_indicator<Incr_fn_crossover_82ca90>,
    &add_indicator<Incr_fn_crossunder_5c6bf2>,
    &add_indicator<Incr_fn_cross_2e18b2>,
    &add_indicator<Incr_fn_highestbars_054f68>,
    &add_indicator<Incr_fn_lowestbars_52a2e9>,
    &add_indicator<Incr_fn_highest_7a8c77>,
    &add_indicator<Incr_fn_lowest_fb69c1>,
    &add_indicator<Incr_fn_swma_21760e>,
    &add_indicator<Incr_fn_sma_37499f>,
    &add_indicator<Incr_fn_ema_c28ced>,
    &add_indicator<Incr_fn_rma_453938>,
    &add_indicator<Incr_fn_wma_49031a>,
    &add_indicator<Incr_fn_lwma_84b5a6>,
    &add_indicator<Incr_fn_hma_1e7088>,
    &add_indicator<Incr_fn_vwma_5a1292>,
    &add_indicator<Incr_fn_dev_ab5111>,
    &add_indicator<Incr_fn_tr_658b6c>,
    &add_indicator<Incr_fn_atr_ffd7a8>,
    &add_indicator<Incr_fn_rsi_d030be>,
    &add_indicator<Incr_fn_cci_9e5fac>,
    &add_indicator<Incr_fn_stdev_f596bf>,
    &add_indicator<Incr_fn_aroon_7db472>,
    &add_indicator<Incr_fn_supertrend_d581dc>,
    &add_indicator<Incr_fn_awesome_oscillator_d8677b>,
    &add_indicator<Incr_fn_balance_of_power_937a36>,
    &add_indicator<Incr_fn_bollinger_bands_pct_b_6fc98c>,
    &add_indicator<Incr_fn_bollinger_bands_width_8baf21>,
    &add_indicator<Incr_fn_bollinger_bands_32acba>,
    &add_indicator<Incr_fn_chaikin_money_flow_a14709>,
    &add_indicator<Incr_fn_chande_kroll_stop_5bcc8e>,
    &add_indicator<Incr_fn_choppiness_index_d4614b>,
    &add_indicator<Incr_fn_connors_rsi_91e451>,
    &add_indicator<Incr_fn_coppock_curve_b994ba>,
    &add_indicator<Incr_fn_donchian_channel_9d2e10>,
    &add_indicator<Incr_fn_macd_4ec95a>,
    &add_indicator<Incr_fn_price_oscillator_ee457b>,
    &add_indicator<Incr_fn_relative_vigor_index_6c9f08>,
    &add_indicator<Incr_fn_relative_volatility_index_b22a18>,
    &add_indicator<Incr_fn_stochastic_rsi_1581f9>,
    &add_indicator<Incr_fn_ultimate_oscillator_78eef6>,
    &add_indicator<Incr_fn_volume_oscillator_3a615c>,
    &add_indicator<Incr_fn_vortex_indicator_570eaa>,
    &add_indicator<Incr_fn_williams_pct_r_73e9b8>,
    &add_indicator<Incr_fn_advance_decline_ratio_cf64fb>,
    &add_indicator<Incr_fn_detrended_price_oscillator_9df5db>,
    &add_indicator<Incr_fn_bull_bear_power_fff87b>,
    &add_indicator<Incr_fn_absolute_price_oscillator_63159c>,
    &add_indicator<Incr_fn_know_sure_thing_a5585c>,
    &add_indicator<Incr_fn_momentum_4672da>,
    &add_indicator<Incr_fn_trix_afe93d>,
    &add_indicator<Incr_fn_true_strength_index_ea81e3>,
    &add_indicator<Incr_fn_dema_14e0a8>,
    &add_indicator<Incr_fn_fwma_4b0527>,
    &add_indicator<Incr_fn_money_flow_index_b3d0e8>,
    &add_indicator<Incr_fn_ease_of_movement_edefae>,
    &add_indicator<Incr_fn_elder_force_index_119abf>,
    &add_indicator<Incr_fn_tema_ffd21b>,
    &add_indicator<Incr_fn_main_975405>,
};

// Adds the version function first, then the classes in the table's order, so each class is added
// exactly once and the classes appear in the same order as LibClasses in lib/lib_classes.hpp,
// which lists the same classes.
void init_lib_module(PyObject* m) {
    // The function is registered by template arguments, with its Python name and the C++ function
    // fixed at compile time, so no method table is needed in the module definition.
    py::add_function<"get_core_version", &get_core_version>(m);
    // Each entry is add_indicator<T>, which adds the class of PyIndicator<T> to the module;
    // ClassDef gives it the name T::name, marks it thread bound, and takes its __new__, next and
    // collect from IndicatorClass<T>::members.
    for (const auto add : lib_classes) add(m);
}

// The definition names the module "_lib" with an empty docstring, a state size of 0 (no per-module
// state) and no method table, because functions and classes are all added by the init hook,
// init_lib_module.
py::ModuleSpec lib_module{
    .def = {PyModuleDef_HEAD_INIT, "_lib", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    .init = &init_lib_module,
};

}  // namespace

}  // namespace vuzad::lib

// CPython imports an extension module named _lib by calling the exported function PyInit__lib; it
// passes lib_module to py::module_entry and returns that result to the import machinery.
PyMODINIT_FUNC PyInit__lib() { return vuzad::py::module_entry(vuzad::lib::lib_module); }
