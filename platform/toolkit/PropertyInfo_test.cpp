#include "toolkit/PropertyInfo.h"

#include <gtest/gtest.h>

#include "toolkit/ComboBox.h"
#include "toolkit/Form.h"
#include "toolkit/Label.h"

namespace toolkit {
namespace {

TEST(PropertyInfoTest, EnumTypeNameNamesTheTypeOfEnumerationsOnly) {
  Form* form = new Form(nullptr);
  auto* combo = new ComboBox(form);
  auto* label = new Label(form);
  const struct {
    Persistent* object;
    const char* property;
    const char* type;
  } cases[] = {
      {combo, "Style", "TComboBoxStyle"},  // declared by the class itself
      {combo, "sTYLE", "TComboBoxStyle"},  // names ignore case
      {label, "Alignment", "TAlignment"},  // declared by another class
      {label, "Align", "TAlign"},          // declared by the control mixin
      {combo, "Sorted", "bool"},           // booleans are enumerations
      {combo, "ItemIndex", ""},            // an integer
      {combo, "Text", ""},                 // text
      {combo, "Font", ""},                 // an object
      {combo, "NoSuchProperty", ""},       // missing
      {nullptr, "Style", ""},              // no object
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EnumTypeName(c.object, c.property), c.type) << c.property;
  }
  Free(form);
}

}  // namespace
}  // namespace toolkit
