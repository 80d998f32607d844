// The remembered family in the platform's real store.
#include <string>
#include <vector>

#include "store/registry_variables.h"
#include "store/remembered_family.h"
#include "tests/store/fake_store.h"
#include "tests/store/registry_contract.h"

namespace {

TEST_P(RegistryContractTest, RemembersAFamilyForItsAddressOnly) {
  ScopedStoreLocation location;
  StoreCompany = store_->company();
  StoreRoot = root();
  StoreBaseName = "probe";

  EXPECT_EQ(RecallFamily(registry(), "127.0.0.1:8080"), "");
  EXPECT_EQ(registry().OpenForRead(root(), CompanyPath() + "\\probe"), nullptr)
      << "recalling created the key";

  RememberFamily(registry(), "tc4400", "127.0.0.1:8080");
  EXPECT_EQ(RecallFamily(registry(), "127.0.0.1:8080"), "tc4400");
  // Another modem, or the same one on another port, is found anew.
  EXPECT_EQ(RecallFamily(registry(), "127.0.0.1:8081"), "");
  EXPECT_EQ(RecallFamily(registry(), "192.168.100.1"), "");

  // A later detection replaces it.
  RememberFamily(registry(), "sb8200", "192.168.100.1");
  EXPECT_EQ(RecallFamily(registry(), "192.168.100.1"), "sb8200");
  EXPECT_EQ(RecallFamily(registry(), "127.0.0.1:8080"), "");

  // A value another hand changed is not used.
  {
    std::unique_ptr<RegistryKey> key = registry().Create(root(), CompanyPath() + "\\probe");
    ASSERT_NE(key, nullptr);
    std::vector<unsigned char> bytes = EncodeRememberedFamily({"cm600", "192.168.100.1"});
    bytes[5] = 'C';
    ASSERT_TRUE(key->SetBinary("ModemFamily", bytes.data(), bytes.size()));
  }
  EXPECT_EQ(RecallFamily(registry(), "192.168.100.1"), "");
}

}  // namespace
