// What a published property is beyond its kind (toolkit/Properties.h): the name of its type, for
// readers that treat the same property name differently by the type a class gives it (the code
// converter converts the Style of a combo box but not that of a button).
#pragma once

#include <string>
#include <string_view>

#include "toolkit/Component.h"

namespace toolkit {

// The name of the enumeration type of a published enumeration property, without its namespace
// or class ("TComboBoxStyle"; "bool" for a boolean); "" when the object or property is missing
// or the property is not an enumeration.
std::string EnumTypeName(Persistent* object, std::string_view name);

}  // namespace toolkit
