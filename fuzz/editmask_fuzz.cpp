// Edit masks and masked texts: a mask text, a value and the keys a user types, as "mask\0value\0
// keys". The mask engine lays, reads and conforms texts and takes the keys; the module's 8-bit
// functions format the value; a masked edit shows it. Every edit text has the mask's length, a
// cursor never leaves the text, and what the engine gives as an edit text conforms already.
#include <QKeyEvent>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "toolkit/EditMask.h"
#include "toolkit/MaskEdit.h"

namespace {

using toolkit::EditMask;

void CheckEditText(const EditMask& mask, const std::u16string& edit, const char* what) {
  if (!mask.IsMasked()) return;
  fuzz::Expect(static_cast<int>(edit.size()) == mask.Length(), what);
  fuzz::Expect(mask.ConformEditText(edit) == edit, "an edit text conforms to its mask");
}

void CheckEngine(std::string_view maskText, std::string_view value, std::string_view keys) {
  const EditMask mask(toolkit::BytesToMaskText(maskText));
  const std::u16string text = toolkit::BytesToMaskText(value);
  const std::u16string blank = mask.BlankEditText();
  CheckEditText(mask, blank, "the blank edit text has the mask's length");
  fuzz::Expect(mask.IsBlank(blank), "the blank edit text is blank");
  (void)mask.BlankText();

  // A raw text is laid as it stands (its spaces stay spaces): only its length is the edit text's.
  const std::u16string laid = mask.LayRaw(text, mask.Blank());
  if (mask.IsMasked())
    fuzz::Expect(static_cast<int>(laid.size()) == mask.Length(),
                 "a laid text has the mask's length");
  std::u16string edit = mask.EditTextFromText(text);
  CheckEditText(mask, edit, "the edit text of a Text has the mask's length");
  (void)mask.RawText(edit);
  (void)mask.TextWithLiterals(edit);
  (void)mask.Text(edit);
  (void)mask.FirstInvalidPosition(edit);
  const std::u16string conformed = mask.ConformEditText(text);
  CheckEditText(mask, conformed, "a conformed text has the mask's length");
  if (!mask.IsMasked()) return;

  // The user's keys: Backspace (8), Delete (127), a cursor move (1: home, 2: end), a paste (22:
  // the value), anything else typed.
  int cursor = 0;
  for (unsigned char key : keys) {
    switch (key) {
      case 1:
        cursor = 0;
        break;
      case 2:
        cursor = mask.Length();
        break;
      case 8:
        (void)mask.Backspace(edit, &cursor);
        break;
      case 127:
        mask.ClearRange(edit, cursor, cursor + 1);
        break;
      case 22:
        (void)mask.TypeText(edit, &cursor, text);
        break;
      default:
        (void)mask.AcceptChar(cursor, key);
        (void)mask.TypeChar(edit, &cursor, key);
        break;
    }
    fuzz::Expect(cursor >= 0 && cursor <= mask.Length(), "the cursor stays in the edit text");
    CheckEditText(mask, edit, "typing keeps the mask's length");
  }
  (void)mask.IsValid(edit);
  (void)mask.NextEditable(cursor);
  (void)mask.PreviousEditable(cursor);
}

void CheckBytes(std::string_view maskText, std::string_view value) {
  const std::string formatted = toolkit::FormatMaskText(maskText, value);
  (void)toolkit::MaskBlankEditText(maskText);
  (void)toolkit::MaskBlankText(maskText);
  const std::string edit = toolkit::MaskEditText(maskText, value);
  (void)toolkit::MaskText(maskText, edit);
  (void)toolkit::MaskRawText(maskText, edit);
  (void)toolkit::MaskText(maskText, formatted);
}

// One masked edit, kept for the whole run, shows each value under each mask.
void CheckControl(std::string_view maskText, std::string_view value, std::string_view keys) {
  static toolkit::MaskEdit* edit = [] {
    fuzz::EnsureApplication();
    return new toolkit::MaskEdit(nullptr);
  }();
  // What the widget shows is always an edit text of its mask.
  auto shown = [] {
    const std::u16string text = edit->text().toStdU16String();
    CheckEditText(edit->Mask(), text, "a masked edit shows an edit text");
  };
  edit->SetEditMask(std::string(maskText));
  shown();
  edit->SetText(std::string(value));
  shown();
  (void)edit->Text();
  (void)edit->EditText();
  edit->SetSelStart(static_cast<int>(keys.size()) - 2);
  edit->SetSelLength(3);
  (void)edit->SelStart();
  (void)edit->SelLength();
  for (unsigned char key : keys.substr(0, 16)) {
    const Qt::Key code = key == 8 ? Qt::Key_Backspace : key == 127 ? Qt::Key_Delete : Qt::Key_A;
    const QString typed = key == 8 || key == 127 ? QString() : QString(QChar(key));
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, typed);
    QCoreApplication::sendEvent(edit, &press);
  }
  shown();
  (void)edit->Text();
  (void)edit->IsValid();
  edit->Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = fuzz::Parts(fuzz::Text(data, size), 3);
  if (parts[0].size() > 256) return 0;  // masks are short; a long one only makes runs slow
  CheckEngine(parts[0], parts[1], parts[2]);
  CheckBytes(parts[0], parts[1]);
  CheckControl(parts[0], parts[1], parts[2]);
  return 0;
}
