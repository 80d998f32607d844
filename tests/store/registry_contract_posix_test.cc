// The contract run against the file store, with both roots in a temporary
// directory instead of the home directory and /var/lib.
#include <memory>
#include <string>

#include "store/registry_posix.h"
#include "tests/store/registry_contract.h"
#include "tests/store/temp_directory_posix.h"

namespace {

// A contract store backed by files, for one root chosen at construction. Both roots live under one
// TempDirectory: the per-user root creates directories 0700 and files 0600, the machine-wide root
// 0755 and 0644.
class TemporaryFileStore : public ContractStore {
 public:
  // directory_ is declared before registry_, so it already exists when Under runs in this
  // initializer.
  explicit TemporaryFileStore(RegistryRoot root)
      : root_(root),
        registry_(NewFileRegistry(FileStoreRoot{Under("user"), 0700, 0600},
                                  FileStoreRoot{Under("machine"), 0755, 0644})) {}

  Registry& registry() override { return *registry_; }
  RegistryRoot root() const override { return root_; }
  std::string company() const override { return "Velmarin"; }

 private:
  // No temporary directory means no store, never one under "/".
  std::string Under(const char* name) const {
    // An empty root path leaves the store without a location, rather than one relative to "/".
    return directory_.valid() ? directory_.path() + "/" + name : std::string();
  }

  TempDirectory directory_;
  RegistryRoot root_;
  std::unique_ptr<Registry> registry_;
};

// Each contract test runs once per root. The maker's name becomes the test name's suffix.
INSTANTIATE_TEST_SUITE_P(
    FileStore, RegistryContractTest,
    testing::Values(ContractStoreMaker{"PerUser",
                                       [] {
                                         return std::unique_ptr<ContractStore>(
                                             new TemporaryFileStore(RegistryRoot::kCurrentUser));
                                       }},
                    ContractStoreMaker{"MachineWide",
                                       [] {
                                         return std::unique_ptr<ContractStore>(
                                             new TemporaryFileStore(RegistryRoot::kLocalMachine));
                                       }}),
    [](const testing::TestParamInfo<ContractStoreMaker>& info) { return info.param.name; });

}  // namespace
