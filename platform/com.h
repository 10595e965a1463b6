#pragma once

namespace platform {

// COM has no counterpart here; the calls keep the order of set-up and tear-down visible.
inline void CoInitialize() {}
inline void CoUninitialize() {}

}  // namespace platform
