// The crypto seam on CNG and CryptoAPI against the known answers every
// platform's crypto file passes, and the inputs where these APIs have their
// own ways.
#include <gtest/gtest.h>

#include "crypto_vectors.h"
#include "modem/crypto.h"

namespace {

std::string Digest(const DigestCase& c) {
  switch (c.kind) {
    case DigestCase::Kind::kHmacMd5:
      return HmacMd5(c.key, c.message);
    case DigestCase::Kind::kHmacSha256:
      return HmacSha256(c.key, c.message);
    case DigestCase::Kind::kSha256:
      return Sha256(c.message);
  }
  return {};
}

TEST(CryptoWinTest, DigestsGiveTheKnownAnswers) {
  for (const DigestCase& c : kDigestCases) {
    SCOPED_TRACE(c.upper_hex);
    EXPECT_EQ(HexText(Digest(c), true), c.upper_hex);
  }
}

TEST(CryptoWinTest, Base64OfEveryRemainder) {
  for (const Base64Case& c : kBase64Cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Base64(c.bytes), c.text);
  }
}

std::string CountingBytes(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += static_cast<char>(i % 256);
  return bytes;
}

TEST(CryptoWinTest, Base64KeepsLongTextOnOneLine) {
  // CryptoAPI breaks base64 into lines of 64 unless told not to.
  EXPECT_EQ(Base64(CountingBytes(100)),
            "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+"
            "P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiYw==");
}

TEST(CryptoWinTest, Sha256OfACertificateSizedInput) {
  // A small certificate's size, every byte value four times: a fingerprint
  // in the form the pin is kept.
  EXPECT_EQ(HexText(Sha256(CountingBytes(1024)), false),
            "785b0751fc2c53dc14a4ce3d800e69ef9ce1009eb327ccf458afe09c242c26c9");
}

}  // namespace
