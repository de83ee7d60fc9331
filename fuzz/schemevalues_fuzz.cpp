// Scheme value texts, as the job server hands back a saved condition scheme: "paths\0values\0
// answer", where paths are the scheme's "component.property;" entries, values its captured
// lines, and answer the provider's records as a wire-encoded value. The texts are read by the
// format functions and restored into an option window holding a masked edit, a combo box, a
// check box, a memo and a selection panel of each style; a value captured from the window
// restores to itself.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzDialogs.h"
#include "FuzzSupport.h"
#include "framework/BaseGene.h"
#include "framework/OptionValues.h"
#include "framework/Schemes.h"
#include "net/Wire.h"
#include "os/AsciiCase.h"
#include "toolkit/Form.h"
#include "toolkit/FormDescription.h"

namespace {

// The option controls of the window, added to the generic option window's first page as a
// derived window's description adds them.
constexpr const char* kOptionControls = R"(inherited frmBaseGene: TfrmBaseGene
  inherited pgOption: TExtPageControl
    inherited tsOption1: TTabSheet
      object me01: TMaskEdit
        EditMask = "9999/99/99;1; "
      end
      object me02: TMaskEdit
        EditMask = "!aaaa-aaaaaaaaaaa;0; "
      end
      object cbo1: TComboBox
        Items = ("A" "B" "C")
      end
      object chk1: TCheckBox
      end
      object mm1: TMemo
      end
      object spRange: TSelectPanel
        Style = sp_Range
      end
      object spList: TSelectPanel
        Style = sp_Discrete
      end
      object spChoice: TSelectPanel
        Style = sp_UserChoice
      end
      object spDate: TSelectPanel
        Style = sp_Range
      end
    end
  end
end
)";

TfrmBaseGene* Window() {
  static TfrmBaseGene* window = [] {
    fuzz::EnsureApplication();
    TfrmBaseGene* w = toolkit::CreateForm<TfrmBaseGene>(nullptr);
    toolkit::LoadFormDescription(w, kOptionControls, "TFuzzOptions.form", false);
    toolkit::EndFormLoading(w);
    w->SetDateFields("me01,spDate");
    return w;
  }();
  return window;
}

void CheckFormats(std::string_view paths, std::string_view values) {
  std::string rest(paths);
  for (int i = 0; i < 64 && !rest.empty(); ++i) {
    const size_t cut = rest.find(';');
    const std::string entry = rest.substr(0, cut);
    rest = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
    std::string component, property;
    if (SplitPath(entry, component, property))
      fuzz::Expect(!component.empty() && !property.empty(), "a split path has both sides");
  }
  for (int field = 1; field <= 4; ++field) {
    (void)SchemeField(values, field);
    const std::vector<TSchemeRow> rows = ListRowsOf(values, field);
    // Rows read from a value are written back to a list text that reads as the same rows.
    fuzz::Expect(ListRowsOf(DiscreteValueText(rows), 2) == rows, "scheme rows read back");
    fuzz::Expect(ListRowsOf(UserChoiceValueText(false, "", "", rows), 3) == rows,
                 "scheme rows of a choice read back");
  }
  const std::string range = RangeValueText(SchemeField(values, 2), SchemeField(values, 3));
  (void)SchemeField(range, 3);
  (void)SchemeRenameProblem(SchemeField(values, 1), {std::string(paths.substr(0, 20)), "A"});
}

void CheckRecords(std::string_view answer) {
  automation::Variant value;
  try {
    value = net::DecodeVariant(answer, net::WireLimits{});
  } catch (const net::WireError&) {
    return;
  }
  try {
    for (const TSchemeRecord& record : SchemeRecordsOf(value)) {
      (void)SchemeRenameProblem(record.Name, {record.Creator});
      (void)SchemeRuleDate(record.CreateDate, "Y", record.Programme, "1", "0", "0");
    }
  } catch (const automation::Error&) {
    // An answer of another shape.
  }
}

// Whether the paths name each component once: two paths of one component (its text and its
// item index) set each other's value, and a restore then keeps the later one only.
bool EachComponentOnce(const std::string& paths) {
  std::set<std::string> seen;
  std::string rest = paths;
  while (!rest.empty()) {
    const size_t cut = rest.find(';');
    std::string component, property;
    if (SplitPath(rest.substr(0, cut), component, property) &&
        !seen.insert(os::AsciiLowerCase(component)).second)
      return false;
    rest = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
  }
  return true;
}

void CheckWindow(std::string_view paths, std::string_view values) {
  TfrmBaseGene* window = Window();
  const std::string pathText(paths);
  (void)window->ApplySchemeValues(pathText, std::string(values));
  const std::string captured = window->CaptureValues(pathText);
  if (!EachComponentOnce(pathText)) return;
  (void)window->ApplySchemeValues(pathText, captured);
  const std::string again = window->CaptureValues(pathText);
  if (again != captured) {
    std::fprintf(stderr, "captured:\n%s\nafter restoring it:\n%s\n", captured.c_str(),
                 again.c_str());
  }
  fuzz::Expect(again == captured, "a captured value restores to itself");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("QRN_REGISTRY", "/nonexistent/qzlb27-fuzz-registry.ini", 1);
  // Dialogs a restore may raise are answered at once.
  fuzz::SilenceDialogs();
  (void)Window();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = fuzz::Parts(fuzz::Text(data, size), 3);
  CheckFormats(parts[0], parts[1]);
  CheckRecords(parts[2]);
  CheckWindow(parts[0], parts[1]);
  return 0;
}
