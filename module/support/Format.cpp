/*
 * Builds text from a format string and Variant arguments. A Formatter walks the format once,
 * copying plain characters whole by their GBK length and expanding each placeholder of optional
 * index ("n:"), '-', width, '.precision' and type letter. A width or precision given as "*" takes
 * the next argument while the placeholder is parsed, and an index moves the cursor from which
 * later placeholders continue. Floats pass through Decimal, 18 significant digits from
 * std::to_chars, so rounding and output ignore the process locale. Type mismatches, missing
 * arguments and malformed formats raise automation::Error.
 */
#include "support/Format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "os/AsciiCase.h"
#include "os/CodePage.h"

using automation::Variant;
using automation::VarType;

namespace {

constexpr int kMaxNumber = 65535;  // largest width, precision or index a format may give
// This is both the count of significant digits kept from a double and the largest precision any
// float form accepts.
constexpr int kMaxFloatDigits = 18;

// A finite double as decimal digits: value = 0.<digits> x 10^exponent, no trailing zeros in
// `digits`, which is empty for zero.
struct Decimal {
  bool negative = false;
  // Only significant digits are stored; exponent places the point. So 1.5 is digits "15" with
  // exponent 1, and 0.001 is "1" with exponent -2.
  std::string digits;
  int exponent = 0;

  bool IsZero() const { return digits.empty(); }

  void StripZeros() {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // A value with no digits left is zero, reset to positive with exponent 0. So -0.04 rounded to
    // one decimal prints "0.0" without a sign.
    if (digits.empty()) {
      exponent = 0;
      negative = false;
    }
  }

  // Keeps the first `keep` digits, rounding half away from zero on the digit after them.
  void RoundAt(int keep) {
    if (keep >= static_cast<int>(digits.size())) return;
    // A cut before the first digit leaves zero, as for 1e-10 at three decimals, where keep is -6.
    if (keep < 0) {
      digits.clear();
      StripZeros();
      return;
    }
    const bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    // The carry runs through trailing nines. When every kept digit was 9, a new leading 1 raises
    // the exponent: 9.96 kept to one digit becomes digits "1" with exponent 2, that is 10.
    if (up) {
      int i = keep - 1;
      while (i >= 0 && digits[static_cast<size_t>(i)] == '9')
        digits[static_cast<size_t>(i--)] = '0';
      if (i < 0) {
        digits.insert(digits.begin(), '1');
        ++exponent;
      } else {
        ++digits[static_cast<size_t>(i)];
      }
    }
    StripZeros();
  }

  char DigitAt(int i) const {
    return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(i)] : '0';
  }
};

// The 18 significant digits of the exact binary value, as the system's formatter takes them.
Decimal ToDecimal(double value) {
  Decimal d;
  d.negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  // Zero, including negative zero, becomes an empty Decimal with no sign.
  if (magnitude == 0) {
    d.negative = false;
    return d;
  }
  char buffer[64];
  // Seventeen decimals in scientific form give 18 significant digits, as in
  // "1.50000000000000000e+00" for 1.5. The digits around the point become digits, and exponent is
  // the printed exponent plus one.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                     std::chars_format::scientific, kMaxFloatDigits - 1);
  const std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
  const size_t e = text.find('e');
  d.digits.assign(1, text[0]);
  if (e > 2) d.digits.append(text.substr(2, e - 2));
  std::string_view exponent = text.substr(e + 1);
  if (!exponent.empty() && exponent[0] == '+') exponent.remove_prefix(1);
  int exp10 = 0;
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), exp10);
  d.exponent = exp10 + 1;
  d.StripZeros();
  return d;
}

std::string Sign(const Decimal& d) {
  return d.negative ? "-" : "";
}

// The exponent gets at least three digits, as in E+004 and E-005. plus adds "+" for non-negative
// exponents, which only the scientific form asks for.
std::string ExponentText(int exp10, bool plus) {
  std::string digits = std::to_string(std::abs(exp10));
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return std::string("E") + (exp10 < 0 ? "-" : (plus ? "+" : "")) + digits;
}

// "-d.dddE+ddd" with `precision` digits in all.
std::string ScientificForm(Decimal d, int precision) {
  // Rounding can add a digit and raise exponent, so the exponent is read only after it; zero
  // prints E+000.
  d.RoundAt(precision);
  std::string mantissa(1, d.DigitAt(0));
  if (precision > 1) {
    mantissa += '.';
    for (int i = 1; i < precision; ++i) mantissa += d.DigitAt(i);
  }
  return Sign(d) + mantissa + ExponentText(d.IsZero() ? 0 : d.exponent - 1, true);
}

// "-ddd.ddd" with `decimals` decimals, "," between thousands when asked.
std::string FixedForm(Decimal d, int decimals, bool thousands) {
  // Digits are kept up to the last requested decimal. 2.675, stored as 2.67499..., has exponent 1,
  // so two decimals keep "267" and print 2.67.
  d.RoundAt(d.exponent + decimals);
  std::string whole;
  if (d.exponent <= 0)
    whole = "0";
  else
    for (int i = 0; i < d.exponent; ++i) whole += d.DigitAt(i);
  // Commas go in from the right every three digits: "1234567" gets them at 4, then at 1, giving
  // 1,234,567.
  if (thousands)
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
      whole.insert(static_cast<size_t>(at), 1, ',');
  std::string result = Sign(d) + whole;
  if (decimals > 0) {
    result += '.';
    for (int i = 0; i < decimals; ++i) result += d.DigitAt(d.exponent + i);
  }
  return result;
}

std::string GeneralForm(Decimal d, int precision) {
  d.RoundAt(precision);
  if (d.IsZero()) return "0";
  // After rounding to precision significant digits, an exponent above precision or below -3
  // switches to the exponent form without "+". So 1e15, with exponent 16, prints 1E015, and
  // 0.00001, with exponent -4, prints 1E-005.
  if (d.exponent > precision || d.exponent < -3) {
    std::string mantissa(1, d.digits[0]);
    if (d.digits.size() > 1) mantissa += "." + d.digits.substr(1);
    return Sign(d) + mantissa + ExponentText(d.exponent - 1, false);
  }
  // The decimals are exactly the digits left after the integer part, so no trailing zeros appear:
  // 0.0001 has one digit and exponent -3, giving 4 decimals.
  return FixedForm(d, std::max(0, static_cast<int>(d.digits.size()) - d.exponent), false);
}

std::string FloatText(char type, double value, int precision) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  const Decimal d = ToDecimal(value);
  // A negative precision means none was given and takes the fallback. Any other is held between
  // low and 18, so %.20f gives 18 decimals and %.0e gives one digit.
  auto clamp = [](int p, int low, int fallback) {
    if (p < 0) return fallback;
    return std::min(std::max(p, low), kMaxFloatDigits);
  };
  switch (type) {
    case 'E':
      return ScientificForm(d, clamp(precision, 1, 15));
    case 'G':
      return GeneralForm(d, clamp(precision, 1, 15));
    default:
      break;
  }
  // Fixed forms: too many integer digits for the 18 the formatter keeps → scientific.
  if (d.exponent > kMaxFloatDigits) return ScientificForm(d, 15);
  // 'N' and 'M' add thousand separators, 'F' does not; all three default to two decimals.
  return FixedForm(d, clamp(precision, 0, 2), type != 'F');
}

std::string ZeroPadded(std::string digits, int precision) {
  if (precision > static_cast<int>(digits.size()))
    digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
  return digits;
}

std::string Hex(uint32_t value) {
  char buffer[16];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  std::string text(buffer, written.ptr);
  for (char& c : text) c = os::AsciiUpper(c);
  return text;
}

// At most `limit` bytes of the text, never the first byte of a two-byte character alone.
std::string CutText(std::string text, int limit) {
  // A negative limit, the default when no precision is given, keeps the whole text.
  if (limit < 0 || text.size() <= static_cast<size_t>(limit)) return text;
  size_t pos = 0;
  while (pos < text.size()) {
    // The cut stops before any character that would cross the limit, so a two-byte character is
    // never split: limit 3 over two two-byte characters keeps 2 bytes.
    const size_t n = os::CharLength(text, pos, os::CP_GBK);
    if (pos + n > static_cast<size_t>(limit)) break;
    pos += n;
  }
  text.resize(pos);
  return text;
}

class Formatter {
 public:
  // A Formatter holds views of the format and the arguments, so it must not outlive them; Format
  // uses it only within one call.
  Formatter(std::string_view format, std::span<const Variant> args)
      : format_(format), args_(args) {}

  std::string Run() {
    std::string out;
    while (pos_ < format_.size()) {
      const char c = format_[pos_];
      if (c != '%') {
        // A lead byte without its trail byte stands alone: a "%" after it still opens a
        // placeholder.
        const size_t n = os::CharLength(format_, pos_, os::CP_GBK);
        out.append(format_.substr(pos_, n));
        pos_ += n;
        continue;
      }
      ++pos_;
      if (pos_ < format_.size() && format_[pos_] == '%') {
        out += '%';
        ++pos_;
        continue;
      }
      out += Placeholder();
    }
    return out;
  }

 private:
  [[noreturn]] void Invalid() const {
    throw automation::Error("Format '" + std::string(format_) +
                            "' invalid or incompatible with argument");
  }

  const Variant& NextArgument() {
    if (next_ < 0 || static_cast<size_t>(next_) >= args_.size())
      throw automation::Error("No argument for format '" + std::string(format_) + "'");
    return args_[static_cast<size_t>(next_++)];
  }

  int32_t IntegerArgument() {
    const Variant& arg = NextArgument();
    // Only a Variant of integer type is accepted; booleans, doubles and numeric text raise.
    if (arg.Type() != VarType::Integer) Invalid();
    return arg.AsInteger();
  }

  // A decimal number or "*" at the current position; false when there is neither.
  bool Number(int& value) {
    if (pos_ >= format_.size()) return false;
    // A '*' consumes an argument at once, so "%*.*f" takes the width, then the precision, then the
    // value.
    if (format_[pos_] == '*') {
      ++pos_;
      value = IntegerArgument();
      if (value > kMaxNumber || value < -kMaxNumber) Invalid();
      return true;
    }
    if (!std::isdigit(static_cast<unsigned char>(format_[pos_]))) return false;
    long n = 0;
    while (pos_ < format_.size() && std::isdigit(static_cast<unsigned char>(format_[pos_]))) {
      n = n * 10 + (format_[pos_++] - '0');
      // The bound is checked at every digit, so the accumulator stays small; "%99999999d" fails
      // here.
      if (n > kMaxNumber) Invalid();
    }
    value = static_cast<int>(n);
    return true;
  }

  std::string Placeholder() {
    int first = 0;
    bool haveFirst = Number(first);
    // A number followed by ':' is an index, not a width. It resets next_, so later plain
    // placeholders continue after it: "%1:s %0:s %s" with a and b writes "b a b".
    if (haveFirst && pos_ < format_.size() && format_[pos_] == ':') {
      if (first < 0) Invalid();
      next_ = first;
      ++pos_;
      haveFirst = false;
    }
    bool left = false;
    // A '-' is only read before a width, so in "%5-d" the '-' is taken as the type and raises.
    if (!haveFirst && pos_ < format_.size() && format_[pos_] == '-') {
      left = true;
      ++pos_;
    }
    int width = 0;
    if (haveFirst)
      width = first;
    else
      Number(width);
    // A negative width from "*" left-aligns: width -4 with the value 7 gives "7   ".
    if (width < 0) {
      left = true;
      width = -width;
    }
    int precision = -1;
    if (pos_ < format_.size() && format_[pos_] == '.') {
      ++pos_;
      // A '.' without digits means precision 0, so "%.f" of 2.5 writes 3. A negative "*" precision
      // counts as none given.
      if (!Number(precision)) precision = 0;
      if (precision < 0) precision = -1;
    }
    if (pos_ >= format_.size()) Invalid();
    const char type = os::AsciiUpper(format_[pos_++]);
    std::string text = Convert(type, precision);
    // Widths pad with spaces and never cut: "%1s" of abc stays abc.
    if (static_cast<int>(text.size()) < width) {
      const std::string blanks(static_cast<size_t>(width) - text.size(), ' ');
      text = left ? text + blanks : blanks + text;
    }
    return text;
  }

  std::string Convert(char type, int precision) {
    switch (type) {
      case 'D': {
        // Widening to 64 bits lets the minimum int be negated, giving the digits 2147483648. The
        // precision pads zeros after the sign, so %.5d of -12 is -00012.
        const int64_t value = IntegerArgument();
        const std::string digits =
            ZeroPadded(std::to_string(value < 0 ? -value : value), precision);
        return value < 0 ? "-" + digits : digits;
      }
      case 'U':
        // The cast reads the integer as unsigned, so -1 gives 4294967295.
        return ZeroPadded(std::to_string(static_cast<uint32_t>(IntegerArgument())), precision);
      case 'X':
        return ZeroPadded(Hex(static_cast<uint32_t>(IntegerArgument())), precision);
      case 'P':
        // Always eight hex digits, whatever the precision.
        return ZeroPadded(Hex(static_cast<uint32_t>(IntegerArgument())), 8);
      case 'E':
      case 'F':
      case 'G':
      case 'N':
      case 'M': {
        const Variant& arg = NextArgument();
        if (arg.Type() != VarType::Double && arg.Type() != VarType::Date) Invalid();
        return FloatText(type, arg.AsDouble(), precision);
      }
      case 'S': {
        const Variant& arg = NextArgument();
        std::string text;
        try {
          // A conversion error, as for Null or an array, is rethrown as this format's own error so
          // the message names the format.
          text = arg.AsAnsi();
        } catch (const automation::Error&) {
          Invalid();
        }
        return CutText(std::move(text), precision);
      }
      default:
        Invalid();
    }
  }

  std::string_view format_;
  std::span<const Variant> args_;
  size_t pos_ = 0;
  // next_ is the index of the next sequential argument; each use advances it, and an index
  // placeholder sets it.
  int next_ = 0;
};

}  // namespace

std::string Format(std::string_view format, std::span<const Variant> args) {
  return Formatter(format, args).Run();
}

std::string Format(std::string_view format, std::initializer_list<Variant> args) {
  // The initializer_list's array lives until the end of the full call, so the span stays valid
  // while the Formatter runs.
  return Format(format, std::span<const Variant>(args.begin(), args.size()));
}
