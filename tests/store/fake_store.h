// An in-memory store and a settable clock for tests of the store's users.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/registry.h"
#include "store/registry_variables.h"
#include "store/utils.h"

// Puts the store location back as it was when the test ends.
class ScopedStoreLocation {
 public:
  ScopedStoreLocation() : company_(StoreCompany), root_(StoreRoot), base_name_(StoreBaseName) {}
  ~ScopedStoreLocation() {
    StoreCompany = company_;
    StoreRoot = root_;
    StoreBaseName = base_name_;
  }

 private:
  std::string company_;
  RegistryRoot root_;
  std::string base_name_;
};

// Keeps the values of a program called "probe" under the per-user root, as a
// plain start-up would; the location before comes back when the test ends.
class ProbeStoreLocation : public ScopedStoreLocation {
 public:
  ProbeStoreLocation() {
    StoreCompany = "Velmarin";
    StoreRoot = RegistryRoot::kCurrentUser;
    StoreBaseName = "probe";
  }
};

// Keeps keys and typed values in maps and logs every call in order, so tests
// can check what was read, what was written, and that nothing was created.
class FakeRegistry : public Registry {
 public:
  enum class Type { kBinary, kDword };
  struct Value {
    Type type;
    std::vector<unsigned char> data;
  };
  using Key = std::map<std::string, Value>;

  std::unique_ptr<RegistryKey> OpenForRead(RegistryRoot root, const std::string& path) override {
    Log("OpenForRead", root, path);
    return Open(root, path);
  }
  std::unique_ptr<RegistryKey> OpenForFullAccess(RegistryRoot root,
                                                 const std::string& path) override {
    Log("OpenForFullAccess", root, path);
    if (deny_full_access) return nullptr;
    return Open(root, path);
  }
  std::unique_ptr<RegistryKey> Create(RegistryRoot root, const std::string& path) override {
    Log("Create", root, path);
    if (fail_create) return nullptr;
    keys_[{root, path}];
    return Open(root, path);
  }

  bool HasKey(RegistryRoot root, const std::string& path) const {
    return keys_.count({root, path}) != 0;
  }
  void AddKey(RegistryRoot root, const std::string& path) { keys_[{root, path}]; }
  void Put(RegistryRoot root, const std::string& path, const std::string& name, Value value) {
    keys_[{root, path}][name] = std::move(value);
  }
  void PutDouble(RegistryRoot root, const std::string& path, const std::string& name,
                 double number) {
    std::uint64_t bits;
    std::memcpy(&bits, &number, 8);
    Value value{Type::kBinary, {}};
    for (int i = 0; i < 8; ++i) value.data.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    Put(root, path, name, value);
  }
  std::optional<Value> Get(RegistryRoot root, const std::string& path,
                           const std::string& name) const {
    auto key = keys_.find({root, path});
    if (key == keys_.end()) return std::nullopt;
    auto value = key->second.find(name);
    if (value == key->second.end()) return std::nullopt;
    return value->second;
  }
  std::optional<double> GetDouble(RegistryRoot root, const std::string& path,
                                  const std::string& name) const {
    std::optional<Value> value = Get(root, path, name);
    if (!value || value->type != Type::kBinary || value->data.size() != 8) return std::nullopt;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | value->data[i];
    double number;
    std::memcpy(&number, &bits, 8);
    return number;
  }
  bool empty() const { return keys_.empty(); }

  // Every call, e.g. "Create \Software\Velmarin\probe" or "SetBinary LastTX 8".
  std::vector<std::string> calls;
  // Keys handed out and not yet closed.
  int open_keys = 0;

  bool deny_full_access = false;
  bool fail_create = false;
  bool fail_set = false;

 private:
  class FakeKey : public RegistryKey {
   public:
    FakeKey(FakeRegistry& owner, Key& key) : owner_(owner), key_(key) { ++owner_.open_keys; }
    ~FakeKey() override {
      --owner_.open_keys;
      owner_.calls.push_back("Close");
    }
    bool QueryBinary(const std::string& name, void* data, std::size_t size) override {
      owner_.calls.push_back("QueryBinary " + name + " " + std::to_string(size));
      auto value = key_.find(name);
      if (value == key_.end() || value->second.type != Type::kBinary ||
          value->second.data.size() != size) {
        return false;
      }
      std::memcpy(data, value->second.data.data(), size);
      return true;
    }
    bool SetBinary(const std::string& name, const void* data, std::size_t size) override {
      owner_.calls.push_back("SetBinary " + name + " " + std::to_string(size));
      if (owner_.fail_set) return false;
      const auto* bytes = static_cast<const unsigned char*>(data);
      key_[name] = Value{Type::kBinary, std::vector<unsigned char>(bytes, bytes + size)};
      return true;
    }

   private:
    FakeRegistry& owner_;
    Key& key_;
  };

  std::unique_ptr<RegistryKey> Open(RegistryRoot root, const std::string& path) {
    auto key = keys_.find({root, path});
    if (key == keys_.end()) return nullptr;
    return std::make_unique<FakeKey>(*this, key->second);
  }
  void Log(const char* call, RegistryRoot root, const std::string& path) {
    calls.push_back(std::string(call) + (root == RegistryRoot::kLocalMachine ? " HKLM " : " ") +
                    path);
  }

  std::map<std::pair<RegistryRoot, std::string>, Key> keys_;
};

// Returns |now| and then moves on by |step| on every read.
class FakeClock : public Clock {
 public:
  explicit FakeClock(DateTime start, DateTime step_per_read = 0)
      : now(start), step(step_per_read) {}
  DateTime NowUTC() override {
    ++reads;
    const DateTime result = now;
    now += step;
    return result;
  }
  DateTime now;
  DateTime step;
  int reads = 0;
};
