// The family pages under tests/modem/families/pages, compiled in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct PageFile {
  const char* name;  // its path below pages/: "sb6141/cmSignalData.htm"
  const unsigned char* bytes;
  std::size_t size;
};

extern const PageFile kPageFiles[];
extern const std::size_t kPageFileCount;

// The page named |name|; empty when there is none (a test then fails on it).
inline std::string_view PageBody(std::string_view name) {
  for (std::size_t i = 0; i < kPageFileCount; ++i) {
    if (name == kPageFiles[i].name) {
      return {reinterpret_cast<const char*>(kPageFiles[i].bytes), kPageFiles[i].size};
    }
  }
  return {};
}
