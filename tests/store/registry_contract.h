// What every store must do alike, run through the Registry interface against
// the platform's real store. Each platform instantiates the suite with its
// own ContractStore (registry_contract_posix_test.cc: the file store;
// registry_contract_win_test.cc: the registry); one that does not fails.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "store/registry.h"

// A real store with a company folder no other test or program uses. It
// removes what the test made when it is destroyed.
class ContractStore {
 public:
  virtual ~ContractStore() = default;
  virtual Registry& registry() = 0;
  virtual RegistryRoot root() const = 0;
  // A company folder under \Software that does not exist yet.
  virtual std::string company() const = 0;
};

struct ContractStoreMaker {
  const char* name;
  std::unique_ptr<ContractStore> (*make)();
};

inline void PrintTo(const ContractStoreMaker& maker, std::ostream* out) { *out << maker.name; }

class RegistryContractTest : public testing::TestWithParam<ContractStoreMaker> {
 protected:
  void SetUp() override {
    store_ = GetParam().make();
    ASSERT_NE(store_, nullptr);
  }
  void TearDown() override { store_.reset(); }

  Registry& registry() { return store_->registry(); }
  RegistryRoot root() const { return store_->root(); }
  std::string CompanyPath() const { return "\\Software\\" + store_->company(); }

  std::unique_ptr<ContractStore> store_;
};
