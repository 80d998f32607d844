// Reads the file MODEMPROBE_PASSWORD_FILE names.
#pragma once

#include <string>

// A password file longer than this is not one.
constexpr std::size_t kMaxPasswordFileBytes = 4096;

// The bytes of the file at |path| into |content|. False when it cannot be
// opened or read, or is longer than kMaxPasswordFileBytes.
bool ReadPasswordFile(const std::string& path, std::string& content);
