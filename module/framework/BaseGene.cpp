/*
 * Base window for option forms: it binds the published handler names, finds its named components
 * once loaded, and starts up from host parameters (user, company, database, host window). It then
 * checks its own name against the program code and connects to the job server. On OK a derived
 * window builds the job request from three 1-based variant parts (environment, option titles,
 * option values), each filled and then checked for size and missing elements. The class also takes
 * values pushed by a host, routes Enter, F2 and Ctrl key combinations to page moves and lookups,
 * and keeps the user's saved schemes (named sets of values) through the job server and
 * ClientDataSet1. InitWindow runs only while CompanyCode is empty, and FormShow fills the scheme
 * list only once the job server is a dispatch object.
 */
#include "framework/BaseGene.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>

#include "automation/DateTime.h"
#include "controls/DBLabel.h"
#include "controls/ExtPage.h"
#include "controls/LookupRequest.h"
#include "controls/SelectPnl.h"
#include "localisation/CodeConverter.h"
#include "os/CodePage.h"
#include "support/GbkText.h"
#include "support/LibStrs.h"
#include "toolkit/Application.h"
#include "toolkit/BitBtn.h"
#include "toolkit/DataSet.h"
#include "toolkit/DateSettings.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Form.h"
#include "toolkit/ListView.h"
#include "toolkit/MaskEdit.h"
#include "toolkit/Memo.h"
#include "toolkit/Menus.h"
#include "toolkit/PageControl.h"
#include "toolkit/Panel.h"
#include "toolkit/Properties.h"
#include "toolkit/Splitter.h"
#include "toolkit/StringGrid.h"
#include "toolkit/ToolBar.h"

using automation::Variant;
using toolkit::Component;
using toolkit::Control;
using toolkit::WinControl;

namespace {

// Registers each handler under the name that form descriptions bind to; FormCreate also looks up
// DateFieldEnter, DateFieldExit and RequiredExit by these exact strings, so a renamed entry breaks
// those bindings.
const auto published = toolkit::Publish<TfrmBaseGene>()
                           .Handler("FormCreate", &TfrmBaseGene::FormCreate)
                           .Handler("FormClose", &TfrmBaseGene::FormClose)
                           .Handler("FormDestroy", &TfrmBaseGene::FormDestroy)
                           .Handler("FormKeyDown", &TfrmBaseGene::FormKeyDown)
                           .Handler("FormKeyPress", &TfrmBaseGene::FormKeyPress)
                           .Handler("FormShow", &TfrmBaseGene::FormShow)
                           .Handler("FormResize", &TfrmBaseGene::FormResize)
                           .Handler("btnOkClick", &TfrmBaseGene::btnOkClick)
                           .Handler("btnCancelClick", &TfrmBaseGene::btnCancelClick)
                           .Handler("pgOptionChange", &TfrmBaseGene::pgOptionChange)
                           .Handler("pgOptionChanging", &TfrmBaseGene::pgOptionChanging)
                           .Handler("tsOption2Show", &TfrmBaseGene::tsOption2Show)
                           .Handler("btnPrintDateClick", &TfrmBaseGene::btnPrintDateClick)
                           .Handler("btnInsertClick", &TfrmBaseGene::btnInsertClick)
                           .Handler("btnOpenClick", &TfrmBaseGene::btnOpenClick)
                           .Handler("btnDeleteClick", &TfrmBaseGene::btnDeleteClick)
                           .Handler("lstConditionEdited", &TfrmBaseGene::lstConditionEdited)
                           .Handler("lstConditionKeyDown", &TfrmBaseGene::lstConditionKeyDown)
                           .Handler("ToolButton1Click", &TfrmBaseGene::ToolButton1Click)
                           .Handler("ViewIconExecute", &TfrmBaseGene::ViewIconExecute)
                           .Handler("ViewSmallIconExecute", &TfrmBaseGene::ViewSmallIconExecute)
                           .Handler("ViewListExecute", &TfrmBaseGene::ViewListExecute)
                           .Handler("ViewReportExecute", &TfrmBaseGene::ViewReportExecute)
                           .Handler("DateFieldEnter", &TfrmBaseGene::DateFieldEnter)
                           .Handler("DateFieldExit", &TfrmBaseGene::DateFieldExit)
                           .Handler("RequiredExit", &TfrmBaseGene::RequiredExit);

// Becomes VersionStamp in FormCreate and is shown as the version line of the Ctrl+Alt+V properties
// dialog.
constexpr const char* kVersionStamp = "870401-0.00.00";

// The text of a variant element the request checks read: null and unassigned are missing.
bool IsMissing(const Variant& value) {
  return VarIsNullOrEmpty(value);
}

// A request part with indices 1..count, every element null.
Variant NullArray(int count) {
  // Bounds start at 1, so element i is part[i] as FillEnvironment writes Env[1]..Env[9]; every
  // element starts null, so checkPart finds any slot that the fill step left unset.
  Variant part = automation::VarArrayCreate({{1, count}});
  for (Variant& e : part.Array().Elements()) e = Variant::Null();
  return part;
}

}  // namespace

TfrmBaseGene::TfrmBaseGene(Component* Owner) : TQRForm(Owner) {}

TfrmBaseGene::~TfrmBaseGene() = default;

// Resolves the form's named components after loading; each pointer is nullptr when the form lacks
// that component, which is why later methods test them before use.
void TfrmBaseGene::Loaded() {
  TQRForm::Loaded();
  pgOption = FindComponent<TExtPageControl>("pgOption");
  tsOption1 = FindComponent<toolkit::TabSheet>("tsOption1");
  tsOption2 = FindComponent<toolkit::TabSheet>("tsOption2");
  lblToday = FindComponent<TDBLabel>("lblToday");
  edPrintDate = FindComponent<toolkit::MaskEdit>("edPrintDate");
  btnPrintDate = FindComponent<Control>("btnPrintDate");
  Panel1 = FindComponent<toolkit::Panel>("Panel1");
  btnOk = FindComponent<toolkit::BitBtn>("btnOk");
  btnCancel = FindComponent<toolkit::BitBtn>("btnCancel");
  Splitter1 = FindComponent<toolkit::Splitter>("Splitter1");
  pnlCondition = FindComponent<toolkit::Panel>("pnlCondition");
  ToolBar1 = FindComponent<toolkit::ToolBar>("ToolBar1");
  ToolButton1 = FindComponent<toolkit::ToolButton>("ToolButton1");
  lstCondition = FindComponent<toolkit::ListView>("lstCondition");
  ClientDataSet1 = FindComponent<toolkit::ClientDataSet>("ClientDataSet1");
  if (ClientDataSet1 != nullptr) {
    // The index on name, creator and program lets FindKey in btnOpenClick and lstConditionEdited
    // locate one scheme by those three values in this order.
    ClientDataSet1->AddIndex("Index1", "NCONDITION;CREATOR;PROGRAMME");
    ClientDataSet1->SetIndexName("Index1");
    // The records come from the job server's provider, those of the user and program that the
    // last LoadTable chose.
    ClientDataSet1->SetDataRequest([this](toolkit::ClientDataSet& Data) {
      // One provider call per fetch; each returned scheme record becomes one appended and posted
      // row of the data set.
      const Variant answer = JobServer.Call("AS_GetRecords", {Variant(Data.ProviderName())});
      for (const TSchemeRecord& r : SchemeRecordsOf(answer)) {
        Data.Append();
        const std::pair<const char*, const std::string*> cells[] = {
            {"NCONDITION", &r.Name},        {"CREATOR", &r.Creator},  {"PROGRAMME", &r.Programme},
            {"CREATE_DATE", &r.CreateDate}, {"SCONDITION", &r.Paths}, {"VCONDITION", &r.Values}};
        // All six fields are set as strings; SCONDITION holds the component paths and VCONDITION
        // the captured values that btnOpenClick reads back.
        for (const auto& [field, value] : cells) Data.FieldByName(field)->SetAsString(*value);
        Data.Post();
      }
    });
  }
  // The four menu items go with view styles 0..3 in this order; SetViewStyle checks
  // mnListItems[Style].
  const char* items[4] = {"N7", "N8", "N9", "N10"};
  for (int i = 0; i < 4; ++i) mnListItems[i] = FindComponent<toolkit::MenuItem>(items[i]);
  // Lookup buttons look flat on every option window.
  for (Component* c : ComponentList()) {
    if (c->InheritsFrom("TF2Button")) toolkit::SetPropValue(c, "Flat", Variant(true));
  }
}

// ---- Creation -----------------------------------------------------------------------------------

void TfrmBaseGene::FormCreate(Component* Sender) {
  // The base form's creation runs first; the fields below are then reset to their empty or
  // starting values.
  TQRForm::FormCreate(Sender);
  // A Traditional Chinese system shows dates with its locale's separator.
  if (SystemCodePage() == "950") toolkit::SetDateSeparator(toolkit::LocaleDateSeparator());
  VersionStamp = kVersionStamp;
  CompanyCode.clear();
  ProgramCode.clear();
  ProgramName.clear();
  RequiredFields.clear();
  DateFields.clear();
  // The handler methods found by their published names are kept for the date and required fields
  // that derived windows declare.
  OnDateFieldEnter = toolkit::FindMethod(this, "DateFieldEnter");
  OnDateFieldExit = toolkit::FindMethod(this, "DateFieldExit");
  OnRequiredExit = toolkit::FindMethod(this, "RequiredExit");
  // Field checks set CheckFailed; pgOptionChanging and btnInsertClick read it to keep the user on
  // the failing field.
  CheckFailed = false;
  SystemPageArranged = false;
  // A very long hide pause keeps hints up while the pointer stays on a control.
  toolkit::Application::Instance().SetHintHidePause(500000);
  // The form itself is the first focus target, so AfterDialog has something to refocus before any
  // CM_FOCUSCHANGED has arrived.
  LastFocused = this;
  ChangingPage = false;
  ShowMessages = true;
  PrepareDataSets();
  DateEnvironment.clear();
  for (Component* c : ComponentList()) {
    // Every component that has an ImeName property gets it emptied.
    if (toolkit::HasProperty(c, "ImeName")) toolkit::SetStrPropOf(c, "ImeName", "");
  }
}

void TfrmBaseGene::SetModulePath(const std::string& Path) {
  ModulePath = Path;
  if (!IsLibraryModule()) {
    // A stand-alone program has no host: it starts with the test company's parameters.
    InitWindow(automation::VarArrayOf({"796", "SDTest60", "SDTest60"}));
  }
}

// Takes the file name without directory and without its last extension, drops 1 trailing character
// for a library or 2 otherwise, but keeps at least 6 characters (or all of a shorter name). For
// example, "ABC123XY.dll" gives "ABC123X", "ABC12345.exe" gives "ABC123", and "ABCD.exe" stays
// "ABCD"; the size test keeps a name of drop length or less from underflowing.
std::string TfrmBaseGene::ProgramCodeFromModule(const std::string& Path, bool Library) {
  const size_t slash = Path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  const size_t drop = Library ? 1 : 2;
  const size_t keep =
      std::max(name.size() > drop ? name.size() - drop : 0, std::min<size_t>(6, name.size()));
  return name.substr(0, keep);
}

void TfrmBaseGene::SetOwnOptionCount(int n) {
  // Base options are added only while OptionCount does not exceed BaseOptionCount. With
  // BaseOptionCount 1 and OptionCount 0, n = 0 gives 1; with OptionCount already 5, n = 2 gives 2.
  OptionCount = n + (BaseOptionCount < OptionCount ? 0 : BaseOptionCount);
}

void TfrmBaseGene::SetProgramCode(const std::string& Code) {
  // The code is stored upper case and names the server class as code plus "S.Class1" ("abc123"
  // gives "ABC123S.Class1"); the program master is read only after both are set.
  ProgramCode = detail::UpperText(Code);
  ServerClassName = ProgramCode + "S.Class1";
  ReadProgramMaster();
}

// ---- Initialisation -----------------------------------------------------------------------------

bool TfrmBaseGene::InitWindow(const Variant& Params) {
  if (!CompanyCode.empty()) return false;  // a window is initialised once
  try {
    ClearSystemInfo();
    PageAdvanceControls.clear();
    ColourSnapshot.clear();
    DateFieldHandlers.clear();
    RequiredFieldHandlers.clear();
    LookupService = Variant();
    Validator = Variant();
    Counter = Variant();

    // The base window owns one option (the print date), which the fill steps write at slot Offset
    // + BaseOptionCount.
    BaseOptionCount = 1;
    RecordError("");
    if (edPrintDate != nullptr) edPrintDate->SetText("");
    AutoConfirm = false;

    // HostWindow comes from element 3 when present and non-empty, otherwise 0, which FormResize
    // and WndProc read as no host to repaint.
    const int high = automation::VarArrayHighBound(Params, 1);
    HostWindow =
        high >= 3 ? automation::VarToStr(Params[3]).empty() ? 0 : Params[3].AsInteger() : 0;
    // Element 4 is required; with fewer elements the window reports it and asks to close, but the
    // code below still runs.
    if (high >= 4) {
      ReservedParam = Params[4];
    } else {
      ShowCode(MessageCode::ShortParameters);
      PostClose();
    }

    Hide();
    // Elements 0 to 2 are user, company and system database; setting CompanyCode here is what
    // makes a later InitWindow call return early, while an exception thrown before this line
    // leaves it empty.
    UserCode = automation::VarToStr(Params[0]);
    CompanyCode = automation::VarToStr(Params[1]);
    SystemDbName = automation::VarToStr(Params[2]);

    // Must come before the name check, since DeclareOptions inside it sets ProgramCode from the
    // module path.
    SetupContext();

    // The window's component name carries the program code after its "frm" prefix.
    const std::string own = detail::UpperText(Name().size() >= 6 ? Name().substr(3, 3) : "");
    // For a window named "frmABC123" the own code is "ABC", compared with the first three
    // characters of ProgramCode; a name shorter than 6 characters gives an empty code.
    const std::string code = detail::UpperText(ProgramCode.substr(0, 3));
    if (own != code) {
      ShowCode(MessageCode::WrongProgram);
      PostClose();
      return true;
    }

    bool connected = false;
    // The connection is closed first so the hook ConfigureConnection can set it up again; a
    // connection is attempted only when the server name ends up non-empty.
    MainMidas.Close();
    if (ConfigureJobConnection()) {
      ConfigureConnection(MainMidas);
      if (!MainMidas.ServerName().empty()) connected = ConnectJobServer();
    }
    if (!connected) {
      ShowCode(MessageCode::NoJobServer);
      PostClose();
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    RecordError(e.what());
    return false;
  }
}

void TfrmBaseGene::SetupContext() {
  // The order matters: colours are captured before anything changes them, and DeclareOptions runs
  // after the manager objects and product code are in place, before the lookup service is
  // acquired.
  TakeColourSnapshot(this);
  AcquireManagerObjects();
  ReadProductCode();
  DeclareOptions();
  AcquireLookupService();
}

void TfrmBaseGene::DeclareOptions() {
  // The base window declares its print-date edit as a date field, program type "R", 9 environment
  // slots (the nine FillEnvironment writes) and no own options, so OptionCount counts only the
  // base option.
  SetDateFields("edPrintDate");
  ProgramType = "R";
  EnvironmentCount = 9;
  LookupFlags = 0;
  SetProgramCode(ProgramCodeFromModule(ModulePath, IsLibraryModule()));
  SetOwnOptionCount(0);
}

void TfrmBaseGene::AcquireManagerObjects() {
  TGeneServices::AcquireManagerObjects();
}
void TfrmBaseGene::AcquireLookupService() {
  TGeneServices::AcquireLookupService();
}
// The hooks below do nothing in the base window; derived windows replace the ones they need.
void TfrmBaseGene::AfterRightsLoaded() {}
void TfrmBaseGene::ConfigureConnection(net::SocketConnection& /*Connection*/) {}
void TfrmBaseGene::Reserved10() {}
void TfrmBaseGene::Reserved13() {}
bool TfrmBaseGene::ApplyHostValues(const Variant& /*Values*/) {
  // Answers that nothing was applied, so HostPush does not auto-confirm for a window that does not
  // take host values.
  return false;
}
bool TfrmBaseGene::AfterSchemeOpened() {
  return true;
}
bool TfrmBaseGene::RunHostMode(int /*Mode*/) {
  return true;
}
void TfrmBaseGene::BeforeApplyValue(Component* /*Component*/, const std::string& /*Value*/) {}
void TfrmBaseGene::AfterApplyValue(Component* /*Component*/, const std::string& /*Value*/) {}

bool TfrmBaseGene::RunJobInProcess(const std::string& JobNo, const std::string& ProgramCode,
                                   const std::string& Reserved, const std::string& Company,
                                   const std::string& User, const std::string& ServerClass,
                                   const std::string& ProgramType, const std::string& Database,
                                   const Variant& Values, int One, const std::string& RunNo) {
  // Passes ShowMessages as well, which HostPush sets from the push mode.
  return RunJobLibrary(JobNo, ProgramCode, Reserved, Company, User, ServerClass, ProgramType,
                       Database, Values, One, RunNo, ShowMessages);
}

void TfrmBaseGene::PrepareDataSets() {
  TQRForm::PrepareDataSets();
}

void TfrmBaseGene::ShowPhrase(Control* Control) {
  const std::string phrase = PhraseText();
  // An empty phrase leaves the control's text as it is.
  if (!phrase.empty() && Control != nullptr) toolkit::SetStrPropOf(Control, "Text", phrase);
}

void TfrmBaseGene::OpenLookup(const Variant& Table, const Variant& Key, const Variant& Params,
                              const std::string& ExtraText, bool ExtraFlag, Variant& Result) {
  LookupData(Table, Key, Params, ExtraText, ExtraFlag, Result);
}

// ---- Showing, closing ---------------------------------------------------------------------------

std::string TfrmBaseGene::WithCompanyTitle(const std::string& Caption) const {
  // Without the program master and the company's information (a database that cannot be
  // reached) the window still says which program it is, and shows no empty brackets.
  const std::string caption = detail::TrimText(Caption).empty() ? ProgramCode : Caption;
  // With caption "Report" and CompanyTitle "X" the result is "Report[X]"; a blank caption with
  // code "ABC123" and no title gives "ABC123".
  return CompanyTitle.empty() ? caption : caption + "[" + CompanyTitle + "]";
}

void TfrmBaseGene::FormShow(Component* Sender) {
  TQRForm::FormShow(Sender);
  std::string caption = CaptionText;
  // When ProductCode is 5 the caption gets the localized sPublicVer suffix.
  if (ProductCode == 5) caption += LocalText("TfrmBaseGene", "sPublicVer", true, Gbk("-普及版"));
  // Then the steps run in order: focus, text conversion, scheme columns, scheme list.
  SetCaption(WithCompanyTitle(caption));
  FocusFirstControl();
  ConvertTexts();
  SetupSchemeColumns();
  LoadSchemeList();
  // The window is there to be seen: now the user hears why it shows without its data.
  ShowStartupError();
}

void TfrmBaseGene::FormClose(Component* /*Sender*/, toolkit::TCloseAction& Action) {
  // Closing frees the window, and FormDestroy then releases its services.
  Action = toolkit::caFree;
}

void TfrmBaseGene::FormDestroy(Component* /*Sender*/) {
  // Drops the held handlers and service objects and disconnects from the job server before the
  // manager object is released.
  PageAdvanceControls.clear();
  ColourSnapshot.clear();
  DateFieldHandlers.clear();
  RequiredFieldHandlers.clear();
  Counter = Variant();
  LookupService = Variant();
  Validator = Variant();
  DisconnectJobServer();
  Manager = Variant();
  DateEnvironment.clear();
}

void TfrmBaseGene::FormResize(Component* /*Sender*/) {
  if (HostWindow != 0) toolkit::RepaintWindow(HostWindow);
}

// Empty in the base window; derived windows build and run their job here.
void TfrmBaseGene::btnOkClick(Component* /*Sender*/) {}

void TfrmBaseGene::btnCancelClick(Component* /*Sender*/) {
  Close();
}

void TfrmBaseGene::WndProc(toolkit::Message& Message) {
  // A lookup request acts like F2 on the control carried in LParam and is not passed on to the
  // base window.
  if (Message.Msg == LookupRequest) {
    HandleLookupKey(toolkit::VK_F2, toolkit::ParamControl(Message.LParam));
    return;
  }
  if (Message.Msg == toolkit::CM_FOCUSCHANGED) {
    // Error dialogs give the focus back to the control the user was in.
    if (auto* focused = dynamic_cast<WinControl*>(toolkit::ParamControl(Message.LParam))) {
      LastFocused = focused;
      // The handle is kept with the pointer, so AfterDialog can tell whether this control still
      // exists.
      focused_tracked_ = focused;
      focused_handle_ = focused->Handle();
    }
  } else if (Message.Msg == toolkit::WM_MOVE) {
    // The host's window shows through where this window was.
    if (HostWindow != 0) toolkit::RepaintWindow(HostWindow);
  }
  // Every other message, including the two handled above, reaches the base window.
  TQRForm::WndProc(Message);
}

// ---- Pages --------------------------------------------------------------------------------------

void TfrmBaseGene::FocusFirstControl() {
  if (pgOption == nullptr || pgOption->ActivePage() == nullptr) return;
  const auto& tabs = pgOption->ActivePage()->TabList();
  // The control of tab order 0, or the next order when that one is disabled.
  for (size_t order = 0; order < tabs.size(); ++order) {
    WinControl* found = tabs[order];
    if (found == nullptr) break;
    if (!found->Enabled()) continue;
    // A selection panel takes the focus on its begin edit in range mode and on its value list
    // otherwise.
    if (auto* panel = dynamic_cast<TSelectPanel*>(found)) {
      WinControl* part = panel->RangeActive() ? static_cast<WinControl*>(panel->edBegin())
                                              : static_cast<WinControl*>(panel->ListBox());
      if (part->CanFocus()) part->SetFocus();
      return;
    }
    // The loop ends at the first enabled control even when it cannot take the focus, and at the
    // first null entry.
    if (found->CanFocus()) found->SetFocus();
    return;
  }
}

void TfrmBaseGene::pgOptionChange(Component* /*Sender*/) {
  // The system page is laid out the first time it comes to the front.
  if (pgOption != nullptr && tsOption2 != nullptr && pgOption->ActivePage() == tsOption2) {
    tsOption2Show(tsOption2);
  }
  FocusFirstControl();
}

void TfrmBaseGene::pgOptionChanging(Component* /*Sender*/, bool& AllowChange) {
  // ChangingPage is true while the focused control's OnExit runs its checks, and it is reset even
  // when that handler throws.
  ChangingPage = true;
  if (WinControl* focused = ActiveControl()) {
    const toolkit::Method exit = toolkit::GetMethodPropOf(focused, "OnExit");
    try {
      toolkit::CallHandler(exit, focused);
    } catch (...) {
      ChangingPage = false;
      throw;
    }
  }
  ChangingPage = false;
  // The page changes only if no check failed during that exit.
  AllowChange = !CheckFailed;
}

void TfrmBaseGene::tsOption2Show(Component* /*Sender*/) {
  // Runs once per window; later visits to the page keep the layout.
  if (SystemPageArranged) return;
  SystemPageArranged = true;
  ArrangeSystemPage();
}

void TfrmBaseGene::ArrangeSystemPage() {
  if (tsOption2 != nullptr) {
    tsOption2->SetParentFont(false);
    // The system page uses the form's font name at size 9 instead of its parent's font.
    tsOption2->Font()->SetName(Font()->Name());
    tsOption2->Font()->SetSize(9);
  }
  // The window grows to at least 315 by 110 so the label and edit at their fixed positions fit.
  if (Height() < 110) SetHeight(110);
  if (Width() < 315) SetWidth(315);
  if (lblToday != nullptr) {
    lblToday->SetBounds(8, 12, lblToday->Width(), lblToday->Height());
    lblToday->SetAutoSize(true);
  }
  if (edPrintDate != nullptr) edPrintDate->SetBounds(60, 8, 85, edPrintDate->Height());
  // The lookup button follows its edit again once the edit has moved.
  if (btnPrintDate != nullptr) toolkit::SetPropValue(btnPrintDate, "AutoAlign", Variant(true));
}

// ---- Keyboard -----------------------------------------------------------------------------------

void TfrmBaseGene::FormKeyDown(Component* /*Sender*/, toolkit::Word& Key,
                               toolkit::ShiftState Shift) {
  using namespace toolkit;
  // Only Shift, Alt and Ctrl count, so the tests below compare exact combinations.
  const ShiftState mods = Shift & (ssShift | ssAlt | ssCtrl);
  if (Key == VK_ESCAPE) {
    Close();
  } else if (Key == VK_F1) {
    CallProgramHelp();
  } else if (Key == VK_F2) {
    HandleLookupKey(VK_F2, ActiveControl());
  } else if (Key == 'V' && mods == (ssCtrl | ssAlt)) {
    ShowModuleProperties();
    // Setting Key to 0 consumes the key; Esc, F1 and F2 are left unconsumed.
    Key = 0;
  } else if (pgOption != nullptr && (mods & ssCtrl) != 0 &&
             ((Key == VK_TAB && (mods & ssShift) != 0) || (Key == VK_PRIOR && mods == ssCtrl))) {
    pgOption->SelectNextPage(false);
    Key = 0;
  } else if (pgOption != nullptr && mods == ssCtrl && (Key == VK_TAB || Key == VK_NEXT)) {
    pgOption->SelectNextPage(true);
    Key = 0;
  }
}

void TfrmBaseGene::HandleLookupKey(toolkit::Word /*Key*/, Control* Control) {
  auto* target = dynamic_cast<WinControl*>(Control);
  // The control gets the focus first, so the lookup starts from it; in the base window only the
  // print-date edit has a lookup.
  if (target != nullptr && target->CanFocus()) target->SetFocus();
  if (Control != nullptr && Control == edPrintDate) {
    // Without a date picker (no lookup service) nothing is picked and the date stays.
    const std::string picked = PickDate(edPrintDate->Text());
    if (!picked.empty()) edPrintDate->SetText(picked);
  }
}

void TfrmBaseGene::btnPrintDateClick(Component* /*Sender*/) {
  HandleLookupKey(toolkit::VK_F2, edPrintDate);
}

// ---- Job request --------------------------------------------------------------------------------

bool TfrmBaseGene::BuildOptionParams() {
  // Refuses when there are no environment slots, or no options unless the host asked for
  // auto-confirm.
  if (EnvironmentCount < 1 || (OptionCount < 1 && !AutoConfirm)) {
    const Variant args[] = {std::string()};
    ShowMessageCode("I", "000003", args, 0, 0);
    return false;
  }
  Variant env = NullArray(EnvironmentCount);
  Variant titles = NullArray(OptionCount);
  Variant values = NullArray(OptionCount);

  // A filled part must have the declared size and no missing element; the warning names the
  // part, the declared count and the upper bound or the first missing index.
  auto checkPart = [this](const Variant& part, int count, const char* key, const char* fallback) {
    const std::string title = LocalText("TfrmBaseGene", key, true, Gbk(fallback));
    const int high = automation::VarArrayHighBound(part, 1);
    if (high != count) {
      const Variant args[] = {title, count, high};
      ShowMessageCode("W", "000002", args, 2, 0);
      return false;
    }
    for (int i = automation::VarArrayLowBound(part, 1); i <= high; ++i) {
      if (IsMissing(part[i])) {
        const Variant args[] = {title, count, i};
        ShowMessageCode("W", "000003", args, 2, 0);
        return false;
      }
    }
    return true;
  };

  // Titles, values and environment are filled and checked in this order, and the first failure
  // stops the build.
  if (!FillOptionTitles(titles, OptionCount - BaseOptionCount)) return false;
  if (!checkPart(titles, OptionCount, "sOption", "选择条件文字")) return false;
  if (!FillOptionValues(values, OptionCount - BaseOptionCount)) return false;
  if (!checkPart(values, OptionCount, "sOptionInf", "选择条件信息")) return false;
  if (!FillEnvironment(env, EnvironmentCount)) return false;
  if (!checkPart(env, EnvironmentCount, "sEnvSetting", "环境设置")) return false;

  // The request is [environment, titles, values]; only titles and values are converted to the
  // database code page.
  JobRequest = automation::VarArrayOf({env, ToDBCodeValue(titles), ToDBCodeValue(values)});
  return true;
}

bool TfrmBaseGene::FillOptionTitles(Variant& Titles, int Offset) {
  try {
    // Offset is OptionCount - BaseOptionCount, so the base option lands in the last slot
    // (OptionCount 4 gives slot 4); the element is the pair [label caption, component name].
    Titles[Offset + BaseOptionCount] = automation::VarArrayOf(
        {Variant(lblToday != nullptr ? lblToday->Caption() : std::string()), "edPrintDate"});
    TitlesBuilt = true;
    return true;
  } catch (const std::exception&) {
    ShowCode(std::string(MessageCode::BuildFailed) + ";" + GetMessageText("I", "000011"));
    return false;
  }
}

bool TfrmBaseGene::FillOptionValues(Variant& Values, int Offset) {
  try {
    const std::string text = detail::TrimText(edPrintDate != nullptr ? edPrintDate->Text() : "");
    const std::string separator = DateSeparatorText();
    std::string ymd;
    // A date with the separator at its start or end counts as incomplete; with "/" as separator,
    // "12/" gives an empty value instead of a converted one.
    const bool cut =
        !text.empty() &&
        (text.compare(0, separator.size(), separator) == 0 ||
         (text.size() >= separator.size() &&
          text.compare(text.size() - separator.size(), separator.size(), separator) == 0));
    if (!text.empty() && !cut) ymd = DateTextToYmd(text);
    // The value is YYYYMMDD text from DateTextToYmd, or empty for no or incomplete date.
    Values[Offset + BaseOptionCount] = ymd;
    return true;
  } catch (const std::exception&) {
    ShowCode(MessageCode::BuildFailed);
    return false;
  }
}

bool TfrmBaseGene::FillEnvironment(Variant& Env, int /*Count*/) {
  // Slots 1 to 9 are fixed: program code, slot count, option count, company, user, database,
  // current date and time, server class, program type.
  Env[1] = detail::UpperText(ProgramCode);
  Env[2] = EnvironmentCount;
  Env[3] = OptionCount;
  Env[4] = CompanyCode;
  Env[5] = UserCode;
  Env[6] = SystemDbName;
  Env[7] = Variant::FromDate(automation::Now());
  Env[8] = ServerClassName;
  Env[9] = detail::UpperText(ProgramType);
  return true;
}

// ---- Host value push ----------------------------------------------------------------------------

void TfrmBaseGene::HostPush(const Variant& Values) {
  // Expects Values[1] = [mode, [byName, values]]; anything else is ignored.
  const Variant v = Values.IsArray() ? Values[1] : Variant();
  if (VarIsNullOrEmpty(v) || !v.IsArray()) return;
  const int mode = v[0].AsInteger();
  // Modes 0 and 1 show messages; auto-confirm needs applied values and a mode other than 0.
  ShowMessages = mode == 0 || mode == 1;
  AutoConfirm = false;
  bool applied = false;
  const Variant& pushed = v[1];
  if (!VarIsNullOrEmpty(pushed) && pushed.IsArray()) {
    const bool byName = pushed[0].AsBoolean();
    const Variant& w = pushed[1];
    if (!VarIsNullOrEmpty(w) && w.IsArray()) {
      applied = byName ? CheckPushedNames(w) : ApplyHostValues(w);
    }
    // For example, mode 1 with values applied clicks OK below, mode 0 never does, and mode 3 with
    // values applied calls RunHostMode instead.
    AutoConfirm = applied && mode != 0;
  }
  // Text conversion happens once; on a 950 system the caption is also converted to BIG5 and,
  // outside a library module, marked with the sExeVer note.
  if (!TextsConverted) {
    ConvertTexts();
    if (SystemCodePage() == "950") {
      if (auto* converter = QrConverter()) {
        CaptionText = converter->GbToBig5Text(CaptionText);
      }
      std::string caption = CaptionText;
      if (!IsLibraryModule())
        caption += LocalText("TfrmBaseGene", "sExeVer", true, Gbk("[您现在运行的是Exe版本!]"));
      SetCaption(WithCompanyTitle(caption));
    }
  }
  // A pushed value its own check refused (a return document that does not exist) is not run:
  // the user has been told why, and the job could only fail on the server while the host heard
  // of a submitted job.
  if (CheckFailed) AutoConfirm = false;
  if (mode > 2 && applied) {
    RunHostMode(mode);
  } else if (AutoConfirm && btnOk != nullptr) {
    btnOk->Click();
  }
}

bool TfrmBaseGene::CheckPushedNames(const Variant& Names) {
  bool ok = true;
  // Names[0] is the entry array, and element 1 of each entry is a component name; every named
  // component must exist and be of a kind that can take a value.
  const Variant& entries = Names[0];
  if (!entries.IsArray()) ok = false;
  // The loop stops at the first name that fails; the names are only checked here, nothing is
  // applied.
  for (int i = ok ? entries.Array().LowBound() : 0; ok && i <= entries.Array().HighBound(); ++i) {
    Component* c = FindComponent(automation::VarToStr(entries[i][1]));
    ok = c != nullptr &&
         (c->InheritsFrom("TSelectPanel") || c->InheritsFrom("TComboBox") ||
          toolkit::HasProperty(c, "ItemIndex") || toolkit::HasProperty(c, "Checked") ||
          toolkit::HasProperty(c, "Text") || toolkit::HasProperty(c, "Lines"));
  }
  if (!ok) ShowCode(MessageCode::UnusableNames);
  return ok;
}

// ---- Hooks of the services ----------------------------------------------------------------------

bool TfrmBaseGene::CancelHasFocus() const {
  return btnCancel != nullptr && btnCancel->Focused();
}

Variant TfrmBaseGene::ToDBCodeValue(const Variant& Value) {
  auto* converter = QrConverter();
  // Outgoing values are converted whenever a converter exists, whether or not the texts were
  // converted yet.
  return converter != nullptr ? converter->ToDBCode(Value) : Value;
}

Variant TfrmBaseGene::FromDBCodeValue(const Variant& Value) {
  // Values received before the window's texts were converted are used as received.
  auto* converter = QrConverter();
  return converter != nullptr && TextsConverted ? converter->FromDBCode(Value) : Value;
}

std::string TfrmBaseGene::ToUICodeText(const std::string& Text) {
  auto* converter = QrConverter();
  return converter != nullptr ? automation::VarToStr(converter->ToUICode(Variant(Text))) : Text;
}

std::string TfrmBaseGene::FromUICodeText(const std::string& Text) {
  // Texts shown before the window's texts were converted are still the program's.
  auto* converter = QrConverter();
  return converter != nullptr && TextsConverted
             ? automation::VarToStr(converter->FromUICode(Variant(Text)))
             : Text;
}

std::string TfrmBaseGene::UiCodePageText() const {
  return UiCodePage();
}

int TfrmBaseGene::ServiceWindowHandle() const {
  return Handle();
}

std::string TfrmBaseGene::DialogCaption() const {
  return Caption();
}

void TfrmBaseGene::PrepareDialogFont(toolkit::MessageDialog& Dialog) {
  // The dialog's font is run through the converter's charset choice for its UI mode and copied
  // back; without a converter the dialog is left as it is.
  auto* converter = QrConverter();
  if (converter == nullptr) return;
  toolkit::Font font;
  font.SetName(Dialog.Font.Name);
  font.SetCharset(Dialog.Font.Charset);
  font.SetHeight(Dialog.Font.Height);
  TCodeConverter::SetCharsetFont(converter->UIConvertMode(), &font);
  Dialog.Font.Name = font.Name();
  Dialog.Font.Charset = font.Charset();
  Dialog.Font.Height = font.Height();
  // The caption is the window's, in the code page of the window's own font; the dialog shows its
  // texts in the code page of its font (BIG5 on a Traditional Chinese screen). A caption still in
  // the program's text is converted for the screen like the dialog's other texts, instead of
  // being read in the other code page.
  if (CodePage() != toolkit::CharsetCodePage(Dialog.Font.Charset) && !Dialog.Caption.empty())
    Dialog.Caption = ToUICodeText(Dialog.Caption);
}

void TfrmBaseGene::AfterDialog(toolkit::TMsgDlgType Kind) {
  // The active control is released from the mouse after every kind of dialog.
  if (WinControl* focused = ActiveControl()) {
    // No mouse capture stays pending after the modal dialog.
    focused->Widget()->releaseMouse();
  }
  // Only error dialogs send the focus back, to the control recorded by WndProc.
  if (Kind != toolkit::mtError || LastFocused == nullptr) return;
  // A control that had the focus may have gone since (an in-place editor): only a live one
  // gets it back.
  if (LastFocused == focused_tracked_ && toolkit::FindControl(focused_handle_) == nullptr) return;
  if (LastFocused->CanFocus()) LastFocused->SetFocus();
}

// ---- Enter --------------------------------------------------------------------------------------

namespace {

bool Listed(const std::vector<Control*>& list, const Control* control) {
  return std::find(list.begin(), list.end(), control) != list.end();
}

}  // namespace

void TfrmBaseGene::FormKeyPress(Component* /*Sender*/, char& Key) {
  // Only Enter is handled here; other keys pass unchanged.
  if (Key != '\r') return;
  WinControl* focused = ActiveControl();
  if (focused == nullptr) return;

  // A control counts as listed through its selection panel (end edit or value list) or its
  // radio group.
  bool listed = Listed(PageAdvanceControls, focused);
  if (!listed && focused->Parent() != nullptr) {
    TSelectPanel* panel = nullptr;
    for (WinControl* p = focused->Parent(); p != nullptr && panel == nullptr; p = p->Parent()) {
      panel = dynamic_cast<TSelectPanel*>(p);
    }
    if (panel != nullptr) {
      listed = Listed(PageAdvanceControls, panel) &&
               (focused == static_cast<WinControl*>(panel->edFinal()) ||
                focused == static_cast<WinControl*>(panel->ListBox()));
    } else if (focused->InheritsFrom("TRadioButton") &&
               Listed(PageAdvanceControls, focused->Parent())) {
      listed = true;
    }
  }

  auto* grid = dynamic_cast<toolkit::DrawGrid*>(focused);
  if (grid != nullptr && !listed) {
    Key = 0;
    // In a grid Enter moves one column right, and from the last column to the first non-fixed
    // column of the next row, adding a row when on the last one. For example, with 6 rows, Enter
    // in the last column of row 5 makes 7 rows and moves to row 6.
    if (grid->Col() < grid->ColCount() - 1) {
      grid->SetCol(grid->Col() + 1);
    } else {
      if (grid->Row() >= grid->RowCount() - 1) grid->SetRowCount(grid->RowCount() + 1);
      grid->SetRow(grid->Row() + 1);
      grid->SetCol(grid->FixedCols());
    }
    return;
  }
  // In a memo Enter breaks lines on its first two lines; from the third line on it moves on.
  if (auto* memo = dynamic_cast<toolkit::Memo*>(focused);
      memo != nullptr && memo->CaretPos().Y < 2) {
    return;
  }
  Key = 0;
  // A listed control (not a grid) moves to the next page, or stays put on the last page; any other
  // control, including a listed grid, moves the focus to the next control.
  if (listed && grid == nullptr) {
    if (pgOption != nullptr && pgOption->ActivePageIndex() < pgOption->PageCount() - 1) {
      pgOption->SelectNextPage(true);
    }
    return;
  }
  SelectNext(focused, true, true);
}

// ---- File properties (Ctrl+Alt+V) ---------------------------------------------------------------

void TfrmBaseGene::ShowModuleProperties() {
  namespace fs = std::filesystem;
  // Each line is a localized label, its value and "\r"; the modification time is local time as
  // "YYYY/MM/DD HH:MM:SS" and stays empty when the file's time cannot be read.
  std::error_code error;
  const fs::path file(ModulePath);
  const auto size = fs::file_size(file, error);
  std::string modified;
  if (const auto time = fs::last_write_time(file, error); !error) {
    const auto system = std::chrono::file_clock::to_sys(time);
    const std::time_t t = std::chrono::system_clock::to_time_t(system);
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
    modified = buffer;
  }
  auto line = [this](const char* key, const char* fallback, const std::string& value) {
    return LocalText("TfrmBaseGene", key, true, Gbk(fallback)) + value + "\r";
  };
  std::string text = line("sFileName", "文件名: ", file.filename().string());
  text += line("sFileFolder", "位置: ", file.parent_path().string());
  const std::string bytes =
      error ? std::string()
            : std::to_string(size) + LocalText("TfrmBaseGene", "sFileBytes", true, Gbk(" 字节"));
  text += line("sFileSize", "大小: ", bytes);
  text += line("sFileTime", "修改时间: ", modified);
  text += line("sFileVersion", "版本: ", VersionStamp);
  ShowDialog(text, toolkit::mtInformation, toolkit::ButtonSet({toolkit::mbOK}));
}

// ---- Schemes ------------------------------------------------------------------------------------

namespace {

std::string Today() {
  int y = 0, m = 0, d = 0;
  automation::DecodeDate(automation::Today(), y, m, d);
  char buffer[16];
  // Eight-digit year, month and day (YYYYMMDD), the form that SaveScheme stores as CREATE_DATE and
  // that LoadSchemeList reads back.
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", y, m, d);
  return buffer;
}

}  // namespace

// Two columns, the scheme name (right-aligned) and its creation date (left-aligned), with
// localized captions.
void TfrmBaseGene::SetupSchemeColumns() {
  if (lstCondition == nullptr) return;
  toolkit::ListColumns* columns = lstCondition->Columns();
  columns->Clear();
  toolkit::ListColumn* name = columns->Add();
  name->SetCaption(LocalText("TfrmBaseGene", "sProjectName", true, Gbk("方案名称")));
  name->SetWidth(-2);
  name->SetAlignment(toolkit::Control::taRightJustify);
  toolkit::ListColumn* created = columns->Add();
  created->SetCaption(LocalText("TfrmBaseGene", "sCreateTime", true, Gbk("创建时间")));
  created->SetWidth(-2);
  created->SetAlignment(toolkit::Control::taLeftJustify);
}

bool TfrmBaseGene::LoadSchemeList() {
  // Without a dispatch job server or the list view nothing is loaded and the answer is false.
  if (!JobServer.IsDispatch() || lstCondition == nullptr) return false;
  const auto style = lstCondition->ViewStyle();
  lstCondition->Items()->BeginUpdate();
  toolkit::TCursor previous = toolkit::Application::Instance().Cursor();
  toolkit::Application::Instance().SetCursor(toolkit::crHourGlass);
  bool ok = false;
  try {
    // The view is filled in list style and set back to the caller's style afterwards.
    lstCondition->SetViewStyle(toolkit::ListView::vsList);
    lstCondition->Items()->Clear();
    Variant keys = automation::VarArrayOf({Variant(UserCode), Variant(ProgramCode)});
    Variant args[] = {keys};
    const bool byRef[] = {true};
    // LoadTable chooses the records of this user and program; reopening the data set then fetches
    // them through the data request set in Loaded.
    JobServer.Call("LoadTable", args, byRef);
    if (ClientDataSet1 == nullptr) throw automation::Error("ClientDataSet1 not found");
    ClientDataSet1->Close();
    ClientDataSet1->Open();
    ClientDataSet1->First();
    const int count = ClientDataSet1->RecordCount();
    for (int i = 0; i < count; ++i) {
      toolkit::ListItem* item = lstCondition->Items()->Add();
      item->SetImageIndex(0);
      item->SetCaption(automation::VarToStr(
          FromDBCodeValue(Variant(ClientDataSet1->FieldByName("NCONDITION")->AsString()))));
      const std::string created = ClientDataSet1->FieldByName("CREATE_DATE")->AsString();
      // The subitem is the stored YYYYMMDD creation date shown in the toolkit's date format.
      item->SubItems()->Add(toolkit::DateToStr(DateFromYmdText(created)));
      ClientDataSet1->Next();
    }
    lstCondition->SetViewStyle(style);
    ok = true;
  } catch (const std::exception& e) {
    lstCondition->Items()->EndUpdate();
    toolkit::Application::Instance().SetCursor(previous);
    throw automation::Error(e.what());
  }
  lstCondition->Items()->EndUpdate();
  toolkit::Application::Instance().SetCursor(previous);
  return ok;
}

bool TfrmBaseGene::SaveScheme(const std::string& Paths, const std::string& Name, bool Replace) {
  try {
    const std::string values = CaptureValues(Paths);
    // The record order is name, user, date, program, paths, values, replace flag; the name and
    // values are converted to the database code page.
    Variant record = automation::VarArrayOf({ToDBCodeValue(Variant(Name)), Variant(UserCode),
                                             Variant(Today()), Variant(ProgramCode), Variant(Paths),
                                             ToDBCodeValue(Variant(values)), Variant(Replace)});
    Variant args[] = {record};
    const bool byRef[] = {true};
    const std::string answer = automation::VarToStr(JobServer.Call("InsertConTable", args, byRef));
    // A non-empty answer is the server's refusal; it and any exception make the answer false.
    if (!answer.empty()) throw automation::Error(answer);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TfrmBaseGene::btnInsertClick(Component* /*Sender*/) {
  // Leaving the field runs its checks; a failed check keeps the user where they are.
  if (pnlCondition != nullptr && lstCondition != nullptr && lstCondition->CanFocus()) {
    lstCondition->SetFocus();
  }
  if (CheckFailed) return;
}

void TfrmBaseGene::btnOpenClick(Component* /*Sender*/) {
  // Needs a selected scheme and an active data set holding it under name, user and program.
  if (lstCondition == nullptr || lstCondition->Selected() == nullptr) return;
  const std::string name =
      automation::VarToStr(ToDBCodeValue(Variant(lstCondition->Selected()->Caption())));
  if (ClientDataSet1 == nullptr || !ClientDataSet1->Active() ||
      !ClientDataSet1->FindKey({Variant(name), Variant(UserCode), Variant(ProgramCode)})) {
    return;
  }
  const std::string paths = ClientDataSet1->FieldByName("SCONDITION")->AsString();
  const std::string values = automation::VarToStr(
      FromDBCodeValue(Variant(ClientDataSet1->FieldByName("VCONDITION")->AsString())));
  toolkit::TCursor previous = toolkit::Application::Instance().Cursor();
  toolkit::Application::Instance().SetCursor(toolkit::crHourGlass);
  // R200235 is shown when the values could not be applied; the AfterSchemeOpened hook runs either
  // way.
  if (!ApplySchemeValues(paths, values)) ShowMessageCode("R", "200235", {}, -1, 0);
  AfterSchemeOpened();
  toolkit::Application::Instance().SetCursor(previous);
}

void TfrmBaseGene::btnDeleteClick(Component* /*Sender*/) {
  if (lstCondition == nullptr || lstCondition->Selected() == nullptr) return;
  // The name is confirmed with the user before the server deletes the scheme; a refusal text is
  // thrown and the list is not reloaded.
  const std::string name = lstCondition->Selected()->Caption();
  const int answer =
      ShowDialog(LocalText("TfrmBaseGene", "sDeleteProj", true, Gbk("确实要删除此方案吗？")) + name,
                 toolkit::mtConfirmation, toolkit::mbYesNo);
  if (answer != toolkit::mrYes) return;
  Variant keys = automation::VarArrayOf(
      {ToDBCodeValue(Variant(name)), Variant(UserCode), Variant(ProgramCode)});
  Variant args[] = {keys};
  const bool byRef[] = {true};
  const std::string refused = automation::VarToStr(JobServer.Call("DeleteConTable", args, byRef));
  if (!refused.empty()) throw automation::Error(refused);
  LoadSchemeList();
}

void TfrmBaseGene::lstConditionEdited(Component* /*Sender*/, toolkit::ListItem* Item,
                                      std::string& S) {
  // S holds the edited name; refusing sets it back to the old caption, so the item keeps its name.
  const std::string old = Item->Caption();
  std::vector<std::string> others;
  for (int i = 0; i < lstCondition->Items()->Count(); ++i) {
    toolkit::ListItem* other = lstCondition->Items()->ItemAs<toolkit::ListItem>(i);
    if (other != Item) others.push_back(other->Caption());
  }
  auto refuse = [this, &S, &old](const char* key, const char* fallback) {
    ShowDialog(LocalText("TfrmBaseGene", key, true, Gbk(fallback)), toolkit::mtError,
               toolkit::ButtonSet({toolkit::mbOK}));
    S = old;
  };
  // The new name is checked against the captions of all other items, so keeping its own name is
  // not a duplicate.
  const std::string problem = SchemeRenameProblem(S, others);
  if (problem == "sProjNameEmpty") return refuse("sProjNameEmpty", "方案名不可空白!");
  if (problem == "sProjNameError") return refuse("sProjNameError", "方案名长度不可大于20!");
  if (problem == "sProjNameExist") return refuse("sProjNameExist", "此方案名称已经存在！");
  // An unchanged name makes no server call.
  if (S == old) return;
  Variant from = automation::VarArrayOf(
      {ToDBCodeValue(Variant(old)), Variant(UserCode), Variant(ProgramCode)});
  Variant to =
      automation::VarArrayOf({ToDBCodeValue(Variant(S)), Variant(UserCode), Variant(ProgramCode)});
  Variant args[] = {from, to};
  const bool byRef[] = {true, true};
  const std::string refused = automation::VarToStr(JobServer.Call("ChangeConName", args, byRef));
  if (!refused.empty()) {
    refuse("sFailedRename", "更改方案名失败!");
    throw automation::Error(refused);
  }
  // The data set follows locally, so that the scheme opens under its new name.
  const Variant oldKey = ToDBCodeValue(Variant(old));
  if (ClientDataSet1 != nullptr && ClientDataSet1->Active() &&
      ClientDataSet1->FindKey({oldKey, Variant(UserCode), Variant(ProgramCode)})) {
    ClientDataSet1->Edit();
    ClientDataSet1->FieldByName("NCONDITION")->SetValue(ToDBCodeValue(Variant(S)));
    ClientDataSet1->Post();
  }
}

void TfrmBaseGene::lstConditionKeyDown(Component*, toolkit::Word&, toolkit::ShiftState) {}

void TfrmBaseGene::SetViewStyle(int Style) {
  // Style 0..3 is both the view style and the index into mnListItems; for example, the report view
  // is 3 and checks menu item N10.
  if (lstCondition == nullptr) return;
  lstCondition->Items()->BeginUpdate();
  lstCondition->SetViewStyle(static_cast<toolkit::ListView::TViewStyle>(Style));
  lstCondition->Items()->EndUpdate();
  if (mnListItems[Style] != nullptr) mnListItems[Style]->SetChecked(true);
}

void TfrmBaseGene::ViewIconExecute(Component*) {
  SetViewStyle(0);
}
void TfrmBaseGene::ViewSmallIconExecute(Component*) {
  SetViewStyle(1);
}
void TfrmBaseGene::ViewListExecute(Component*) {
  SetViewStyle(2);
}
void TfrmBaseGene::ViewReportExecute(Component*) {
  SetViewStyle(3);
}

void TfrmBaseGene::ToolButton1Click(Component* Sender) {
  if (ToolButton1 == nullptr) return;
  // The tag cycles 0, 1, 2, 3, 0, so the first click picks handler 1, and the handler for the new
  // tag is called.
  ToolButton1->SetTag((ToolButton1->Tag() + 1) % 4);
  toolkit::CallMethod(this, SchemeViewHandlers[ToolButton1->Tag()], Sender);
}
