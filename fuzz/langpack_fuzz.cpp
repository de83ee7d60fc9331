// Language packs: an XML pack applied to a window the way a window reads the pack of its class,
// and read for message texts the way GetLangMessage reads a pack file. The window is made (afresh
// every few packs) from a description holding the kinds of components packs name: buttons, labels,
// edits, a combo box, a list view with columns, a memo, a string grid, pages, a radio group, a
// selection panel and menus. Attributes are property paths ("Items_5", "Columns_1.Caption",
// "Font.Name"); nothing a pack says may escape as an error, and no list grows past the highest
// line a pack may set.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzDialogs.h"
#include "FuzzSupport.h"
#include "localisation/LanguageController.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Form.h"
#include "toolkit/FormDescription.h"
#include "toolkit/Memo.h"
#include "xml/Document.h"

namespace {

constexpr const char* kWindow = R"(object frmFuzz: TForm
  Caption = "Window"
  object Panel1: TPanel
    Align = alBottom
    object btnOk: TBitBtn
      Caption = "OK"
    end
    object btnCancel: TButton
      Caption = "Cancel"
    end
  end
  object lblCondition: TLabel
    Caption = "Schemes"
  end
  object pgOption: TPageControl
    object tsOption1: TTabSheet
      Caption = "Options"
      object lbl01: TLabel
      end
      object me01: TMaskEdit
        EditMask = "!aaaa-aaaaaaaaaaa;0; "
      end
      object cboKind: TComboBox
        Items = ("A" "B" "C")
      end
      object lstView: TListView
        Columns = <
          item
            Caption = "Name"
          end
          item
            Caption = "Created"
          end>
      end
      object mm1: TMemo
      end
      object sg1: TStringGrid
      end
      object chk1: TCheckBox
      end
      object rgKind: TQrRadioGroup
        Items = ("X" "Y")
      end
      object spRange: TSelectPanel
      end
      object seDay: TQrSpinEdit
      end
      object F2Button2: TF2Button
      end
    end
    object tsOption2: TTabSheet
      Caption = "System"
    end
  end
  object pmOperation: TPopupMenu
    object N2: TMenuItem
      Caption = "Open"
    end
    object N3: TMenuItem
      Caption = "Delete"
    end
  end
end
)";

std::unique_ptr<toolkit::Form, toolkit::FreeDeleter> NewWindow() {
  std::unique_ptr<toolkit::Form, toolkit::FreeDeleter> form(new toolkit::Form(nullptr));
  toolkit::LoadFormDescription(form.get(), kWindow, "TFuzzPack.form", true);
  toolkit::EndFormLoading(form.get());
  return form;
}

const fuzz::ScratchFile& PackFile() {
  static const fuzz::ScratchFile file("pack.Lng");
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("QRN_REGISTRY", "/nonexistent/qzlb27-fuzz-registry.ini", 1);
  fuzz::EnsureApplication();
  fuzz::SilenceDialogs();
  (void)NewWindow();  // the description is sound before any pack is read
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  const xml::Document document = xml::Document::TryParse(text);
  if (!document.DocumentElement().IsNull()) {
    // The window is made afresh every few packs: making one for each would spend the run on
    // making windows, keeping one for ever would let the packs' changes pile up.
    static std::unique_ptr<toolkit::Form, toolkit::FreeDeleter> form;
    static int packs = 0;
    if (!form || ++packs % 32 == 0) form = NewWindow();
    TLangReader reader(document, {"btnCancel"}, form.get(), {}, {});
    reader.ReadComponent(form.get());
    for (const char* name : {"cboKind", "mm1"}) {
      auto* component = form->FindComponent(name);
      int lines = 0;
      if (auto* combo = dynamic_cast<toolkit::ComboBox*>(component))
        lines = combo->Items()->Count();
      if (auto* memo = dynamic_cast<toolkit::Memo*>(component)) lines = memo->Lines()->Count();
      fuzz::Expect(lines <= kMaxPackLineIndex + 1, "a pack sets lines up to the highest index");
    }
  }
  // The pack as a file, for its message texts.
  PackFile().Write(text);
  (void)GetLangMessageFromFile(PackFile().Path(), "sNoData", "default");
  (void)FindLangMessageInFile(PackFile().Path(), "sProjNameEmpty");
  return 0;
}
