#pragma once

namespace vuzad {

// The framework version reported by both modules: the package's version,
// which the build takes from pyproject.toml.
inline constexpr const char* core_version = VUZAD_VERSION;

}  // namespace vuzad
