// Each login knows its own login page, and takes no data page, logout page,
// landing page or other login's page for one; the CM2000's redirect page
// only points to its login page.
#include <gtest/gtest.h>

#include <string>

#include "modem/logins/cm2000_login.h"
#include "modem/logins/cm3500b_login.h"
#include "modem/logins/mb7621_login.h"
#include "modem/logins/sb6190_nonce_login.h"
#include "modem/logins/sb8200_token_login.h"
#include "modem/tables/html_table.h"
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
      {"cm2000", Cm2000Login, {"cm2000/Login.htm"}},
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
    "cm2000/redirect.html",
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

// Pages that name the login path without being the modem's login page, on
// every path of something else at the modem's address.
const char* const kLandingPages[] = {
    "<html><head><title>Welcome</title></head><body><p>Please <a href=\"/Login.htm\">log "
    "in</a> to manage this device.</p></body></html>",
    "<html><body><form action=\"/Login.htm\"><input name=user></form></body></html>",
    "<script>var next = \"/Login.htm\";</script>",
};

TEST(LoginPages, NoLoginTakesALandingPageThatNamesItsPath) {
  for (const LoginPages& login : Logins()) {
    const PageLogin& page_login = login.page_login();
    for (const char* page : kLandingPages) {
      EXPECT_FALSE(page_login.is_login_page(page_login.login_path, ReadHtmlTables(page), page))
          << login.login << " on " << page;
      if (page_login.leads_to_login_page != nullptr) {
        EXPECT_FALSE(page_login.leads_to_login_page(page)) << login.login << " on " << page;
      }
    }
  }
}

TEST(LoginPages, Cm2000RedirectPointsToTheLoginPage) {
  const PageLogin& login = Cm2000Login();
  ASSERT_NE(login.leads_to_login_page, nullptr);
  const std::string small = "<script>top.location.href=\"/Login.htm\";</script>";
  const struct {
    std::string body;
    bool leads;
  } cases[] = {
      {std::string(PageBody("cm2000/redirect.html")), true},
      {small, true},
      // A big page that sends the browser there is something else.
      {small + std::string(2048, ' '), false},
      {small + "function InitDsTableTagValue() {}", false},
      {std::string(PageBody("cm2000/Login.htm")), false},
      {std::string(PageBody("cm2000/DocsisStatus.htm")), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(login.leads_to_login_page(c.body), c.leads) << c.body.substr(0, 80);
  }
}

}  // namespace
