/*
 * Draws the three check-box pictures (checked, unchecked and grayed) the first time a picture is
 * asked for and keeps them in statics. ModulePicture matches the name without regard to ASCII case
 * and returns the matching picture. Any other name gives an empty picture.
 */
#include "controls/ModuleRes.h"

#include <string>

#include "os/AsciiCase.h"

namespace {

using toolkit::Picture;

// This is the background of each 19 × 14 picture. DrawBox marks it transparent at the end, so only
// the box itself shows.
const int kKey = Picture::Rgb(255, 0, 255);

// The check mark, 7 × 7, drawn inside the box's white (or grey) field.
constexpr const char* kCheckMark[7] = {
    "......X",  //
    ".....XX",  //
    "X...XXX",  //
    "XX.XXX.",  //
    "XXXXX..",  //
    ".XXX...",  //
    "..X....",  //
};

enum class Kind { Unchecked, Checked, Grayed };

Picture DrawBox(Kind kind) {
  Picture p(19, 14, kKey);
  // The 13-pixel box starts 3 pixels from the left and 1 from the top. It is a 1-pixel frame
  // around an 11 × 11 field.
  constexpr int left = 3, top = 1, side = 13;
  const int frame = Picture::Rgb(0x70, 0x70, 0x70);
  const int field =
      kind == Kind::Grayed ? Picture::Rgb(0xD8, 0xD8, 0xD8) : Picture::Rgb(255, 255, 255);
  const int mark =
      kind == Kind::Grayed ? Picture::Rgb(0x80, 0x80, 0x80) : Picture::Rgb(0x20, 0x20, 0x20);
  p.FillRect(left, top, side, side, frame);
  p.FillRect(left + 1, top + 1, side - 2, side - 2, field);
  if (kind != Kind::Unchecked) {
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x)
        if (kCheckMark[y][x] == 'X') p.SetPixel(left + 3 + x, top + 3 + y, mark);
  }
  p.SetTransparentColor(kKey);
  return p;
}

bool SameName(std::string_view a, std::string_view b) {
  return os::SameText(a, b);
}

}  // namespace

toolkit::Picture ModulePicture(std::string_view name) {
  // Drawn once each: every bit check box of every window starts with all three.
  static const Picture checked = DrawBox(Kind::Checked);
  static const Picture unchecked = DrawBox(Kind::Unchecked);
  static const Picture grayed = DrawBox(Kind::Grayed);
  if (SameName(name, "CHECKED")) return checked;
  if (SameName(name, "UNCHECKED")) return unchecked;
  if (SameName(name, "GRAYED")) return grayed;
  return {};
}
