// The page readers' view of a line: blanks are code points 0 to 32, and only
// ASCII letters have a case.
#pragma once

#include <string_view>

inline char16_t ToLowerAscii(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Code points 0 to 32 trimmed from both ends.
inline std::u16string_view Trim(std::u16string_view line) {
  std::size_t begin = 0;
  std::size_t end = line.size();
  while (begin < end && line[begin] <= u' ') ++begin;
  while (end > begin && line[end - 1] <= u' ') --end;
  return line.substr(begin, end - begin);
}
