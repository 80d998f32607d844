/*
 * Tests how HNAP reply bodies are parsed. ReadHnapReply accepts only a whole, valid JSON object
 * and collects the object-valued members named as responses, both at the top level and inside a
 * GetMultipleHNAPsResponse wrapper. Find looks a response up by its action name without the
 * Response suffix. Field returns only string members, as pointers that are null when a field is
 * absent or not a string.
 */
#include "modem/logins/hnap_replies.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HnapRepliesTest, FindsEachResponseAtEitherLevel) {
  const std::optional<HnapReply> wrapped =
      ReadHnapReply(R"({ "GetMultipleHNAPsResponse": { "GetArrisDeviceStatusResponse": )"
                    R"({ "FirmwareVersion": "AT01.01", "GetArrisDeviceStatusResult": "OK" }, )"
                    R"("GetMultipleHNAPsResult": "OK" } })");
  const std::optional<HnapReply> bare = ReadHnapReply(
      R"({"GetArrisDeviceStatusResponse":{"FirmwareVersion":"AT01.01","Uptime":12}})");
  for (const auto* reply : {&wrapped, &bare}) {
    ASSERT_TRUE(reply->has_value());
    const HnapResponse* status = (*reply)->Find("GetArrisDeviceStatus");
    ASSERT_NE(status, nullptr);
    ASSERT_NE(status->Field("FirmwareVersion"), nullptr);
    EXPECT_EQ(*status->Field("FirmwareVersion"), "AT01.01");
    // Only string fields count.
    EXPECT_EQ(status->Field("Uptime"), nullptr);
    EXPECT_EQ((*reply)->Find("Login"), nullptr);
  }
  // The wrapper is itself a response, found under GetMultipleHNAPs beside the responses it holds.
  ASSERT_NE(wrapped->Find("GetMultipleHNAPs"), nullptr);
  EXPECT_EQ(*wrapped->Find("GetMultipleHNAPs")->Field("GetMultipleHNAPsResult"), "OK");
}

// Escaped slashes come back as plain slashes, and the + stays as it is.
TEST(HnapRepliesTest, JsonEscapesAreDecoded) {
  const std::optional<HnapReply> reply = ReadHnapReply(
      R"({ "LoginResponse": { "Challenge": "Qm9ndXNDaGFsbGVuZ2Ux", "Cookie": "Zx9\/Ab3K", )"
      R"("PublicKey": "Xy7+Bogus\/PubKey2AbC", "LoginResult": "OK" } })");
  ASSERT_TRUE(reply.has_value());
  const HnapResponse* login = reply->Find("Login");
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(*login->Field("Cookie"), "Zx9/Ab3K");
  EXPECT_EQ(*login->Field("PublicKey"), "Xy7+Bogus/PubKey2AbC");
}

// Each of these rejects the whole body rather than giving a partial reply: trailing text, a top
// level that is not an object, invalid UTF-8, nesting 100000 levels deep and an embedded NUL.
TEST(HnapRepliesTest, AnythingButAJsonObjectIsNoReply) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string bodies[] = {
      "",
      "{",
      "<html><title>Login</title></html>",
      R"({"LoginResponse":{"LoginResult":"OK"}} trailing)",
      R"(["LoginResponse"])",
      R"("LoginResponse")",
      "{\"LoginResponse\":{\"LoginResult\":\"O\xff\"}}",
      deep,
      std::string("{\"a\":\"\0\"}", 9),
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(0, 40));
    EXPECT_FALSE(ReadHnapReply(body).has_value());
  }
  // A JSON object without responses is a reply with none.
  const std::optional<HnapReply> empty = ReadHnapReply(R"({"Response":"x","aResponse":[1]})");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->responses.empty());
}

// Matching is exact and case-sensitive. OK_CHANGED counts as kOk, while lowercase ok, an empty
// value and OK with a trailing space all fall to kOther.
TEST(HnapRepliesTest, LoginResults) {
  const struct {
    const char* value;
    HnapLoginResult result;
  } cases[] = {
      {"OK", HnapLoginResult::kOk},         {"OK_CHANGED", HnapLoginResult::kOk},
      {"FAILED", HnapLoginResult::kFailed}, {"LOCKUP", HnapLoginResult::kLockedOut},
      {"REBOOT", HnapLoginResult::kReboot}, {"ERROR", HnapLoginResult::kOther},
      {"ok", HnapLoginResult::kOther},      {"", HnapLoginResult::kOther},
      {"OK ", HnapLoginResult::kOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(HnapLoginResultOf(c.value), c.result);
  }
}

}  // namespace
