// The store: the Windows registry, or files laid out like it elsewhere.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

enum class RegistryRoot { kCurrentUser, kLocalMachine };

// One open key; closing it is the destructor's job.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;

  // Reads value |name| into |data|. False when the value is missing, is not
  // binary, or does not hold exactly |size| bytes.
  virtual bool QueryBinary(const std::string& name, void* data, std::size_t size) = 0;

  // Writes value |name| as binary data. False when the write failed.
  virtual bool SetBinary(const std::string& name, const void* data, std::size_t size) = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;

  // |path| is absolute from the root, components separated by '\', e.g.
  // "\Software\Company\program". Each returns null on failure.

  // Opens an existing key with read rights (existence test).
  virtual std::unique_ptr<RegistryKey> OpenForRead(RegistryRoot root, const std::string& path) = 0;
  // Opens an existing key with full access, never creating it.
  virtual std::unique_ptr<RegistryKey> OpenForFullAccess(RegistryRoot root,
                                                         const std::string& path) = 0;
  // Opens the key with full access, creating it and missing parents.
  virtual std::unique_ptr<RegistryKey> Create(RegistryRoot root, const std::string& path) = 0;

  // Where the key lives, in the platform's words, for people to look it up:
  // by default the registry's own name, e.g. "HKEY_CURRENT_USER\Software\...".
  virtual std::string Location(RegistryRoot root, const std::string& path) const {
    return (root == RegistryRoot::kLocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER") +
           path;
  }
};

// The platform's store.
std::unique_ptr<Registry> NewSystemRegistry();

// Full path of the running executable as the system reports it (not argv[0]),
// UTF-8.
std::string RunningExecutablePath();

// Characters that end a directory part in that path.
extern const char kPathDelimiters[];
