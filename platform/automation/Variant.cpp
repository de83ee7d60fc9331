/*
 * Converts automation Variants between integer, double, boolean, date, ANSI and wide-string forms,
 * formats them as text and reads them from text, always with "." as the decimal point whatever the
 * process locale. The As* conversions throw automation::Error through CastError, naming both
 * types, when a value cannot be converted. Arrays are held through a unique_ptr and deep-copied,
 * so each Variant owns its elements, and VariantArray maps one or two dimensions with their own
 * bounds onto one flat vector. Call, Get and Set forward to the DispatchObject that the Variant
 * holds.
 */
#include "automation/Variant.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "automation/DateTime.h"
#include "automation/Dispatch.h"
#include "os/AsciiCase.h"
#include "os/Blanks.h"
#include "os/CodePage.h"

namespace automation {
namespace {

// A whole text read as a decimal number ("." as decimal point, sign and exponent allowed),
// whatever the process locale says about decimal points.
bool ParseNumber(std::string_view text, double& value) {
  // Blanks around the number are allowed, so " -7 " reads as -7.
  std::string t(os::TrimBlanks(text));
  if (t.empty()) return false;
  // Only digits, sign, point and exponent letters pass, which rejects "inf", "nan", "0x10" and
  // "1,5" even though from_chars alone would accept some of them.
  for (char c : t)
    if (!(os::IsAsciiDigit(c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return false;
  const char* begin = t.c_str();
  // "+3" is read from "3".
  if (*begin == '+') ++begin;  // from_chars takes no plus sign
  const char* end = t.c_str() + t.size();
  // from_chars never looks at the locale, and requiring ptr == end rejects trailing text such as
  // "1.5x".
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end;
}

// Date texts written by AsAnsi, with "/" or "-": "YYYY/MM/DD[ hh:nn[:ss]]".
bool ParseDateText(std::string_view text, double& value) {
  int y = 0, m = 0, d = 0, hh = 0, nn = 0, ss = 0;
  char s1 = 0, s2 = 0;
  const std::string t(os::TrimBlanks(text));
  int consumed = 0;
  // %n stores how many characters the date used without being counted in the result, so five
  // fields mean a full date. "2004/01/02" gives y=2004, m=1, d=2.
  if (std::sscanf(t.c_str(), "%d%c%d%c%d%n", &y, &s1, &m, &s2, &d, &consumed) < 5) return false;
  // Both separators must be the same, so "2004/01-02" is refused.
  if (s1 != s2 || (s1 != '/' && s1 != '-')) return false;
  if (!TryEncodeDate(y, m, d, value)) return false;
  std::string rest(os::TrimBlanks(t.substr(static_cast<size_t>(consumed))));
  if (rest.empty()) return true;
  // Hours and minutes are required and seconds are optional: "2004/01/02 13:45" adds 13:45:00.
  int n = std::sscanf(rest.c_str(), "%d:%d:%d", &hh, &nn, &ss);
  if (n < 2 || !IsValidTime(hh, nn, ss, 0)) return false;
  value += EncodeTime(hh, nn, ss, 0);
  return true;
}

// Banker's rounding, as automation conversions of floats to integers do.
bool RoundToInt32(double d, int32_t& out) {
  // nearbyint uses the current rounding mode, which by default rounds halves to even: 2.5 gives 2
  // and 3.5 gives 4.
  const double r = std::nearbyint(d);
  // The range check uses the rounded value, so NaN, infinity and 3e10 are refused instead of being
  // cast, which would be undefined.
  if (!std::isfinite(r) || r < std::numeric_limits<int32_t>::min() ||
      r > std::numeric_limits<int32_t>::max())
    return false;
  out = static_cast<int32_t>(r);
  return true;
}

std::string FormatDouble(double d) {
  char buf[64];
  // Fifteen significant digits in general format: 0.1 gives "0.1", and 1e13 gives
  // "10000000000000". to_chars writes no locale decimal comma.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
  // If to_chars fails, the text is empty.
  std::string s(buf, ec == std::errc() ? end : buf);
  // Exponent in the automation form: "1.5E20", "1E-5".
  const size_t e = s.find('e');
  // to_chars writes "1.5e+20" or "1e-05". Dropping the plus sign and the leading zeros gives
  // "1.5E20" and "1E-5".
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    bool neg = !exp.empty() && exp[0] == '-';
    if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) exp.erase(0, 1);
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    s = mant + "E" + (neg ? "-" : "") + exp;
  }
  return s;
}

std::string FormatDate(double day) {
  int y, m, d, hh, nn, ss, ms;
  DecodeDate(day, y, m, d);
  DecodeTime(day, hh, nn, ss, ms);
  char buf[64];
  // The time part is written only when it is not midnight: day + 0.5 gives "2004/01/02 12:00:00".
  if (hh || nn || ss)
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", y, m, d, hh, nn, ss);
  else
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", y, m, d);
  return buf;
}

}  // namespace

// These names appear in the CastError messages. AnsiString prints as "String" and WideString as
// "OleStr".
const char* VarTypeName(VarType type) {
  switch (type) {
    case VarType::Empty:
      return "Empty";
    case VarType::Null:
      return "Null";
    case VarType::Integer:
      return "Integer";
    case VarType::Double:
      return "Double";
    case VarType::Boolean:
      return "Boolean";
    case VarType::Date:
      return "Date";
    case VarType::AnsiString:
      return "String";
    case VarType::WideString:
      return "OleStr";
    case VarType::Array:
      return "Array";
    case VarType::Dispatch:
      return "Dispatch";
  }
  return "Unknown";
}

Variant::Variant(long value) : Variant(static_cast<long long>(value)) {}

// Values that fit int32 become Integer and others become Double: 3000000000 becomes a Double.
Variant::Variant(long long value) {
  if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
    value_ = static_cast<int32_t>(value);
  else
    value_ = static_cast<double>(value);
}

Variant::Variant(VariantArray array) : value_(std::make_unique<VariantArray>(std::move(array))) {}

// A null pointer leaves the Variant Empty, so IsDispatch never holds a null object.
Variant::Variant(DispatchPtr object) {
  if (object) value_ = std::move(object);
}

Variant Variant::Null() {
  Variant v;
  v.value_ = NullValue{};
  return v;
}

Variant Variant::FromDate(double day) {
  Variant v;
  v.value_ = DateValue{day};
  return v;
}

// An array is copied element by element into a new VariantArray. Every other kind is assigned as
// it stands, and the visitor skips the array alternative only so the lambda compiles.
Variant::Variant(const Variant& other) {
  if (auto* a = std::get_if<std::unique_ptr<VariantArray>>(&other.value_))
    value_ = std::make_unique<VariantArray>(**a);
  else
    std::visit(
        [this](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (!std::is_same_v<T, std::unique_ptr<VariantArray>>) value_ = v;
        },
        other.value_);
}

// Copy first, then move in: the old value is replaced only after the copy has succeeded.
Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Variant::~Variant() = default;

VarType Variant::Type() const {
  // Indexed by value_.index(), so this list must follow the order of the alternatives in value_'s
  // variant exactly.
  static constexpr VarType kinds[] = {
      VarType::Empty, VarType::Null,       VarType::Integer,    VarType::Double, VarType::Boolean,
      VarType::Date,  VarType::AnsiString, VarType::WideString, VarType::Array,  VarType::Dispatch};
  return kinds[value_.index()];
}

bool Variant::IsNumeric() const {
  const VarType t = Type();
  return t == VarType::Integer || t == VarType::Double || t == VarType::Boolean;
}

void Variant::CastError(const char* to) const {
  throw Error(std::string("Could not convert variant of type (") + VarTypeName(Type()) +
              ") into type (" + to + ")");
}

// Empty gives 0, true gives -1, doubles and dates are rounded half to even, and text must be a
// whole decimal number that fits int32. Null, arrays and objects throw.
int32_t Variant::AsInteger() const {
  int32_t out = 0;
  switch (Type()) {
    case VarType::Empty:
      return 0;
    case VarType::Integer:
      return std::get<int32_t>(value_);
    case VarType::Boolean:
      return std::get<bool>(value_) ? -1 : 0;
    case VarType::Double:
      if (RoundToInt32(std::get<double>(value_), out)) return out;
      // An out-of-range double has its own overflow message, while bad text falls through to the
      // generic conversion message.
      throw Error("Arithmetic overflow converting variant to Integer");
    case VarType::Date:
      if (RoundToInt32(std::get<DateValue>(value_).day, out)) return out;
      throw Error("Arithmetic overflow converting variant to Integer");
    case VarType::AnsiString:
    case VarType::WideString: {
      double d = 0;
      if (ParseNumber(AsAnsi(), d) && RoundToInt32(d, out)) return out;
      break;
    }
    default:
      break;
  }
  CastError("Integer");
}

// Text must be a whole decimal number. Null, arrays and objects throw.
double Variant::AsDouble() const {
  switch (Type()) {
    case VarType::Empty:
      return 0;
    case VarType::Integer:
      return std::get<int32_t>(value_);
    case VarType::Boolean:
      return std::get<bool>(value_) ? -1 : 0;
    case VarType::Double:
      return std::get<double>(value_);
    case VarType::Date:
      return std::get<DateValue>(value_).day;
    case VarType::AnsiString:
    case VarType::WideString: {
      double d = 0;
      if (ParseNumber(AsAnsi(), d)) return d;
      break;
    }
    default:
      break;
  }
  CastError("Double");
}

// Text is trimmed, and "True" or "False" in any case wins before numbers, so "0" is false and
// "2.5" is true.
bool Variant::AsBoolean() const {
  switch (Type()) {
    case VarType::Empty:
      return false;
    case VarType::Integer:
      return std::get<int32_t>(value_) != 0;
    case VarType::Boolean:
      return std::get<bool>(value_);
    case VarType::Double:
      return std::get<double>(value_) != 0;
    case VarType::Date:
      return std::get<DateValue>(value_).day != 0;
    case VarType::AnsiString:
    case VarType::WideString: {
      const std::string t(os::TrimBlanks(AsAnsi()));
      if (os::SameText(t, "True")) return true;
      if (os::SameText(t, "False")) return false;
      double d = 0;
      if (ParseNumber(t, d)) return d != 0;
      break;
    }
    default:
      break;
  }
  CastError("Boolean");
}

// Boolean is not listed and so throws, unlike in AsDouble. Text is tried as a date first and then
// as a day number, so "38000" reads as day 38000.
double Variant::AsDate() const {
  switch (Type()) {
    case VarType::Empty:
      return 0;
    case VarType::Integer:
    case VarType::Double:
    case VarType::Date:
      return AsDouble();
    case VarType::AnsiString:
    case VarType::WideString: {
      double d = 0;
      const std::string t = AsAnsi();
      if (ParseDateText(t, d) || ParseNumber(t, d)) return d;
      break;
    }
    default:
      break;
  }
  CastError("Date");
}

std::string Variant::AsAnsi() const {
  switch (Type()) {
    case VarType::Empty:
      return {};
    case VarType::Integer:
      return std::to_string(std::get<int32_t>(value_));
    case VarType::Boolean:
      return std::get<bool>(value_) ? "True" : "False";
    case VarType::Double:
      return FormatDouble(std::get<double>(value_));
    // An invalid day falls through to CastError, so AsAnsi and AsWide throw for it while VarToStr
    // shows the number.
    case VarType::Date:
      // A day number outside the years 1..9999 has no date text.
      if (!IsValidDateValue(std::get<DateValue>(value_).day)) break;
      return FormatDate(std::get<DateValue>(value_).day);
    case VarType::AnsiString:
      return std::get<std::string>(value_);
    case VarType::WideString:
      // Wide text is converted through the system code page, so characters it lacks depend on
      // os::WideToAnsi.
      return os::WideToAnsi(std::get<std::u16string>(value_), os::SystemCodePage());
    default:
      break;
  }
  CastError("String");
}

std::u16string Variant::AsWide() const {
  switch (Type()) {
    case VarType::WideString:
      return std::get<std::u16string>(value_);
    case VarType::AnsiString:
      return os::AnsiToWide(std::get<std::string>(value_), os::SystemCodePage());
    // Every other kind goes through AsAnsi, which throws for Null, arrays, objects and invalid
    // dates. Its ASCII output is widened one byte per character.
    default: {
      const std::string text = AsAnsi();  // numbers and dates are plain ASCII
      return std::u16string(text.begin(), text.end());
    }
  }
}

DispatchPtr Variant::AsDispatch() const {
  if (auto* p = std::get_if<DispatchPtr>(&value_)) return *p;
  // Empty converts to a null pointer, while every other non-object kind throws.
  if (IsEmpty()) return nullptr;
  CastError("Dispatch");
}

VariantArray& Variant::Array() {
  if (auto* a = std::get_if<std::unique_ptr<VariantArray>>(&value_)) return **a;
  throw Error("Variant is not an array");
}

const VariantArray& Variant::Array() const {
  if (auto* a = std::get_if<std::unique_ptr<VariantArray>>(&value_)) return **a;
  throw Error("Variant is not an array");
}

Variant& Variant::ElementAt(int index) {
  return Array().At(index);
}
const Variant& Variant::ElementAt(int index) const {
  return Array().At(index);
}
Variant& Variant::ElementAt(int row, int column) {
  return Array().At(row, column);
}
const Variant& Variant::ElementAt(int row, int column) const {
  return Array().At(row, column);
}

namespace {
// The IsDispatch check comes first, so an Empty Variant, whose AsDispatch is null, is never
// dereferenced.
DispatchObject& ObjectOf(const Variant& v) {
  if (!v.IsDispatch()) throw Error("Variant does not reference an automation object");
  return *v.AsDispatch();
}
}  // namespace

Variant Variant::Call(std::string_view name, std::initializer_list<Variant> args) const {
  // The arguments are copied into a local vector, so anything the callee writes into them is
  // dropped. The span overload is the one that hands writes back.
  std::vector<Variant> values(args);
  return ObjectOf(*this).Invoke(name, InvokeKind::Method, CallArgs{values, {}});
}

Variant Variant::Call(std::string_view name, std::span<Variant> args,
                      std::span<const bool> byRef) const {
  return ObjectOf(*this).Invoke(name, InvokeKind::Method, CallArgs{args, byRef});
}

Variant Variant::Get(std::string_view name) const {
  return ObjectOf(*this).Invoke(name, InvokeKind::PropertyGet, CallArgs{});
}

void Variant::Set(std::string_view name, const Variant& value) const {
  // A copy is made because CallArgs needs writable values and value is const. The callee sees it
  // as the last and only argument.
  Variant arg = value;
  ObjectOf(*this).Invoke(name, InvokeKind::PropertyPut, CallArgs{std::span<Variant>(&arg, 1), {}});
}

bool Variant::operator==(const Variant& other) const {
  // Different kinds are never equal, so Integer 1 and Double 1.0 differ.
  if (value_.index() != other.value_.index()) return false;
  // Arrays are compared by bounds and elements, since comparing the unique_ptrs would only compare
  // addresses.
  if (IsArray()) return Array() == other.Array();
  return value_ == other.value_;
}

// ---------------------------------------------------------------------------------------------

VariantArray::VariantArray(std::vector<ArrayBound> bounds) : bounds_(std::move(bounds)) {
  // Only one or two dimensions are accepted.
  if (bounds_.empty() || bounds_.size() > 2)
    throw Error("Variant arrays have one or two dimensions");
  // The element count is the product of the dimension counts: bounds {0,1},{2,4} give 2 × 3 = 6
  // elements, all Empty.
  size_t count = 1;
  for (const ArrayBound& b : bounds_) {
    if (b.Count() < 0) throw Error("Invalid variant array bounds");
    count *= static_cast<size_t>(b.Count());
  }
  data_.resize(count);
}

int VariantArray::LowBound(int dim) const {
  if (dim < 1 || dim > DimCount()) throw Error("Variant array dimension out of range");
  return bounds_[static_cast<size_t>(dim - 1)].low;
}

int VariantArray::HighBound(int dim) const {
  if (dim < 1 || dim > DimCount()) throw Error("Variant array dimension out of range");
  return bounds_[static_cast<size_t>(dim - 1)].high;
}

// One index is valid only on a one-dimensional array and only within its bounds: for bounds 1..12,
// index 12 maps to offset 11.
size_t VariantArray::Offset(int index) const {
  if (DimCount() != 1 || index < bounds_[0].low || index > bounds_[0].high)
    throw Error("Variant array index out of bounds");
  return static_cast<size_t>(index - bounds_[0].low);
}

// Elements are stored row by row: for {0,1},{2,4}, (1,4) maps to 1 × 3 + 2 = 5, the last element.
size_t VariantArray::Offset(int row, int column) const {
  if (DimCount() != 2 || row < bounds_[0].low || row > bounds_[0].high || column < bounds_[1].low ||
      column > bounds_[1].high)
    throw Error("Variant array index out of bounds");
  return static_cast<size_t>(row - bounds_[0].low) * static_cast<size_t>(bounds_[1].Count()) +
         static_cast<size_t>(column - bounds_[1].low);
}

Variant& VariantArray::At(int index) {
  return data_[Offset(index)];
}
const Variant& VariantArray::At(int index) const {
  return data_[Offset(index)];
}
Variant& VariantArray::At(int row, int column) {
  return data_[Offset(row, column)];
}
const Variant& VariantArray::At(int row, int column) const {
  return data_[Offset(row, column)];
}

// Only the high bound moves. high may be low - 1 for an empty array, and resize keeps the elements
// in front while new ones are Empty: 0..2 redimmed to 4 keeps three and adds two.
void VariantArray::Redim(int high) {
  if (DimCount() != 1) throw Error("Only one-dimensional variant arrays can be redimensioned");
  if (high < bounds_[0].low - 1) throw Error("Invalid variant array bounds");
  bounds_[0].high = high;
  data_.resize(static_cast<size_t>(bounds_[0].Count()));
}

bool VariantArray::operator==(const VariantArray& other) const {
  return bounds_ == other.bounds_ && data_ == other.data_;
}

// ---------------------------------------------------------------------------------------------

Variant VarArrayCreate(std::initializer_list<ArrayBound> bounds) {
  return Variant(VariantArray(std::vector<ArrayBound>(bounds)));
}

Variant VarArrayOf(std::vector<Variant> values) {
  // The bounds are 0..size-1, so an empty list gives bounds {0,-1} and no elements.
  VariantArray array({ArrayBound{0, static_cast<int>(values.size()) - 1}});
  // The vector is moved into the array, which was just sized to the same count.
  array.Elements() = std::move(values);
  return Variant(std::move(array));
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
  return VarArrayOf(std::vector<Variant>(values));
}

bool VarIsArray(const Variant& value) {
  return value.IsArray();
}

int VarArrayDimCount(const Variant& value) {
  // Non-arrays report 0 dimensions instead of throwing, unlike the bound functions, which throw
  // through Array().
  return value.IsArray() ? value.Array().DimCount() : 0;
}

int VarArrayLowBound(const Variant& value, int dim) {
  return value.Array().LowBound(dim);
}
int VarArrayHighBound(const Variant& value, int dim) {
  return value.Array().HighBound(dim);
}

std::string VarToStr(const Variant& value) {
  // Null, Empty, arrays and objects give empty text instead of throwing, unlike AsAnsi.
  if (value.IsNull() || value.IsEmpty()) return {};
  if (value.IsArray() || value.IsDispatch()) return {};
  // A day number that is no date still shows what it holds.
  if (value.Type() == VarType::Date && !IsValidDateValue(value.AsDate()))
    return FormatDouble(value.AsDate());
  return value.AsAnsi();
}

}  // namespace automation
