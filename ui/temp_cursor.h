#pragma once

#include "ui/screen_cursor.h"

namespace ui {

// Shows the hourglass for its lifetime and brings back the cursor it found, on every way out.
class TTempCursor {
 public:
  explicit TTempCursor(TCursor cursor = crHourGlass) : saved_(ScreenCursor::Get()) {
    ScreenCursor::Set(cursor);
  }
  ~TTempCursor() { ScreenCursor::Set(saved_); }
  TTempCursor(const TTempCursor&) = delete;
  TTempCursor& operator=(const TTempCursor&) = delete;

 private:
  TCursor saved_;
};

}  // namespace ui
