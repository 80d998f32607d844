// The HNAP login's signatures, keys and bodies against the worked example.
#include "modem/logins/hnap_requests.h"

#include <gtest/gtest.h>

#include "modem/logins/hnap_signature.h"

namespace {

// The worked example's inputs, the same values that the login test's kChallengeReply carries once
// it is JSON-decoded.
constexpr char kChallenge[] = "Qm9ndXNDaGFsbGVuZ2Ux";
constexpr char kPublicKey[] = "Xy7+Bogus/PubKey2AbC";
constexpr char kPassword[] = "s3cret-Pass";

// Each HMAC recomputes the whole chain. Step 1 is signed with the fixed pre-login key.
// DeriveHnapKeys turns the public key, password and challenge into the private key and the
// LoginPassword. The private key then signs step 2 and the data call at their own times.
TEST(HnapRequestsTest, WorkedExampleInBothHmacs) {
  struct Case {
    HnapHmac hmac;
    const char* step1_auth;
    const char* private_key;
    const char* login_password;
    const char* step2_auth;
    const char* data_auth;
  } const cases[] = {
      {HnapHmac::kMd5, "4CDE0D3D74C4EEA058F560BB7BF1B091 1700000000123",
       "555581F47D9EFE5C42EBF14FA5827B08", "AB617DE7414DC376F92460D08819E8D2",
       "BC68640FEACCBB0726C64AD379AD5FE3 1700000000456",
       "A9BF3AA15ECF20F352E2AFFF7F1A9CA6 1700000001789"},
      {HnapHmac::kSha256,
       "F6ECD2935DB90941A9ECA6E67396578F305053D22688F9A2B7314A2A0B5B8AEC 1700000000123",
       "82C1B063834F9BD59C958C7CD9C2D74F393024750ADCA2E89EA8FA2451933069",
       "2F83ABD3ED43C8D392C61F95C90053AAA86A7A1AE22B9C5768D944919F1C9F8F",
       "F2CEB31682353129AF6322B5FAC61B225C1946B64639445A4436D452B45DE3EB 1700000000456",
       "5D8E39AD0F46C9DA954D18F61EDD7DB7BF24FBA419D657B329E6C3D780F2C950 1700000001789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.private_key);
    EXPECT_EQ(HnapAuthValue(c.hmac, kHnapPreLoginKey, "Login", 1700000000123u), c.step1_auth);
    const HnapKeys keys = DeriveHnapKeys(c.hmac, kPublicKey, kPassword, kChallenge);
    EXPECT_EQ(keys.private_key, c.private_key);
    EXPECT_EQ(keys.login_password, c.login_password);
    EXPECT_EQ(HnapAuthValue(c.hmac, keys.private_key, "Login", 1700000000456u), c.step2_auth);
    EXPECT_EQ(HnapAuthValue(c.hmac, keys.private_key, "GetMultipleHNAPs", 1700000001789u),
              c.data_auth);
  }
}

// HnapTime reduces the clock modulo two trillion milliseconds: 3700000000123 wraps to
// 1700000000123, and 2000000000000 wraps to 0.
TEST(HnapRequestsTest, TimeIsUnixMillisecondsModuloTwoTrillion) {
  EXPECT_EQ(HnapTime(1700000000123u), 1700000000123u);
  EXPECT_EQ(HnapTime(2000000000000u), 0u);
  EXPECT_EQ(HnapTime(3700000000123u), 1700000000123u);
  // The signature covers the TIME sent, not the clock's value.
  EXPECT_EQ(HnapAuthValue(HnapHmac::kMd5, kHnapPreLoginKey, "Login", 3700000000123u),
            "4CDE0D3D74C4EEA058F560BB7BF1B091 1700000000123");
  // The header value is the action URL inside literal double quotes.
  EXPECT_EQ(SoapActionValue("Login"), "\"http://purenetworks.com/HNAP1/Login\"");
}

// Bodies must match byte for byte, key order included. The logout always names the user Admin,
// whatever name the login used, and sends an empty password.
TEST(HnapRequestsTest, BodiesAsTheModemsPagesSendThem) {
  EXPECT_EQ(HnapChallengeRequestBody("admin"),
            R"({"Login":{"Action":"request","Username":"admin","LoginPassword":"","Captcha":"",)"
            R"("PrivateLogin":"LoginPassword"}})");
  EXPECT_EQ(HnapLoginBody("admin", "AB617DE7414DC376F92460D08819E8D2"),
            R"({"Login":{"Action":"login","Username":"admin",)"
            R"("LoginPassword":"AB617DE7414DC376F92460D08819E8D2","Captcha":"",)"
            R"("PrivateLogin":"LoginPassword"}})");
  EXPECT_EQ(HnapLogoutBody(),
            R"({"Logout":{"Action":"logout","Username":"Admin","LoginPassword":"","Captcha":"",)"
            R"("PrivateLogin":"LoginPassword"}})");
  EXPECT_EQ(GetMultipleHnapsBody(
                {"GetCustomerStatusDownstreamChannelInfo", "GetCustomerStatusUpstreamChannelInfo"}),
            R"({"GetMultipleHNAPs":{"GetCustomerStatusDownstreamChannelInfo":"",)"
            R"("GetCustomerStatusUpstreamChannelInfo":""}})");
  // A user name is JSON text, whatever it holds; bytes that are not UTF-8
  // do not stop the run.
  EXPECT_EQ(HnapChallengeRequestBody("a\"d\\min"),
            R"({"Login":{"Action":"request","Username":"a\"d\\min","LoginPassword":"",)"
            R"("Captcha":"","PrivateLogin":"LoginPassword"}})");
  // The 0xFF byte is not valid UTF-8 and is replaced by U+FFFD, encoded as EF BF BD, rather than
  // stopping the body.
  EXPECT_NE(HnapChallengeRequestBody("ad\xffmin").find("ad\xef\xbf\xbdmin"), std::string::npos);
}

}  // namespace
