// The store as files: a key is a directory, a value a one-line file in it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "store/registry.h"

// Where one root of the store lives and how new entries are protected.
struct FileStoreRoot {
  std::string directory;  // absolute; empty when there is none
  mode_t directory_mode;
  mode_t file_mode;
};

// The per-user root: $XDG_STATE_HOME when it is an absolute path, else
// <home>/.local/state. Empty when neither gives an absolute path.
std::string PerUserStoreDirectory(const char* xdg_state_home, const char* home);

// One key component or value name as exactly one file name (see the .cc).
std::string EncodeStoreName(std::string_view name);

// mkdir -p: |path| and each missing folder above it, made with |mode|.
bool MakeDirectories(const std::string& path, mode_t mode);

std::unique_ptr<Registry> NewFileRegistry(FileStoreRoot current_user, FileStoreRoot local_machine);
