// BaseGene, field checks: the members of TfrmBaseGene that hook date and required fields and mark
// them.
#include <exception>

#include "controls/ExtPage.h"
#include "framework/BaseGene.h"
#include "support/GbkText.h"
#include "support/LibStrs.h"
#include "support/ModuleRelease.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Edit.h"
#include "toolkit/MaskEdit.h"
#include "toolkit/PageControl.h"
#include "toolkit/Properties.h"
#include "toolkit/SpinEdit.h"

using automation::Variant;
using toolkit::Component;
using toolkit::Control;
using toolkit::WinControl;

namespace {

// A part of a selection panel: its begin edit, end edit or value list, owned by the panel.
WinControl* PanelPart(Component* panel, const char* part) {
  // A null panel gives null without a lookup; a part is looked up by its component name among the
  // panel's owned components.
  return panel == nullptr ? nullptr : panel->FindComponent<WinControl>(part);
}

bool IsPanel(const Component* c) {
  // The check is by inheritance, so classes derived from TSelectPanel count as panels too; null is
  // never a panel.
  return c != nullptr && c->InheritsFrom("TSelectPanel");
}

// The colours of `controls` and of the controls inside them, by name (a range panel's parts as
// "panel.part"). A windowed child's list is taken once: it answers both whether the child holds
// controls and which ones to go through.
void SnapColours(const std::vector<toolkit::Control*>& controls,
                 std::vector<std::pair<std::string, toolkit::TColor>>& snapshot) {
  // Non-windowed controls are skipped. A panel records only its three named parts, under
  // "panel.part" keys, and is not descended into. Entries are appended without removing
  // duplicates, so the lookup in RestoreColours uses the first entry that matches a name.
  for (toolkit::Control* child : controls) {
    auto* windowed = toolkit::MixinCast<WinControl>(child);
    if (windowed == nullptr) continue;
    if (IsPanel(child)) {
      for (const char* part : {"edBegin", "edFinal", "ListBox"}) {
        if (WinControl* p = PanelPart(child, part)) {
          snapshot.emplace_back(child->Name() + "." + part, p->Color());
        }
      }
      continue;
    }
    const std::vector<toolkit::Control*> inner = windowed->ControlList();
    // A SpinEdit holds inner controls but is recorded by its own colour, like a plain control,
    // instead of being descended into.
    if (!inner.empty() && dynamic_cast<toolkit::SpinEdit*>(child) == nullptr) {
      SnapColours(inner, snapshot);
    } else if (toolkit::HasProperty(child, "Color")) {
      snapshot.emplace_back(child->Name(), child->Color());
    }
  }
}

// Range mode of a panel: style range, or user choice with the range chosen.
bool PanelInRangeMode(Component* panel) {
  const std::string style = toolkit::GetEnumPropOf(panel, "Style");
  // The UserChoice property is compared by its enum text, so only "True" counts as the range
  // chosen.
  return style == "sp_Range" ||
         (style == "sp_UserChoice" && toolkit::GetEnumPropOf(panel, "UserChoice") == "True");
}

// Looks a key up with SameName and gives an empty Method when no entry matches, so a field or
// button that had no handler of its own chains to nothing.
toolkit::Method SavedHandler(const std::vector<std::pair<std::string, toolkit::Method>>& list,
                             const std::string& key) {
  for (const auto& entry : list) {
    if (automation::SameName(entry.first, key)) return entry.second;
  }
  return toolkit::Method();
}

// Replaces the handler of a key that is already listed, so each key keeps a single entry holding
// the latest handler.
void SaveHandler(std::vector<std::pair<std::string, toolkit::Method>>& list, const std::string& key,
                 const toolkit::Method& method) {
  for (auto& entry : list) {
    if (automation::SameName(entry.first, key)) {
      entry.second = method;
      return;
    }
  }
  list.emplace_back(key, method);
}

}  // namespace

std::string TfrmBaseGene::DateEditMask() {
  return DateEditMaskOf(DateFormatCode(), DateSeparatorText());
}

std::string TfrmBaseGene::DateBlankText() {
  return DateBlankTextOf(DateFormatCode(), DateSeparatorText());
}

// If the conversion throws a std::exception, the text comes back unchanged, and CheckDateField
// then validates that raw text as it is.
std::string TfrmBaseGene::DateTextToYmd(const std::string& Text) {
  try {
    return DateTextToYmdOf(Text, DateFormatCode(), DateSeparatorText());
  } catch (const std::exception&) {
    return Text;
  }
}

// Trims the new list and does nothing when it equals the current one. Otherwise each field of the
// old list first gets back its saved OnEnter and OnExit handlers. A handler is saved only when it
// is not already OnDateFieldEnter or OnDateFieldExit, so hooking a field twice never stores the
// window's own handler as the one to chain to. Selection panels also get their date settings here:
// format codes outside 1..5 choose "dt_NoneCare", and code 3, for example, chooses "dt_DDMMYYYY".
void TfrmBaseGene::SetDateFields(const std::string& List) {
  std::string list = detail::TrimText(List);
  if (list == DateFields) return;
  if (!DateFields.empty()) {
    for (const std::string& name : detail::NameList(DateFields)) {
      Component* c = FindComponent(name);
      if (c == nullptr) continue;
      // Old fields get back what they had before they were hooked; a field with no saved entry
      // gets the empty Method.
      toolkit::SetMethodPropOf(c, "OnEnter", SavedHandler(DateFieldHandlers, name + ".OnEnter"));
      toolkit::SetMethodPropOf(c, "OnExit", SavedHandler(DateFieldHandlers, name + ".OnExit"));
    }
    // Lists accumulate: a subclass's fields join those of the levels above.
    if (list.find("edPrintDate") == std::string::npos) list += "," + DateFields;
  }
  DateFields = list;
  const int code = DateFormatCode();
  for (const std::string& name : detail::NameList(DateFields)) {
    Component* c = FindComponent(name);
    if (c == nullptr) continue;
    if (toolkit::HasProperty(c, "OnEnter")) {
      const toolkit::Method current = toolkit::GetMethodPropOf(c, "OnEnter");
      if (current != OnDateFieldEnter) SaveHandler(DateFieldHandlers, name + ".OnEnter", current);
      toolkit::SetMethodPropOf(c, "OnEnter", OnDateFieldEnter);
    }
    if (toolkit::HasProperty(c, "OnExit")) {
      const toolkit::Method current = toolkit::GetMethodPropOf(c, "OnExit");
      if (current != OnDateFieldExit) SaveHandler(DateFieldHandlers, name + ".OnExit", current);
      toolkit::SetMethodPropOf(c, "OnExit", OnDateFieldExit);
    }
    // The panel's date type is picked from the same format code and separator that DateEditMask
    // uses, so the panel and the edits read dates alike.
    if (IsPanel(c)) {
      static const char* types[] = {"dt_NoneCare", "dt_YYYYMMDD", "dt_MMDDYYYY",
                                    "dt_DDMMYYYY", "dt_YYMMDD",   "dt_YYYMMDD"};
      toolkit::SetPropValue(c, "ValueType", Variant("vt_Date"));
      toolkit::SetPropValue(c, "DateSign", Variant(DateSeparatorText()));
      toolkit::SetPropValue(c, "DateType", Variant(types[code >= 1 && code <= 5 ? code : 0]));
    }
  }
}

void TfrmBaseGene::DateFieldEnter(Component* Sender) {
  // The flag is reset first, so a non-windowed sender leaves it false and its own OnEnter handler
  // is not called.
  CheckFailed = false;
  auto* control = dynamic_cast<WinControl*>(Sender);
  if (control == nullptr) return;
  if (IsListedName(DateFields, control->Name())) {
    // Only fields named in DateFields are checked; for any other sender the saved handler runs
    // without a check.
    CheckFailed = !CheckDateField(control, true) || CheckFailed;
  }
  // The field's own OnEnter handler runs only after the check passes, so a failed check also
  // blocks it.
  if (!CheckFailed) {
    toolkit::CallHandler(SavedHandler(DateFieldHandlers, control->Name() + ".OnEnter"), Sender);
  }
}

void TfrmBaseGene::DateFieldExit(Component* Sender) {
  // Leaving for Cancel skips the check; 7.0 checks the date all the same.
  if (!IsRelease70() && CancelHasFocus()) return;
  CheckFailed = false;
  // Unlike DateFieldEnter, any Control is accepted here, not only windowed ones.
  auto* control = dynamic_cast<Control*>(Sender);
  if (control == nullptr) return;
  if (IsListedName(DateFields, control->Name())) {
    CheckFailed = !CheckDateField(control, false) || CheckFailed;
  }
  if (!CheckFailed) {
    toolkit::CallHandler(SavedHandler(DateFieldHandlers, control->Name() + ".OnExit"), Sender);
  }
}

// Returns false only for an unsupported control or an invalid date. On entry it prepares the field
// and always returns true. On exit it collects the texts to check: both edits of a panel, or the
// edit itself.
bool TfrmBaseGene::CheckDateField(Control* Control, bool Entering) {
  std::vector<WinControl*> targets;
  if (IsPanel(Control)) {
    if (Entering) {
      toolkit::SetStrPropOf(Control, "EditMask", DateEditMask());
      return true;
    }
    for (const char* part : {"edBegin", "edFinal"}) {
      if (WinControl* t = PanelPart(Control, part)) targets.push_back(t);
    }
  } else if (dynamic_cast<toolkit::MaskEdit*>(Control) != nullptr ||
             dynamic_cast<toolkit::Edit*>(Control) != nullptr) {
    targets.push_back(dynamic_cast<WinControl*>(Control));
  } else {
    // Any control other than a panel, a MaskEdit or an Edit gets this dialog and fails the check.
    ShowDialog(LocalText("TfrmBaseGene", "sDatePramError", true,
                         Gbk("判断日期的函数第一个参数错误, 只能传下列三种物件:")) +
                   "\rTSelectPanel, TMaskedit, TEdit",
               toolkit::mtCustom, toolkit::ButtonSet({toolkit::mbOK}));
    return false;
  }
  if (Entering) {
    // The Edit test comes first, so a control that casts to both types is treated as a plain Edit.
    if (auto* edit = dynamic_cast<toolkit::Edit*>(Control)) {
      // Only an empty edit gets the blank pattern; a date already typed stays.
      if (detail::TrimText(edit->Text()).empty()) edit->SetText(DateBlankText());
    } else if (auto* masked = dynamic_cast<toolkit::MaskEdit*>(Control)) {
      masked->SetEditMask(DateEditMask());
    }
    return true;
  }
  // The first target whose text converts to a non-empty but invalid date fails the check. A blank
  // date converts to "" and is allowed, so an empty end edit still passes.
  WinControl* failed = nullptr;
  for (WinControl* target : targets) {
    const std::string ymd = DateTextToYmd(toolkit::GetStrPropOf(target, "Text"));
    if (!ymd.empty() && !IsValidYmdText(ymd)) {
      failed = target;
      break;
    }
  }
  if (failed == nullptr) return true;
  ShowCode(MessageCode::InvalidDate);
  // Focus moves back to the failing edit, for example the end edit of a range, only if it can take
  // focus.
  if (failed->CanFocus()) failed->SetFocus();
  return false;
}

// A component without a Text property never counts as empty. Without a mask that keeps its
// literals the blank text is "", so only whitespace counts as empty.
bool TfrmBaseGene::IsTextEmpty(Component* Component) {
  if (!toolkit::HasProperty(Component, "Text")) return false;
  const std::string text = toolkit::GetStrPropOf(Component, "Text");
  std::string blank;
  const std::string mask = toolkit::GetStrPropOf(Component, "EditMask");
  // The second field of the mask decides whether literals stay in Text.
  if (toolkit::HasProperty(Component, "EditMask") && GetToken(mask, ";", 2) == "1") {
    // The blank pattern of a mask that keeps its literals: what the edit reads when cleared.
    const std::string plain = GetToken(mask, ";", 1) + ";0;" + GetToken(mask, ";", 3);
    toolkit::SetStrPropOf(Component, "EditMask", plain);
    toolkit::SetStrPropOf(Component, "Text", "");
    toolkit::SetStrPropOf(Component, "EditMask", mask);
    blank = toolkit::GetStrPropOf(Component, "Text");
    toolkit::SetStrPropOf(Component, "Text", text);
  }
  return detail::TrimText(text) == detail::TrimText(blank);
}

// Changing the list first undoes the old marking: colours come back from ColourSnapshot, and each
// button gets back its saved OnClick handler. The colours must therefore have been taken with
// TakeColourSnapshot before the first marking, or nothing is restored.
void TfrmBaseGene::SetRequiredFields(const std::string& List) {
  const std::string list = detail::TrimText(List);
  static const char* buttons[] = {"btnOk", "btnQuery", "btnDesign", "btnPeriod"};
  if (!RequiredFields.empty()) {
    RestoreColours(this);
    for (const char* name : buttons) {
      if (Component* b = FindComponent(name)) {
        toolkit::SetMethodPropOf(
            b, "OnClick", SavedHandler(RequiredFieldHandlers, std::string(name) + ".OnClick"));
      }
    }
    RequiredFieldHandlers.clear();
  }
  RequiredFields = list;
  for (const TRequiredItem& item : ParseRequiredFields(RequiredFields)) {
    Component* c = FindComponent(item.Name);
    if (c == nullptr) continue;
    if (IsPanel(c)) {
      // For a panel, part 0 marks all three parts, and parts 1, 2 and 3 mark only the begin edit,
      // end edit or list.
      const bool all = item.Part == 0;
      if (all || item.Part == 1)
        toolkit::SetOrdPropOf(PanelPart(c, "edBegin"), "Color", RequiredFieldColour);
      if (all || item.Part == 2)
        toolkit::SetOrdPropOf(PanelPart(c, "edFinal"), "Color", RequiredFieldColour);
      if (all || item.Part == 3)
        toolkit::SetOrdPropOf(PanelPart(c, "ListBox"), "Color", RequiredFieldColour);
    } else if (toolkit::HasProperty(c, "Color")) {
      toolkit::SetOrdPropOf(c, "Color", RequiredFieldColour);
    }
  }
  for (const char* name : buttons) {
    Component* b = FindComponent(name);
    if (b == nullptr) continue;
    const toolkit::Method current = toolkit::GetMethodPropOf(b, "OnClick");
    // Skipping OnRequiredExit keeps a second call from saving the window's own handler, which
    // would make a click call itself.
    if (current != OnRequiredExit) {
      SaveHandler(RequiredFieldHandlers, std::string(name) + ".OnClick", current);
    }
    toolkit::SetMethodPropOf(b, "OnClick", OnRequiredExit);
  }
}

// The check runs for btnOk, btnQuery and btnDesign, and for any sender while btnPeriod is down.
// CheckRequiredFields returns true when a field is empty, so CheckFailed is true on a failure.
void TfrmBaseGene::RequiredExit(Component* Sender) {
  CheckFailed = false;
  Component* period = FindComponent("btnPeriod");
  const bool periodDown = period != nullptr && toolkit::GetOrdPropOf(period, "Down") != 0;
  if (Sender == static_cast<Component*>(btnOk) || (period != nullptr && periodDown)) {
    CheckFailed = CheckRequiredFields(RequiredFields);
  }
  if (Sender != nullptr && Sender == FindComponent("btnQuery")) {
    CheckFailed = CheckRequiredFields(RequiredFields);
  }
  if (Sender != nullptr && Sender == FindComponent("btnDesign")) {
    CheckFailed = CheckRequiredFields(RequiredFields);
  }
  // On a failure with a period button present, the button is raised and the last option page's tab
  // is hidden, unless that page is already active. The button's own handler is not called.
  if (period != nullptr && CheckFailed) {
    if (pgOption != nullptr && pgOption->ActivePageIndex() != pgOption->PageCount() - 1) {
      toolkit::SetOrdPropOf(period, "Down", 0);
      toolkit::SetOrdPropOf(pgOption->Pages(pgOption->PageCount() - 1), "TabVisible", 0);
    }
    return;
  }
  // The sender's saved OnClick runs only when no required field is empty; a sender that was never
  // hooked gets the empty Method.
  if (!CheckFailed && Sender != nullptr) {
    toolkit::CallHandler(SavedHandler(RequiredFieldHandlers, Sender->Name() + ".OnClick"), Sender);
  }
}

// Returns true at the first empty field, after the message, the page change and the focus move; it
// returns false when every examined field is filled. Items that are not examined, and names with
// no component, are skipped.
bool TfrmBaseGene::CheckRequiredFields(const std::string& List) {
  for (const TRequiredItem& item : ParseRequiredFields(List)) {
    if (!item.Examined()) continue;
    Component* c = FindComponent(item.Name);
    if (c == nullptr) continue;
    bool empty = false;
    WinControl* focus = dynamic_cast<WinControl*>(c);
    if (IsPanel(c)) {
      // A range-mode panel is empty when either edit is empty, and focus goes to its begin edit.
      // In list mode, zero rows count as empty and focus goes to the list.
      if (PanelInRangeMode(c)) {
        empty = IsTextEmpty(PanelPart(c, "edBegin")) || IsTextEmpty(PanelPart(c, "edFinal"));
        focus = PanelPart(c, "edBegin");
      } else {
        empty = toolkit::GetOrdPropOf(c, "RowCount") == 0;
        focus = PanelPart(c, "ListBox");
      }
    } else {
      empty = IsTextEmpty(c);
    }
    if (!empty) continue;
    ShowCode(MessageCode::RequiredEmpty);
    // The page that holds the field comes to the front.
    for (auto* p = dynamic_cast<Control*>(c); p != nullptr && p != this; p = p->Parent()) {
      if (auto* page = dynamic_cast<toolkit::TabSheet*>(p)) {
        if (page->GetPageControl() != nullptr) page->GetPageControl()->SetActivePage(page);
        break;
      }
    }
    // The focus target may be a part that is hidden or disabled, so focus moves only when it is
    // both showing and able to take focus.
    if (focus != nullptr && focus->Showing() && focus->CanFocus()) focus->SetFocus();
    return true;
  }
  return false;
}

void TfrmBaseGene::TakeColourSnapshot(WinControl* Control) {
  // Appends to ColourSnapshot without clearing it first; after a second snapshot, restoring still
  // uses the colours of the first one.
  SnapColours(Control->ControlList(), ColourSnapshot);
}

// Walks the controls the same way as SnapColours, with the same panel and SpinEdit cases. Here
// ControlCount decides whether to descend into a child. Controls with no snapshot entry keep their
// current colour.
void TfrmBaseGene::RestoreColours(WinControl* Control) {
  auto colourOf = [this](const std::string& key, toolkit::TColor& colour) {
    for (const auto& entry : ColourSnapshot) {
      if (automation::SameName(entry.first, key)) {
        colour = entry.second;
        return true;
      }
    }
    return false;
  };
  for (toolkit::Control* child : Control->ControlList()) {
    auto* windowed = dynamic_cast<WinControl*>(child);
    if (windowed == nullptr) continue;
    toolkit::TColor colour{};
    if (IsPanel(child)) {
      for (const char* part : {"edBegin", "edFinal", "ListBox"}) {
        WinControl* p = PanelPart(child, part);
        if (p != nullptr && colourOf(child->Name() + "." + part, colour)) p->SetColor(colour);
      }
    } else if (windowed->ControlCount() > 0 && dynamic_cast<toolkit::SpinEdit*>(child) == nullptr) {
      RestoreColours(windowed);
    } else if (toolkit::HasProperty(child, "Color") && colourOf(child->Name(), colour)) {
      child->SetColor(colour);
    }
  }
}
