// Names without regard to case, the way the system compares them: only the ASCII letters A-Z
// and a-z fold; every other byte (the bytes of GBK and BIG5 characters, Latin-1 letters) is
// compared as it stands.
//
// The C library's tolower, toupper and isalpha follow the process locale, which a Qt program
// takes from the user's environment at start-up: under a Turkish locale "I" and "i" stop being
// one letter, under a Latin-1 locale the bytes of two-byte characters turn into letters and
// fold. Class, property, member, section, key and handler names are compared through these
// helpers instead, wherever they are compared.
#pragma once

#include <string>
#include <string_view>

namespace os {

inline constexpr bool IsAsciiUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
inline constexpr bool IsAsciiLower(char c) {
  return c >= 'a' && c <= 'z';
}
inline constexpr bool IsAsciiLetter(char c) {
  return IsAsciiUpper(c) || IsAsciiLower(c);
}
inline constexpr bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
inline constexpr bool IsAsciiHexDigit(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Blank, tab, line feed, vertical tab, form feed and carriage return.
inline constexpr bool IsAsciiSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

inline constexpr char AsciiLower(char c) {
  return IsAsciiUpper(c) ? static_cast<char>(c + 32) : c;
}
inline constexpr char AsciiUpper(char c) {
  return IsAsciiLower(c) ? static_cast<char>(c - 32) : c;
}

// The text with its ASCII letters in upper or lower case.
std::string AsciiUpperCase(std::string_view text);
std::string AsciiLowerCase(std::string_view text);

// Whether two names are equal without regard to the case of ASCII letters (bytes of two-byte
// characters are compared as they are).
bool SameText(std::string_view a, std::string_view b);

// The order of two names without regard to the case of ASCII letters: < 0, 0 or > 0. Bytes
// compare as unsigned values after folding, so the order is the same under every locale.
int CompareText(std::string_view a, std::string_view b);

// Hash and equality of names without regard to the case of ASCII letters, for tables looked up
// by a caller's text as it stands (no folded copy made for each question). Both are transparent:
// a table keyed by std::string is searched with a string_view.
struct FoldedHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const noexcept {
    size_t hash = 1469598103934665603ull;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(AsciiLower(c))) * 1099511628211ull;
    return hash;
  }
};
struct FoldedEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return SameText(a, b); }
};

}  // namespace os
