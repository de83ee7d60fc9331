// Form descriptions: a window's description, and optionally after a NUL byte the description of
// a window derived from it, loaded into a window whose class publishes the handlers the module's
// windows bind most. The component classes of the toolkit, the module's controls and the
// localisation components are all known. A description either loads, and the window's
// components then read back every published property, or fails with FormDescriptionError naming
// a line of the file; nothing else may escape.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "toolkit/Component.h"
#include "toolkit/Events.h"
#include "toolkit/Form.h"
#include "toolkit/FormDescription.h"
#include "toolkit/Properties.h"

namespace {

class TfrmFuzz : public toolkit::Form {
  Q_OBJECT
 public:
  explicit TfrmFuzz(toolkit::Component* owner) : toolkit::Form(owner) {}
  void Notified(toolkit::Component*) { ++calls; }
  void KeyDown(toolkit::Component*, toolkit::Word&, toolkit::ShiftState) { ++calls; }
  void KeyPress(toolkit::Component*, char&) { ++calls; }
  void Closed(toolkit::Component*, toolkit::TCloseAction&) { ++calls; }
  int calls = 0;
};

const bool published = [] {
  toolkit::Publish<TfrmFuzz> publish;
  for (const char* name : {"FormCreate", "FormShow", "FormDestroy", "FormResize", "btnOkClick",
                           "btnCancelClick", "btnHelpClick", "btnOpenClick", "btnDeleteClick",
                           "chkDoneClick", "edNameExit", "me01Exit", "pgOptionChange"})
    publish.Handler(name, &TfrmFuzz::Notified);
  publish.Handler("FormKeyDown", &TfrmFuzz::KeyDown)
      .Handler("FormKeyPress", &TfrmFuzz::KeyPress)
      .Handler("FormClose", &TfrmFuzz::Closed);
  return true;
}();

int Lines(std::string_view text) {
  int lines = 1;
  for (char c : text) lines += c == '\n' || c == '\r' ? 1 : 0;
  return lines;
}

// Every published property of the component, read by name.
void ReadBack(toolkit::Component* component) {
  for (const std::string& name : toolkit::PropertyNames(component)) {
    try {
      (void)toolkit::GetPropValue(component, name);
    } catch (const std::exception&) {
      // Some properties (handlers, objects) do not read as values.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No registry store of the machine's: the components that read the configuration see none.
  ::setenv("QRN_REGISTRY", "/nonexistent/qzlb27-fuzz-registry.ini", 1);
  fuzz::EnsureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = fuzz::Parts(fuzz::Text(data, size), 2);
  std::unique_ptr<TfrmFuzz, toolkit::FreeDeleter> form(new TfrmFuzz(nullptr));
  const char* file = "TFuzz.form";
  int lines = Lines(parts[0]);
  try {
    toolkit::LoadFormDescription(form.get(), parts[0], file, true);
    if (!parts[1].empty()) {
      file = "TFuzzDerived.form";
      lines = Lines(parts[1]);
      toolkit::LoadFormDescription(form.get(), parts[1], file, false);
    }
  } catch (const toolkit::FormDescriptionError& e) {
    fuzz::Expect(e.File() == file, "a description error names its file");
    fuzz::Expect(e.Line() >= 1 && e.Line() <= lines, "a description error names a line of it");
    return 0;
  }
  toolkit::EndFormLoading(form.get());
  ReadBack(form.get());
  for (toolkit::Component* component : form->ComponentList()) ReadBack(component);
  return 0;
}

#include "form_fuzz.moc"
