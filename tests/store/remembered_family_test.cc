#include "store/remembered_family.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/store/fake_store.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Where the stored form keeps its parts (see store/remembered_family.cc).
constexpr std::size_t kFamilyLengthAt = 4;
constexpr std::size_t kFamilyAt = 5;
constexpr std::size_t kHostLengthAt = 36;
constexpr std::size_t kHostAt = 38;
constexpr std::size_t kFirstStoredSize = 338;
constexpr std::size_t kOriginLengthAt = 338;
constexpr std::size_t kOriginAt = 340;
constexpr std::size_t kHintAt = 641;
constexpr std::size_t kStoredSize = 672;

TEST(RememberedFamilyTest, RoundTripsThroughTheStoredForm) {
  const RememberedFamily cases[] = {
      {"sb8200", "192.168.100.1"},
      {"cgi-status", "127.0.0.1:8080"},
      {"c3700", "[fe80::1:abcd]:65535"},
      {std::string(kMaxRememberedFamilyName, 'a'), std::string(kMaxRememberedHost, 'h')},
      {"mb8611", "192.168.100.1", "https://192.168.100.1"},
      {"sb8200", "127.0.0.1:8080", "https://127.0.0.1:8443"},
      {"mb8611", "127.0.0.1:8080", "https://127.0.0.1:8443", "s3x sha256"},
  };
  for (const RememberedFamily& c : cases) {
    SCOPED_TRACE(c.family + " " + c.modem_host);
    const Bytes bytes = EncodeRememberedFamily(c);
    ASSERT_EQ(bytes.size(), kStoredSize);
    RememberedFamily decoded;
    ASSERT_TRUE(DecodeRememberedFamily(bytes, decoded));
    EXPECT_EQ(decoded.family, c.family);
    EXPECT_EQ(decoded.modem_host, c.modem_host);
    EXPECT_EQ(decoded.origin, c.origin);
    EXPECT_EQ(decoded.login_hint, c.login_hint);
  }
}

// A value an older version of the program wrote: no origin.
TEST(RememberedFamilyTest, ReadsTheFirstStoredForm) {
  Bytes bytes = EncodeRememberedFamily({"tc4400", "127.0.0.1:8080"});
  bytes.resize(kFirstStoredSize);
  bytes[0] = 1;
  RememberedFamily decoded;
  ASSERT_TRUE(DecodeRememberedFamily(bytes, decoded));
  EXPECT_EQ(decoded.family, "tc4400");
  EXPECT_EQ(decoded.modem_host, "127.0.0.1:8080");
  EXPECT_EQ(decoded.origin, "");
  bytes[0] = 2;
  EXPECT_FALSE(DecodeRememberedFamily(bytes, decoded));
}

TEST(RememberedFamilyTest, NamesItCannotKeepAreNotStored) {
  const RememberedFamily cases[] = {
      {"", "modem"},
      {"sb8200", ""},
      {std::string(kMaxRememberedFamilyName + 1, 'a'), "modem"},
      {"sb8200", std::string(kMaxRememberedHost + 1, 'h')},
      {"SB8200", "modem"},
      {"sb 8200", "modem"},
      {"sb8200", "modem/x"},
      {"sb8200", std::string("mo\0dem", 6)},
  };
  for (const RememberedFamily& c : cases) {
    SCOPED_TRACE(c.family + " " + c.modem_host);
    EXPECT_TRUE(EncodeRememberedFamily(c).empty());
  }
}

TEST(RememberedFamilyTest, RefusesBytesThisProgramDidNotWrite) {
  const Bytes good = EncodeRememberedFamily({"tc4400", "127.0.0.1:8080"});
  ASSERT_EQ(good.size(), kStoredSize);
  const struct {
    const char* name;
    std::size_t at;
    unsigned char byte;
  } cases[] = {
      {"another version", 0, 3},
      {"the first version at this size", 0, 1},
      {"no family name", kFamilyLengthAt, 0},
      {"family name past its room", kFamilyLengthAt, 32},
      {"family name longer than written", kFamilyLengthAt, 7},
      {"upper case in the family name", kFamilyAt, 'T'},
      {"a pad byte set after the family", kFamilyAt + 20, 'x'},
      {"no address", kHostLengthAt, 0},
      {"address past its room", kHostLengthAt + 1, 2},
      {"a slash in the address", kHostAt + 3, '/'},
      {"a pad byte set after the address", kFirstStoredSize - 1, '1'},
      {"an origin length without an origin", kOriginLengthAt, 5},
      {"a pad byte set after the origin", kHintAt - 1, '1'},
      {"a pad byte set after the hint", kStoredSize - 1, 'a'},
      {"upper case in a hint", kHintAt, 'A'},
      {"a space in the origin", kOriginAt, ' '},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = good;
    bad[c.at] = c.byte;
    RememberedFamily decoded{"left", "alone"};
    EXPECT_FALSE(DecodeRememberedFamily(bad, decoded));
    EXPECT_EQ(decoded.family, "left");
    EXPECT_EQ(decoded.modem_host, "alone");
  }
  RememberedFamily decoded;
  EXPECT_FALSE(DecodeRememberedFamily(Bytes(good.begin(), good.end() - 1), decoded));
  EXPECT_FALSE(DecodeRememberedFamily(Bytes(), decoded));
}

TEST(RememberedFamilyTest, RecallingNeverCreatesTheKey) {
  const ProbeStoreLocation location;
  FakeRegistry registry;
  EXPECT_EQ(RecallFamily(registry, "modem"), "");
  EXPECT_FALSE(registry.HasKey(RegistryRoot::kCurrentUser, "\\Software\\Velmarin\\probe"));
}

}  // namespace
