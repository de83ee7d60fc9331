// Dialogs and modal windows of the fuzz targets that drive windows: every dialog answers its
// default button's result at once and nothing is kept, however many runs there are.
#pragma once

#include "toolkit/Dialogs.h"
#include "toolkit/Form.h"

namespace fuzz {

class SilentDialogs : public toolkit::DialogRunner, public toolkit::ModalRunner {
 public:
  int Run(const toolkit::MessageDialog& dialog) override {
    if (dialog.DefaultButton < 0 || dialog.DefaultButton >= static_cast<int>(dialog.Buttons.size()))
      return toolkit::mrCancel;
    return dialog.Buttons[dialog.DefaultButton].ModalResult;
  }
  int Run(toolkit::Form&) override { return toolkit::mrCancel; }
};

// Installs the silent runners for the rest of the process.
inline void SilenceDialogs() {
  static SilentDialogs runner;
  toolkit::SetDialogRunner(&runner);
  toolkit::SetModalRunner(&runner);
}

}  // namespace fuzz
