#pragma once
// Only the module target has VUZAD_VERSION (the build takes it from
// pyproject.toml), so the version lives beside the entry points that read it.

namespace vuzad {

// The framework version reported by both modules: the package's version.
inline constexpr const char* core_version = VUZAD_VERSION;

}  // namespace vuzad
