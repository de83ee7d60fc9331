/*
 * Turns message codes into texts from the manager, fills in their arguments, records them in
 * MessageCodes and MessageLog, and shows them in dialogs. ShowCode parses a code, gets its text
 * through GetMessageText, formats and logs it, and passes it to ShowText only when the number is
 * positive. RecordError logs a raw text under a pseudo-code. ShowMessageCode formats and shows a
 * text without logging anything. An empty code or text clears both logs. ShowCode and RecordError
 * do nothing while CancelHasFocus() is true, except on release 7.0.
 */
#include "framework/Messages.h"

#include <array>
#include <exception>

#include "support/Format.h"
#include "support/LibStrs.h"
#include "support/ModuleRelease.h"

using automation::Variant;

namespace {

// Adds the text and "; " only when the text is not already a substring of the log. So "disk full"
// logged twice appears once, and a text contained in an earlier, longer entry is dropped as well.
void AppendDistinct(std::string& log, const std::string& text) {
  if (log.find(text) == std::string::npos) log += text + "; ";
}

}  // namespace

toolkit::TMsgDlgType TGeneServices::MessageKind(std::string_view Type) {
  if (Type == "C" || Type == "D" || Type == "W") return toolkit::mtWarning;
  if (Type == "E") return toolkit::mtError;
  if (Type == "I") return toolkit::mtInformation;
  if (Type == "Q") return toolkit::mtConfirmation;
  return toolkit::mtCustom;
}

// Only ShowMessageCode uses this default, and only when it is passed 0 buttons. ShowCode always
// asks for OK alone.
toolkit::TMsgDlgButtons TGeneServices::MessageButtons(std::string_view Type) {
  if (Type == "C" || Type == "W" || Type == "Q") return toolkit::mbOKCancel;
  if (Type == "D") return toolkit::mbYesNoCancel;
  return toolkit::ButtonSet({toolkit::mbOK});
}

std::string TGeneServices::GetMessageText(const std::string& Type, const std::string& Number) {
  std::string text;
  bool answered = false;
  // Without a dispatch manager nothing is called and the fallback text below is used.
  if (Manager.IsDispatch()) {
    try {
      text = automation::VarToStr(Manager.Call("GetMessage", {Variant(Type), Variant(Number)}));
      answered = true;
    } catch (const std::exception&) {
      // A manager that cannot answer is treated like a missing one: the user still learns
      // which message was meant.
    }
  }
  if (!answered) {
    // For example, type "E" and number "000013" give "Can not Get Message\rType= E, ID= 000013 ".
    text = Format("Can not Get Message\rType= %s, ID= %s ", {Variant(Type), Variant(Number)});
  }
  // Both the manager's answer and the fallback text go through FromDBCodeValue.
  return automation::VarToStr(FromDBCodeValue(Variant(text)));
}

void TGeneServices::ShowCode(const std::string& Code) {
  // The user is leaving: no message, nothing logged (7.0 still tells and logs).
  if (!IsRelease70() && CancelHasFocus()) return;
  if (Code.empty()) {
    MessageCodes.clear();
    MessageLog.clear();
    return;
  }
  // The whole code is recorded before it is parsed, so it stays in MessageCodes even when the
  // argument check below throws.
  MessageCodes += Code + "; ";
  const std::string type = GetToken(Code, ";", 1);
  std::string number = GetToken(Code, ";", 2);
  // "-000004" reads as negative and a non-numeric number reads as 0. Either way the message is
  // recorded but not shown.
  const bool show = detail::StrToIntDef(number, 0) > 0;

  std::array<Variant, 10> arguments;
  const int fields = CountTokens(Code, ";");
  // fields also counts the type and the number. "I;-000004;1;…;10" has 12 fields and 10 arguments,
  // which passes; one more argument throws.
  if (fields - 2 > static_cast<int>(arguments.size())) {
    throw automation::Error("Too many arguments in message code " + Code);
  }
  // A code with no arguments still fills a single %s, with an empty string: "E;000013" gives
  // "Error thirteen[]". The other slots keep default Variants.
  arguments[0] = std::string();
  for (int i = 3; i <= fields; ++i) arguments[i - 3] = GetToken(Code, ";", i);

  // Drops the first character, the sign of "-000004", so the lookup uses "000004".
  if (!show && !number.empty()) number.erase(0, 1);
  std::string text = GetMessageText(type, number);
  try {
    // All ten slots are always passed, whatever number the code supplied.
    text = Format(text, std::span<const Variant>(arguments.data(), arguments.size()));
  } catch (const std::exception&) {
    // Fallback when the text rejects its arguments: the raw text, "\r", then each of the ten slots
    // followed by ";". For example, "Count %d" with "abc;x" gives "Count %d\rabc;x;;;;;;;;;".
    text += "\r";
    for (const Variant& argument : arguments) text += automation::VarToStr(argument) + ";";
  }
  // The log keeps the program's text: the batch window shows it converted for the screen and
  // sends it to the job server, which reads code page 936.
  AppendDistinct(MessageLog, FromUICodeText(text));
  // The dialog gets the unconverted text; only the log copy goes through FromUICodeText.
  if (show) ShowText(text, MessageKind(type), toolkit::ButtonSet({toolkit::mbOK}));
}

void TGeneServices::RecordError(const std::string& Text) {
  if (!IsRelease70() && CancelHasFocus()) return;
  // A text of only blanks counts as empty and clears both logs instead of being recorded.
  const std::string text = detail::TrimText(Text);
  if (text.empty()) {
    MessageCodes.clear();
    MessageLog.clear();
    return;
  }
  // MessageCodes gets one entry per call, even when the log drops a repeated text.
  MessageCodes += std::string(MessageCode::RawError) + "; ";
  AppendDistinct(MessageLog, text);
}

int TGeneServices::ShowMessageCode(const std::string& Type, const std::string& Number,
                                   std::span<const Variant> Args, int HighIndex,
                                   toolkit::TMsgDlgButtons Buttons) {
  // HighIndex is the last argument index. -1 passes none, 2 passes three, and the count never
  // exceeds Args.size().
  const size_t count = HighIndex < 0 ? 0 : std::min(Args.size(), static_cast<size_t>(HighIndex) + 1);
  // A Format failure here propagates to the caller; unlike ShowCode, there is no fallback.
  const std::string text = Format(GetMessageText(Type, Number), Args.first(count));
  // Buttons equal to 0 means the type letter picks the buttons.
  return ShowText(text, MessageKind(Type), Buttons != 0 ? Buttons : MessageButtons(Type));
}

int TGeneServices::ShowText(const std::string& Text, toolkit::TMsgDlgType Kind,
                            toolkit::TMsgDlgButtons Buttons) {
  // While a page change is validating, only error dialogs appear. Any other kind returns 0 without
  // showing anything.
  if (ChangingPage && Kind != toolkit::mtError) return 0;
  toolkit::MessageDialog dialog = toolkit::CreateMessageDialog(Text, Kind, Buttons);
  dialog.Caption = DialogCaption();
  // Under code page "437" the toolkit's standard captions such as "&Yes" stay; any other code page
  // gets the converted captions.
  if (UiCodePageText() != "437") {
    for (toolkit::DialogButton& button : dialog.Buttons) {
      button.Caption = ToUICodeText(DialogButtonCaption(button.Name));
    }
  }
  PrepareDialogFont(dialog);
  const int result = toolkit::ShowMessageDialog(dialog);
  // Called after the dialog closes, with the kind of dialog that was shown.
  AfterDialog(Kind);
  return result;
}
