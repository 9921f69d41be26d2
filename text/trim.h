// Trimming the padding that boards and fixed-width fields leave behind.
#pragma once

#include <string_view>

namespace quentar {

// The text without the trailing bytes found in `padding` (blanks by
// default); empty when the text is nothing but padding.
inline std::string_view WithoutTrailing(std::string_view text,
                                        std::string_view padding = " ") {
  // One padding byte (the usual blank) is a plain compare, not a search of
  // the padding for every byte: the user file's passes trim every name.
  size_t end = padding.size() == 1 ? text.find_last_not_of(padding[0])
                                   : text.find_last_not_of(padding);
  return end == std::string_view::npos ? text.substr(0, 0)
                                       : text.substr(0, end + 1);
}

// The text without leading and trailing blanks.
inline std::string_view WithoutBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return text.substr(0, 0);
  return WithoutTrailing(text.substr(first));
}

}  // namespace quentar
