// Known answers for the crypto seam: the HNAP login's worked example, the
// RFC 2202 / RFC 4231 keys longer than a block, empty inputs, and base64 of
// every remainder. Shared by the tests of each platform's crypto file.
#pragma once

#include <string>

struct DigestCase {
  enum class Kind { kHmacMd5, kHmacSha256, kSha256 };
  Kind kind;
  std::string key;  // unused for kSha256
  std::string message;
  const char* upper_hex;
};

inline const DigestCase kDigestCases[] = {
    // HNAP worked example: step 1's HNAP_AUTH, the PrivateKey, the
    // LoginPassword, step 2's and the data call's HNAP_AUTH.
    {DigestCase::Kind::kHmacMd5, "withoutloginkey",
     "1700000000123\"http://purenetworks.com/HNAP1/Login\"", "4CDE0D3D74C4EEA058F560BB7BF1B091"},
    {DigestCase::Kind::kHmacMd5, "Xy7+Bogus/PubKey2AbCs3cret-Pass", "Qm9ndXNDaGFsbGVuZ2Ux",
     "555581F47D9EFE5C42EBF14FA5827B08"},
    {DigestCase::Kind::kHmacMd5, "555581F47D9EFE5C42EBF14FA5827B08", "Qm9ndXNDaGFsbGVuZ2Ux",
     "AB617DE7414DC376F92460D08819E8D2"},
    {DigestCase::Kind::kHmacMd5, "555581F47D9EFE5C42EBF14FA5827B08",
     "1700000000456\"http://purenetworks.com/HNAP1/Login\"", "BC68640FEACCBB0726C64AD379AD5FE3"},
    {DigestCase::Kind::kHmacMd5, "555581F47D9EFE5C42EBF14FA5827B08",
     "1700000001789\"http://purenetworks.com/HNAP1/GetMultipleHNAPs\"",
     "A9BF3AA15ECF20F352E2AFFF7F1A9CA6"},
    {DigestCase::Kind::kHmacSha256, "withoutloginkey",
     "1700000000123\"http://purenetworks.com/HNAP1/Login\"",
     "F6ECD2935DB90941A9ECA6E67396578F305053D22688F9A2B7314A2A0B5B8AEC"},
    {DigestCase::Kind::kHmacSha256, "Xy7+Bogus/PubKey2AbCs3cret-Pass", "Qm9ndXNDaGFsbGVuZ2Ux",
     "82C1B063834F9BD59C958C7CD9C2D74F393024750ADCA2E89EA8FA2451933069"},
    {DigestCase::Kind::kHmacSha256,
     "82C1B063834F9BD59C958C7CD9C2D74F393024750ADCA2E89EA8FA2451933069", "Qm9ndXNDaGFsbGVuZ2Ux",
     "2F83ABD3ED43C8D392C61F95C90053AAA86A7A1AE22B9C5768D944919F1C9F8F"},
    {DigestCase::Kind::kHmacSha256,
     "82C1B063834F9BD59C958C7CD9C2D74F393024750ADCA2E89EA8FA2451933069",
     "1700000000456\"http://purenetworks.com/HNAP1/Login\"",
     "F2CEB31682353129AF6322B5FAC61B225C1946B64639445A4436D452B45DE3EB"},
    {DigestCase::Kind::kHmacSha256,
     "82C1B063834F9BD59C958C7CD9C2D74F393024750ADCA2E89EA8FA2451933069",
     "1700000001789\"http://purenetworks.com/HNAP1/GetMultipleHNAPs\"",
     "5D8E39AD0F46C9DA954D18F61EDD7DB7BF24FBA419D657B329E6C3D780F2C950"},
    // A key longer than the hash's block is hashed first.
    {DigestCase::Kind::kHmacMd5, std::string(80, '\xaa'),
     "Test Using Larger Than Block-Size Key - Hash Key First", "6B1AB7FE4BD7BF8F0B62E6CE61B9D0CD"},
    {DigestCase::Kind::kHmacSha256, std::string(131, '\xaa'),
     "Test Using Larger Than Block-Size Key - Hash Key First",
     "60E431591EE0B67F0D8A26AACBF5B77F8E0BC6213728C5140546040F0EE37F54"},
    // Empty key and message.
    {DigestCase::Kind::kHmacMd5, "", "", "74E6F7298A9C2D168935F58C001BAD88"},
    {DigestCase::Kind::kHmacSha256, "", "",
     "B613679A0814D9EC772F95D778C35FC5FF1697C493715653C6C712144292C5AD"},
    {DigestCase::Kind::kSha256, "", "abc",
     "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    {DigestCase::Kind::kSha256, "", "",
     "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
};

struct Base64Case {
  std::string bytes;
  const char* text;
};

inline const Base64Case kBase64Cases[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\xff\xfe\x00", 3), "//4A"},
};
