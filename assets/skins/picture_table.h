#pragma once

#include <QString>
#include <vector>

// Every picture the bundle carries, per product. Paths are relative to the product's data
// folder (sys/soft/<product title>/) or, for the launcher icons, to the bundle's top.
enum class PictureKind {
  FormSkin,     // a frameless window's face: title band, rounded corners cut in magenta
  ButtonStrip,  // four state images side by side: normal, mouse over, pressed, disabled
  BarFill,      // the fill of a progress bar or play slider, stretched along the track
  Knob,         // the slider's thumb, a three-state strip of round knobs
  About,        // the about box's face
  Start,        // the picture shown while no device is connected
  Device,       // a device picture (PNG with a clear background)
  Legend,       // a capacity bar legend square (PNG)
  Icon,         // a launcher's icon (PNG)
  IconStrip,    // an image list: icons of width × height side by side (PNG), glyphs in label
  Animation,    // kAnimationFrames frames of width × height side by side; the scene in label
  Panel,        // the face of a dialog that keeps the system frame: no title band, no cut
};

// The frames of every animation strip.
inline constexpr int kAnimationFrames = 12;

enum Product : unsigned { kClipMorph = 1, kToneForge = 2, kBoth = 3 };

struct PictureSpec {
  unsigned products;
  PictureKind kind;
  QString path;
  int width;  // one state image's width for strips
  int height;
  QString label;  // caption, glyph name or colour, by kind
};

const std::vector<PictureSpec>& PictureTable();

inline const char* ProductTitle(Product p) {
  return p == kClipMorph ? "Corvana ClipMorph" : "Corvana iPhone Tone Forge";
}
