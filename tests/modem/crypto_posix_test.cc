/*
 * Checks the POSIX crypto functions against the known answers shared with other platforms. Each
 * digest case is dispatched by its kind, printed as upper-case hex and compared. Hex text is
 * checked in both cases and on empty input, and base64 on every remainder.
 */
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
  // Reached only if kind holds no listed enumerator; it gives an empty digest.
  return {};
}

TEST(CryptoTest, DigestsGiveTheKnownAnswers) {
  for (const DigestCase& c : kDigestCases) {
    SCOPED_TRACE(c.upper_hex);
    const std::string digest = Digest(c);
    EXPECT_EQ(HexText(digest, true), c.upper_hex);
  }
}

TEST(CryptoTest, HexTextInEitherCase) {
  const std::string bytes("\x00\x0f\xa5\xff", 4);
  EXPECT_EQ(HexText(bytes, true), "000FA5FF");
  EXPECT_EQ(HexText(bytes, false), "000fa5ff");
  EXPECT_EQ(HexText("", true), "");
}

TEST(CryptoTest, Base64OfEveryRemainder) {
  for (const Base64Case& c : kBase64Cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Base64(c.bytes), c.text);
  }
}

}  // namespace
