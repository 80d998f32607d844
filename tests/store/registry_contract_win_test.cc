// The contract run against the Windows registry itself, each test in a
// company key of its own under HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE.
#include <windows.h>

#include <memory>
#include <string>

#include "tests/store/registry_contract.h"

namespace {

// Each instance owns a company key named from the process id and a running count. Parallel test
// processes and successive tests never share one. The destructor deletes the whole tree under it.
class ScratchRegistryKey : public ContractStore {
 public:
  explicit ScratchRegistryKey(RegistryRoot root)
      : root_(root),
        company_("modemprobe-contract-p" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(++made_)),
        registry_(NewSystemRegistry()) {}
  ~ScratchRegistryKey() override {
    const std::string key = "Software\\" + company_;
    // The name is widened one char at a time. That keeps it intact because it is built only from
    // ASCII letters, digits and dashes.
    RegDeleteTreeW(root_ == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                   std::wstring(key.begin(), key.end()).c_str());
  }

  Registry& registry() override { return *registry_; }
  RegistryRoot root() const override { return root_; }
  std::string company() const override { return company_; }

 private:
  static int made_;
  RegistryRoot root_;
  std::string company_;
  std::unique_ptr<Registry> registry_;
};

int ScratchRegistryKey::made_ = 0;

// The root is a template argument, so each instantiation is a plain function that fits
// ContractStoreMaker::make.
template <RegistryRoot root>
std::unique_ptr<ContractStore> MakeScratchKey() {
  return std::make_unique<ScratchRegistryKey>(root);
}

INSTANTIATE_TEST_SUITE_P(
    WindowsRegistry, RegistryContractTest,
    testing::Values(ContractStoreMaker{"PerUser", MakeScratchKey<RegistryRoot::kCurrentUser>},
                    ContractStoreMaker{"MachineWide", MakeScratchKey<RegistryRoot::kLocalMachine>}),
    [](const testing::TestParamInfo<ContractStoreMaker>& info) { return info.param.name; });

}  // namespace
