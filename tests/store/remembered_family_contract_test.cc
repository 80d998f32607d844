// The remembered family in the platform's real store.
#include <memory>
#include <string>
#include <vector>

#include "store/certificate_pin.h"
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
  const std::string program = CompanyPath() + "\\probe";

  EXPECT_EQ(RecallFamily(registry(), "127.0.0.1:8080"), "");
  EXPECT_EQ(registry().OpenForRead(root(), program), nullptr) << "recalling created the key";

  RememberFamily(registry(), "tc4400", "127.0.0.1:8080");
  EXPECT_EQ(RecallFamily(registry(), "127.0.0.1:8080"), "tc4400");
  // Another modem, or the same one on another port, is found anew.
  EXPECT_EQ(RecallFamily(registry(), "127.0.0.1:8081"), "");
  EXPECT_EQ(RecallFamily(registry(), "192.168.100.1"), "");

  // Another modem's detection is its own; the first keeps its family.
  RememberFamily(registry(), "sb8200", "192.168.100.1");
  EXPECT_EQ(RecallFamily(registry(), "192.168.100.1"), "sb8200");
  EXPECT_EQ(RecallFamily(registry(), "127.0.0.1:8080"), "tc4400");

  // A value another hand changed is not used.
  {
    std::unique_ptr<RegistryKey> key = registry().Create(root(), program);
    ASSERT_NE(key, nullptr);
    std::vector<unsigned char> bytes = EncodeRememberedFamily({"cm600", "127.0.0.1:8080"});
    bytes[5] = 'C';
    ASSERT_TRUE(key->SetBinary("ModemFamily", bytes.data(), bytes.size()));
  }
  EXPECT_EQ(RecallFamily(registry(), "127.0.0.1:8080"), "");

  // A login's origin, and the older, shorter form of the value.
  RememberFamily(registry(), "mb8611", "127.0.0.1:8080", "https://127.0.0.1:8080");
  EXPECT_EQ(RecallRemembered(registry(), "127.0.0.1:8080").origin, "https://127.0.0.1:8080");
  // Never an origin a redirect chose: another host or port is not kept, nor
  // used when an older program kept it.
  for (const char* foreign : {"http://127.0.0.1:8080@127.0.0.2", "https://127.0.0.1:8443",
                              "http://127.0.0.1:8081", "https://127.0.0.2:8080"}) {
    SCOPED_TRACE(foreign);
    RememberFamily(registry(), "mb7621", "127.0.0.1:8080", foreign);
    EXPECT_EQ(RecallRemembered(registry(), "127.0.0.1:8080").family, "mb7621");
    EXPECT_EQ(RecallRemembered(registry(), "127.0.0.1:8080").origin, "");
    // The stored form cannot hold an '@' at all.
    const std::vector<unsigned char> bytes =
        EncodeRememberedFamily({"mb7621", "127.0.0.1:8080", foreign});
    if (bytes.empty()) continue;
    std::unique_ptr<RegistryKey> key = registry().Create(root(), program);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->SetBinary("ModemFamily", bytes.data(), bytes.size()));
    EXPECT_EQ(RecallRemembered(registry(), "127.0.0.1:8080").origin, "");
  }
  RememberFamily(registry(), "mb7621", "127.0.0.1:8080", "http://127.0.0.1:8080");
  EXPECT_EQ(RecallRemembered(registry(), "127.0.0.1:8080").origin, "http://127.0.0.1:8080");
  {
    std::unique_ptr<RegistryKey> key = registry().Create(root(), program);
    ASSERT_NE(key, nullptr);
    std::vector<unsigned char> bytes = EncodeRememberedFamily({"cm600", "127.0.0.1:8080"});
    bytes.resize(338);
    bytes[0] = 1;
    ASSERT_TRUE(key->SetBinary("ModemFamily", bytes.data(), bytes.size()));
  }
  EXPECT_EQ(RecallFamily(registry(), "127.0.0.1:8080"), "cm600");
  EXPECT_EQ(RecallFamily(registry(), "192.168.100.1"), "sb8200");
}

TEST_P(RegistryContractTest, PinsACertificateForItsAddressOnly) {
  ScopedStoreLocation location;
  StoreCompany = store_->company();
  StoreRoot = root();
  StoreBaseName = "probe";
  const std::string first(64, 'a');
  const std::string second = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

  EXPECT_EQ(RecallCertificate(registry(), "192.168.100.1"), "");
  EXPECT_EQ(registry().OpenForRead(root(), CompanyPath() + "\\probe"), nullptr)
      << "recalling created the key";
  ASSERT_TRUE(PinCertificate(registry(), "192.168.100.1", first));
  EXPECT_EQ(RecallCertificate(registry(), "192.168.100.1"), first);
  EXPECT_EQ(RecallCertificate(registry(), "192.168.100.1:443"), "");
  // An accepted certificate replaces the one before.
  ASSERT_TRUE(PinCertificate(registry(), "192.168.100.1", second));
  EXPECT_EQ(RecallCertificate(registry(), "192.168.100.1"), second);
  // What cannot be a fingerprint is never stored.
  EXPECT_FALSE(PinCertificate(registry(), "192.168.100.1", "ABC"));
  EXPECT_EQ(RecallCertificate(registry(), "192.168.100.1"), second);
}

}  // namespace
