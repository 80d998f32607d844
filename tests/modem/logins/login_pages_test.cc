// Each login knows its own login page (and the CM2000's redirect page), and
// takes no data page, logout page or other login's page for one.
#include <gtest/gtest.h>

#include <string>

#include "modem/families/html_table.h"
#include "modem/logins/cm2000_login.h"
#include "modem/logins/cm3500b_login.h"
#include "modem/logins/mb7621_login.h"
#include "modem/logins/sb6190_nonce_login.h"
#include "modem/logins/sb8200_token_login.h"
#include "page_files.h"

namespace {

struct LoginPages {
  const char* login;
  const PageLogin& (*page_login)();
  std::vector<const char*> login_pages;  // below tests/modem/families/pages
};

const std::vector<LoginPages>& Logins() {
  static const std::vector<LoginPages> logins = {
      {"mb7621", Mb7621Login, {"mb7621/login.asp"}},
      {"sb8200 token", Sb8200TokenLogin, {"sb8200-token/login.html"}},
      {"sb6190 nonce", Sb6190NonceLogin, {"sb6190-nonce/login.html"}},
      {"cm3500b", Cm3500bLogin, {"cm3500b/login.html"}},
      {"cm2000", Cm2000Login, {"cm2000/Login.htm", "cm2000/redirect.html"}},
  };
  return logins;
}

// Pages no login may take for its login page.
constexpr const char* kOtherPages[] = {
    "mb7621/MotoConnection.asp",
    "mb7621/logout.asp",
    "sb8200-token/cmconnectionstatus.html",
    "sb8200/cmconnectionstatus.html",
    "sb6190-nonce/cgi-bin/status",
    "sb6190/cgi-bin/status",
    "cm3500b/cgi-bin/status_cgi",
    "cm820b/cgi-bin/status_cgi",
    "cm2000/DocsisStatus.htm",
    "cm2000/Logout.htm",
    "c3700/DocsisStatus.htm",
    "sb6141/cmSignalData.htm",
    "sb6183/RgConnect.asp",
    "tc4400/cmconnectionstatus.html",
    "cm600/DocsisStatus.asp",
};

bool Takes(const PageLogin& login, std::string_view name) {
  const std::string_view body = PageBody(name);
  EXPECT_FALSE(body.empty()) << name;
  return login.is_login_page(login.login_path, ReadHtmlTables(body), body);
}

TEST(LoginPages, EachLoginKnowsOnlyItsOwnPage) {
  for (const LoginPages& login : Logins()) {
    const PageLogin& page_login = login.page_login();
    for (const LoginPages& other : Logins()) {
      for (const char* page : other.login_pages) {
        EXPECT_EQ(Takes(page_login, page), &other == &login) << login.login << " on " << page;
      }
    }
    for (const char* page : kOtherPages) {
      EXPECT_FALSE(Takes(page_login, page)) << login.login << " on " << page;
    }
  }
}

TEST(LoginPages, Cm2000RedirectOnlyWhenSmall) {
  const PageLogin& login = Cm2000Login();
  const std::string small = "<script>top.location.href=\"/Login.htm\";</script>";
  EXPECT_TRUE(login.is_login_page("/", ReadHtmlTables(small), small));
  // A big page that merely links to the login form is something else.
  const std::string big = small + std::string(2048, ' ');
  EXPECT_FALSE(login.is_login_page("/", ReadHtmlTables(big), big));
  const std::string data = small + "function InitDsTableTagValue() {}";
  EXPECT_FALSE(login.is_login_page("/", ReadHtmlTables(data), data));
}

}  // namespace
