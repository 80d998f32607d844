/*
 * Loads the password file's bytes unchanged, refusing any file above kMaxPasswordFileBytes.
 */
#include "app/password_file.h"

#include <fstream>

bool ReadPasswordFile(const std::string& path, std::string& content) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  // One byte past the limit reveals a longer file without reading all of it.
  std::string bytes(kMaxPasswordFileBytes + 1, '\0');
  file.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
  if (file.bad()) return false;
  const std::size_t got = static_cast<std::size_t>(file.gcount());
  if (got > kMaxPasswordFileBytes) return false;
  bytes.resize(got);
  content = std::move(bytes);
  return true;
}
