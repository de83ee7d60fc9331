// Blanks around a text, the way the system trims names, values and typed texts: a blank is any
// byte up to and including the space (tab, line ends, other control characters); the bytes of
// two-byte characters are never blanks.
#pragma once

#include <string_view>

namespace os {

inline constexpr bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// The text without the blanks at its start and end.
inline constexpr std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace os
