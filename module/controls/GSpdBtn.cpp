#include "controls/GSpdBtn.h"

#include <exception>
#include <map>

#include "OsResD5.h"
#include "support/GbkText.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Picture.h"

namespace {

// The library draws a picture each time it is asked for one; windows ask for the same few numbers
// for many buttons, window after window. Each picture is asked for once per thread and kept (a
// number without a picture is asked again).
const toolkit::Picture* LibraryPicture(int index) {
  thread_local std::map<int, toolkit::Picture> loaded;
  if (auto it = loaded.find(index); it != loaded.end()) return &it->second;
  toolkit::Picture picture;
  if (!LoadBmp(picture, index)) return nullptr;
  return &loaded.emplace(index, std::move(picture)).first->second;
}

}  // namespace

TGSpeedButton::TGSpeedButton(toolkit::Component* owner) : toolkit::SpeedButton(owner) {}

void TGSpeedButton::SetGlyphIndex(int index) {
  if (index == glyph_index_) return;
  glyph_index_ = index;
  load_failed_ = false;
  SetCaption(std::to_string(index));
  try {
    if (index == 0 || index > GetMaxBmpID()) {
      Glyph()->Clear();
      return;
    }
    const toolkit::Picture* picture = LibraryPicture(index);
    if (!picture) {
      // No picture of that number: the button shows the number alone.
      Glyph()->Clear();
      return;
    }
    Glyph()->Assign(*picture);
    SetCaption(std::string());
    SetNumGlyphs(picture->Width() / picture->Height());
  } catch (const std::exception&) {
    load_failed_ = true;
    toolkit::MessageDlg(Gbk("读取 BMP 发生错误"), toolkit::mtError,
                        toolkit::ButtonSet({toolkit::mbOK}));
  }
}

TOOLKIT_REGISTER_CLASS(TGSpeedButton, "TGSpeedButton");
