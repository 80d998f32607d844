/*
 * Tests the stored form of a certificate pin, a modem host paired with a certificate fingerprint,
 * and the normaliser for typed fingerprints. Encoding gives a 370-byte block, or nothing when the
 * host or fingerprint is not acceptable. Decoding refuses any block the encoder could not have
 * written and then leaves its output untouched.
 */
#include "store/certificate_pin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

const std::string kFingerprint = "5d8e39ad0f46c9da954d18f61edd7db7bf24fba419d657b329e6c3d780f2c950";

TEST(CertificatePinTest, RoundTripsAndRefusesWhatItDidNotWrite) {
  const Bytes good = EncodeCertificatePin({"192.168.100.1", kFingerprint});
  ASSERT_EQ(good.size(), 370u);
  CertificatePin pin;
  ASSERT_TRUE(DecodeCertificatePin(good, pin));
  EXPECT_EQ(pin.modem_host, "192.168.100.1");
  EXPECT_EQ(pin.fingerprint, kFingerprint);

  // Each case alters one byte of a good block: the leading version, the address field, a pad byte
  // after the address that must stay zero, and fingerprint characters that must be lower-case hex.
  const struct {
    const char* name;
    std::size_t at;
    unsigned char byte;
  } cases[] = {
      {"another version", 0, 2},
      {"no address", 4, 0},
      {"a pad byte after the address", 6 + 20, 'x'},
      {"upper case in the fingerprint", 306, 'A'},
      {"not hex in the fingerprint", 369, 'g'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = good;
    bad[c.at] = c.byte;
    // Prefilled, so a refusal can be seen to leave the output alone.
    CertificatePin left{"left", "alone"};
    EXPECT_FALSE(DecodeCertificatePin(bad, left));
    EXPECT_EQ(left.modem_host, "left");
  }
  // A block one byte short is refused too.
  EXPECT_FALSE(DecodeCertificatePin(Bytes(good.begin(), good.end() - 1), pin));
  // Never stored: a fingerprint of the wrong length or case, a bad address.
  EXPECT_TRUE(EncodeCertificatePin({"modem", kFingerprint.substr(1)}).empty());
  EXPECT_TRUE(EncodeCertificatePin({"modem", "5D" + kFingerprint.substr(2)}).empty());
  EXPECT_TRUE(EncodeCertificatePin({"mo dem", kFingerprint}).empty());
}

TEST(CertificatePinTest, TakesAFingerprintAsPeopleCopyIt) {
  std::string with_colons;
  for (std::size_t i = 0; i < kFingerprint.size(); i += 2) {
    with_colons += (i == 0 ? "" : ":") + kFingerprint.substr(i, 2);
  }
  std::string upper = kFingerprint;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Upper case is lowered, and colons between every pair are dropped. Anything else gives an empty
  // string: a missing or extra pair, a non-hex character, a leading space, a single colon or a
  // trailing one.
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {kFingerprint, kFingerprint},
      {upper, kFingerprint},
      {with_colons, kFingerprint},
      {"", ""},
      {kFingerprint.substr(2), ""},
      {kFingerprint + "00", ""},
      {kFingerprint.substr(0, 63) + "g", ""},
      {" " + kFingerprint, ""},
      {kFingerprint.substr(0, 2) + ":" + kFingerprint.substr(2), ""},
      {with_colons + ":", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NormalFingerprint(c.text), c.expected);
  }
}

}  // namespace
