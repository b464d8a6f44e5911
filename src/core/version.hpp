#pragma once

namespace vuzad {

// The framework version reported by both modules.
inline constexpr const char* core_version = "0.2.0";

}  // namespace vuzad
