/*
 * Checks the HNAP detection helpers against saved modem pages and hand-built bodies. They cover
 * which model set a login page belongs to, which HMAC a login script or firmware version implies,
 * and how the pre-login device status reply is read. ModelsOfPage loads a saved page, parses its
 * tables and passes both the tables and the raw body to HnapLoginPageModels. Every helper here
 * reports an unknown case as std::nullopt rather than as a default.
 */
#include "modem/logins/hnap_detection.h"

#include <gtest/gtest.h>

#include "page_files.h"

namespace {

// Fails the test when the saved page is missing but still runs detection, because an empty body
// would otherwise pass every nullopt expectation below without testing anything.
std::optional<HnapModels> ModelsOfPage(std::string_view name) {
  const std::string_view body = PageBody(name);
  EXPECT_FALSE(body.empty()) << name;
  return HnapLoginPageModels(ReadHtmlTables(body), body);
}

TEST(HnapDetectionTest, TellsTheLoginPagesOfBothModelSets) {
  EXPECT_EQ(ModelsOfPage("mb8611/Login.html"), HnapModels::kMb86xx);
  EXPECT_EQ(ModelsOfPage("s33/Login.html"), HnapModels::kS3x);
  // Other modems' pages, and the HNAP modems' other files.
  for (const char* other : {"sb8200/cmconnectionstatus.html", "sb6190/cgi-bin/status",
                            "mb8611/js/initialJS.js", "s33/hnap/GetMultipleHNAPs.json"}) {
    EXPECT_EQ(ModelsOfPage(other), std::nullopt) << other;
  }
}

// Hand-built bodies test each clue alone. The kMb86xx form also needs a model in its title, while
// the kS3x form, told by its loginWAP input, matches under a plain Login title. Without the two
// HNAP scripts, or with only some of the inputs, neither set matches.
TEST(HnapDetectionTest, ThePageMustHaveTheModelsForm) {
  const std::string scripts =
      "<script src=\"js/SOAP/SOAPAction.js?V=M2\"></script>"
      "<script src=\"js/Login.js?V=M2\"></script>";
  const struct {
    std::string body;
    std::optional<HnapModels> models;
  } cases[] = {
      {"<title>MB8600</title>" + scripts +
           "<input id=loginUsername><input id=loginPassword><input id=LoginApply>",
       HnapModels::kMb86xx},
      // The MB86xx form under a title of no model.
      {"<title>Login</title>" + scripts +
           "<input id=loginUsername><input id=loginPassword><input id=LoginApply>",
       std::nullopt},
      {"<title>Login</title>" + scripts + "<input id=loginUsername><input id=loginWAP>",
       HnapModels::kS3x},
      // The form without the HNAP scripts.
      {"<title>Login</title><input id=loginUsername><input id=loginWAP>", std::nullopt},
      {"<title>MB8611</title>" + scripts + "<input id=loginUsername>", std::nullopt},
  };
  for (const auto& c : cases) {
    // The cases share one EXPECT, so the trace names the body that failed.
    SCOPED_TRACE(c.body);
    EXPECT_EQ(HnapLoginPageModels(ReadHtmlTables(c.body), c.body), c.models);
  }
}

// Only the HMAC function named in the script is read, and its spelling differs in case between md5
// and SHA256. A script or empty text that names neither gives nullopt, not a default HMAC.
TEST(HnapDetectionTest, TheHmacFromTheLoginScripts) {
  EXPECT_EQ(HnapHmacOfScript(PageBody("mb8611/js/initialJS.js")), HnapHmac::kMd5);
  EXPECT_EQ(HnapHmacOfScript(PageBody("s33/js/initialJS.js")), HnapHmac::kSha256);
  EXPECT_EQ(HnapHmacOfScript("var x = hex_hmac_md5(key, message);"), HnapHmac::kMd5);
  EXPECT_EQ(HnapHmacOfScript("x = hex_hmac_SHA256(key, message);"), HnapHmac::kSha256);
  EXPECT_EQ(HnapHmacOfScript("function initialPage() {}"), std::nullopt);
  EXPECT_EQ(HnapHmacOfScript(""), std::nullopt);
}

// The firmware line decides: TB01 gives MD5 and AT01 gives SHA-256, even after a leading space. A
// bare AT01 with nothing after it, another line's version and empty text give nullopt.
TEST(HnapDetectionTest, TheHmacFromTheFirmwareVersion) {
  EXPECT_EQ(HnapHmacOfFirmware("TB01.03.001.10_012022_212.S3"), HnapHmac::kMd5);
  EXPECT_EQ(HnapHmacOfFirmware(" AT01.01.010.042324_S3.04.735"), HnapHmac::kSha256);
  EXPECT_EQ(HnapHmacOfFirmware("8611-19.2.18"), std::nullopt);
  EXPECT_EQ(HnapHmacOfFirmware("AT01"), std::nullopt);
  EXPECT_EQ(HnapHmacOfFirmware(""), std::nullopt);
}

// Reads a saved pre-login status reply end to end. Its model name must map to kS3x and its
// firmware version to SHA-256. An empty HnapReply must give no status at all rather than one with
// empty fields.
TEST(HnapDetectionTest, TheS34DeviceStatusBeforeLogin) {
  const std::optional<HnapReply> reply =
      ReadHnapReply(PageBody("s33/hnap/GetArrisDeviceStatus.json"));
  ASSERT_TRUE(reply.has_value());
  const std::optional<HnapDeviceStatus> status = HnapDeviceStatusOf(*reply);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->model, "S34");
  EXPECT_EQ(HnapModelsOfName(status->model), HnapModels::kS3x);
  EXPECT_EQ(HnapHmacOfFirmware(status->firmware_version), HnapHmac::kSha256);
  EXPECT_FALSE(HnapDeviceStatusOf(HnapReply{}).has_value());
}

// Names match regardless of case, and a suffix such as v3 does not stop a match. A model of
// neither set, or a page title such as Login, gives nullopt.
TEST(HnapDetectionTest, ModelNames) {
  EXPECT_EQ(HnapModelsOfName("MB8611"), HnapModels::kMb86xx);
  EXPECT_EQ(HnapModelsOfName("mb8600"), HnapModels::kMb86xx);
  EXPECT_EQ(HnapModelsOfName("S33v3"), HnapModels::kS3x);
  EXPECT_EQ(HnapModelsOfName("S34"), HnapModels::kS3x);
  EXPECT_EQ(HnapModelsOfName("MB7621"), std::nullopt);
  EXPECT_EQ(HnapModelsOfName("Login"), std::nullopt);
}

}  // namespace
