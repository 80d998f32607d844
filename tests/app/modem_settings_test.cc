/*
 * Checks how a modem family and a login are chosen from settings. A fixed kKnown list pins down
 * case-insensitive matching and the text that lists the names. The built-in list from
 * KnownModelNames must resolve every family and model. ChooseLogin is fed environment values plus
 * a password file's text, and is checked for its defaults, its conflicts and errors that never
 * quote the password.
 */
#include "app/modem_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each pair is a name and its family. A name equal to its family lists alone, and a different name
// is a model, printed in parentheses after its family.
const std::vector<ModelName> kKnown = {
    {"cgi-status", "cgi-status"}, {"sb8200", "sb8200"}, {"tc4400", "tc4400"},
    {"TC4400AM", "tc4400"},       {"c3700", "c3700"},   {"C7000v2", "c3700"},
};

TEST(ModemSettingsTest, AModelOrFamilyInAnyCase) {
  const struct {
    const char* value;
    const char* family;  // null: unknown
  } cases[] = {
      {"sb8200", "sb8200"},         {"SB8200", "sb8200"},
      {"tc4400am", "tc4400"},       {"c7000V2", "c3700"},
      {"CGI-Status", "cgi-status"}, {"sb820", nullptr},
      {"sb8200 ", nullptr},         {"", nullptr},
      {"c3700-100NAS", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The value "unchanged" shows that a failed choice leaves |family| as it was.
    std::string family = "unchanged";
    EXPECT_EQ(ChooseFamily(c.value, kKnown, family), c.family != nullptr);
    EXPECT_EQ(family, c.family != nullptr ? c.family : "unchanged");
  }
  EXPECT_EQ(KnownNamesText(kKnown), "cgi-status, sb8200, tc4400 (TC4400AM), c3700 (C7000v2)");
}

TEST(ModemSettingsTest, EveryFamilyAndModelIsKnown) {
  const std::vector<ModelName> known = KnownModelNames();
  const struct {
    const char* name;
    const char* family;
  } cases[] = {
      {"cgi-status", "cgi-status"}, {"sb6141", "sb6141"}, {"SB6183", "sb6183"},
      {"sb6190", "sb6190"},         {"sb8200", "sb8200"}, {"cm820b", "cm820b"},
      {"TM1602A", "cm820b"},        {"tc4400", "tc4400"}, {"tc4400am", "tc4400"},
      {"CM600", "cm600"},           {"c3700", "c3700"},   {"C7000V2", "c3700"},
      {"cm1200", "c3700"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string family;
    EXPECT_TRUE(ChooseFamily(c.name, known, family));
    EXPECT_EQ(family, c.family);
  }
  // rfind with position 0 only tests the start of the text, so only the order of the first six
  // families is fixed and later entries may change.
  EXPECT_EQ(KnownNamesText(known).rfind("cgi-status, sb6141, sb6183, sb6190, sb8200, cm820b", 0),
            0u)
      << KnownNamesText(known);
}

TEST(ModemSettingsTest, UserAndPassword) {
  // The variables are user, password and password file in that order; |file_content| is passed as
  // the text read from that file.
  const struct {
    const char* name;
    LoginVariables variables;
    std::string file_content;
    bool ok;
    const char* user;
    const char* password;
    bool has_password;
  } cases[] = {
      {"nothing set: admin, no password", {}, "", true, "admin", "", false},
      {"password", {nullptr, "s3cret", nullptr}, "", true, "admin", "s3cret", true},
      {"user and password", {"root", "s3cret", nullptr}, "", true, "root", "s3cret", true},
      {"an empty password is one", {nullptr, "", nullptr}, "", true, "admin", "", true},
      {"file: its line end dropped",
       {nullptr, nullptr, "/f"},
       "s3 cret\n",
       true,
       "admin",
       "s3 cret",
       true},
      {"file: CR LF dropped, inner spaces kept",
       {nullptr, nullptr, "/f"},
       " p w \r\n\r\n",
       true,
       "admin",
       " p w ",
       true},
      {"file: empty", {nullptr, nullptr, "/f"}, "", true, "admin", "", true},
      {"both password variables", {nullptr, "a", "/f"}, "b", false, "", "", false},
      {"a colon in the user", {"ad:min", "a", nullptr}, "", false, "", "", false},
      {"a line end in the user", {"admin\r\nX: y", "a", nullptr}, "", false, "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BasicLogin login;
    bool has_password = false;
    std::string error;
    // ASSERT rather than EXPECT, so that a wrong result does not go on to check fields that were
    // never filled.
    ASSERT_EQ(ChooseLogin(c.variables, c.file_content, login, has_password, error), c.ok);
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      // The error names the setting, never the password.
      if (c.variables.password != nullptr) {
        // The password with a quote in front would mean the error quoted the value, so only the
        // setting's name may appear.
        EXPECT_EQ(error.find(std::string("\"") + c.variables.password), std::string::npos);
      }
      continue;
    }
    EXPECT_EQ(login.user, c.user);
    EXPECT_EQ(login.password, c.password);
    // has_password tells an empty password that was given apart from none given: "nothing set" and
    // "an empty password" both leave "" but differ here.
    EXPECT_EQ(has_password, c.has_password);
  }
}

}  // namespace
