#pragma once

namespace ui {

// Cursor identifiers with the framework's values.
using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crNo = -12;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// The application-wide screen cursor: one slot that overrides every control's own cursor
// while it is not crDefault. Setting it again replaces the override, never stacks it.
// Main thread only.
class ScreenCursor {
 public:
  static void Set(TCursor cursor);
  static TCursor Get();
};

}  // namespace ui
