// An in-memory store for tests: keys are (root, path), values raw bytes with
// a binary flag.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/registry.h"

// Keys live in the public keys map; OpenKey handles point straight into it.
class MemoryRegistry : public Registry {
 public:
  struct Value {
    // Only values with this flag set can be read back through QueryBinary.
    bool binary = true;
    std::vector<unsigned char> bytes;
  };
  using Key = std::map<std::string, Value>;
  using KeyId = std::pair<RegistryRoot, std::string>;

  // Both open calls share Open and return null for a key not yet created.
  std::unique_ptr<RegistryKey> OpenForRead(RegistryRoot root, const std::string& path) override {
    return Open(root, path);
  }
  std::unique_ptr<RegistryKey> OpenForFullAccess(RegistryRoot root,
                                                 const std::string& path) override {
    return Open(root, path);
  }
  std::unique_ptr<RegistryKey> Create(RegistryRoot root, const std::string& path) override {
    // operator[] adds an empty key when missing and leaves an existing key's values untouched.
    keys[{root, path}];
    return Open(root, path);
  }

  // Every key created so far, with its values.
  std::map<KeyId, Key> keys;
  // Names of values in the order they were written.
  std::vector<std::string> writes;
  // When set, every SetBinary returns false and stores and records nothing.
  bool fail_writes = false;

 private:
  class OpenKey : public RegistryKey {
   public:
    OpenKey(MemoryRegistry* owner, Key* key) : owner_(owner), key_(key) {}
    bool QueryBinary(const std::string& name, void* data, std::size_t size) override {
      auto it = key_->find(name);
      // A missing name, a value not flagged binary, or a size other than the caller's buffer all
      // fail without copying any bytes.
      if (it == key_->end() || !it->second.binary || it->second.bytes.size() != size) return false;
      std::memcpy(data, it->second.bytes.data(), size);
      return true;
    }
    bool SetBinary(const std::string& name, const void* data, std::size_t size) override {
      if (owner_->fail_writes) return false;
      const auto* bytes = static_cast<const unsigned char*>(data);
      (*key_)[name] = Value{true, std::vector<unsigned char>(bytes, bytes + size)};
      // Each successful write is recorded, so repeated writes of one name appear more than once.
      owner_->writes.push_back(name);
      return true;
    }

   private:
    MemoryRegistry* owner_;
    // Points at a node of the owner's map; map nodes keep their address while other keys are
    // added, so this stays valid while the key exists.
    Key* key_;
  };

  std::unique_ptr<RegistryKey> Open(RegistryRoot root, const std::string& path) {
    auto it = keys.find({root, path});
    if (it == keys.end()) return nullptr;
    return std::make_unique<OpenKey>(this, &it->second);
  }
};
