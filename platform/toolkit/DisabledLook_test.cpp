// A disabled control looks disabled: the font's colour is that of the enabled control only.
#include <gtest/gtest.h>

#include <QPalette>

#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/Graphics.h"
#include "toolkit/Label.h"
#include "toolkit/SpinEdit.h"

namespace toolkit {
namespace {

// A navy font colour reaches the active and inactive text roles of each control's palette, while
// the disabled roles keep the palette's own colour.
TEST(DisabledLook, TheFontColourLeavesTheDisabledTextGrey) {
  Form form(nullptr);
  auto* edit = new Edit(&form);
  edit->SetParent(&form);
  auto* spin = new SpinEdit(&form);
  spin->SetParent(&form);
  auto* label = new Label(&form);
  label->SetParent(&form);
  // Edit, SpinEdit and Label are checked alike through Control; Widget() gives the Qt widget whose
  // palette is read.
  for (Control* c : std::vector<Control*>{edit, spin, label}) {
    c->Font()->SetColor(clNavy);
    const QPalette palette = c->Widget()->palette();
    const QColor navy = ToQColor(clNavy);
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), navy);
    EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::WindowText), navy);
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::Text), navy);
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::WindowText), navy);
  }
}

}  // namespace
}  // namespace toolkit
