#include "run/detect_family.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "modem/families/families.h"
#include "page_files.h"
#include "tests/run/fake_modem.h"

namespace {

const char kHost[] = "127.0.0.1:8080";

Deadline Later() { return std::chrono::steady_clock::now() + std::chrono::seconds(10); }

TEST(DetectFamilyTest, EachFamilyFoundByItsPageOrItsLogin) {
  const struct {
    const char* served;   // null: nothing but 404s
    bool challenge;       // the page asks for a login
    const char* found;    // null: none
    bool asks_for_login;  // found by its login
    std::size_t requests;
  } cases[] = {
      {"sb6141", false, "sb6141", false, 1},
      {"sb6183", false, "sb6183", false, 2},
      {"sb6190", false, "sb6190", false, 3},
      {"sb8200", false, "sb8200", false, 4},
      {"cm820b", false, "cm820b", false, 5},
      {"tc4400", true, "tc4400", true, 4},
      // Some units serve the page without asking.
      {"tc4400", false, "tc4400", false, 4},
      {"cm600", true, "cm600", true, 6},
      {"cm600", false, "cm600", false, 6},
      {"c3700", true, "c3700", true, 7},
      {"c3700", false, "c3700", false, 7},
      {"mb7621", false, "mb7621", false, 8},
      // Its login page, found without credentials.
      {"mb8611", false, "mb8611", false, 9},
      {nullptr, false, nullptr, false, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.served ? c.served : "nothing") + (c.challenge ? " (401)" : ""));
    FakeModem modem;
    if (c.served != nullptr) modem.Serve(c.served, c.challenge ? "s3cret" : "");
    const Detection detection = DetectFamily(modem, kHost, Later(), {}, AllFamilies());
    EXPECT_EQ(detection.family != nullptr ? std::string(detection.family->name) : "none",
              c.found != nullptr ? c.found : "none");
    EXPECT_EQ(modem.requested.size(), c.requests);
    EXPECT_EQ(modem.with_login, 0) << "credentials sent before the family was known";
    ASSERT_EQ(detection.steps.size(), c.requests);
    EXPECT_EQ(detection.steps.back().family, c.found != nullptr ? c.found : "");
    EXPECT_EQ(detection.steps.back().asks_for_login, c.asks_for_login);
    for (std::size_t i = 0; i + 1 < detection.steps.size(); ++i) {
      EXPECT_EQ(detection.steps[i].family, "") << detection.steps[i].path;
    }
    // Every page fetched comes back once, the found one last.
    ASSERT_EQ(detection.pages.size(), c.requests);
    if (c.found != nullptr && !c.challenge) {
      const FetchedPage* page = detection.PageAt(std::string(detection.family->paths.front()));
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page, &detection.pages.back());
      EXPECT_EQ(page->body.size(), modem.answers[page->path].body.size());
    }
  }
}

TEST(DetectFamilyTest, ARedirectPageLeadsToTheLoginPageWhichAloneTells) {
  const std::string redirect(PageBody("cm2000/redirect.html"));
  const std::string form(PageBody("cm2000/Login.htm"));
  const std::string landing =
      "<html><head><title>Welcome</title></head><body><p>Please <a href=\"/Login.htm\">log "
      "in</a> to manage this device.</p></body></html>";
  const struct {
    const char* name;
    std::string data_page;   // at /DocsisStatus.htm
    std::string login_page;  // at /Login.htm ("": 404)
    const char* found;       // null: none
  } cases[] = {
      {"the CM2000", redirect, form, "c3700"},
      {"a redirect to a page without the form", redirect, redirect, nullptr},
      {"a redirect to nothing", redirect, "", nullptr},
      {"a landing page naming the path", landing, form, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeModem modem;
    modem.answers["/DocsisStatus.htm"] = {200, c.data_page, false, ""};
    if (!c.login_page.empty()) modem.answers["/Login.htm"] = {200, c.login_page, false, ""};
    const Detection detection = DetectFamily(modem, kHost, Later(), {}, AllFamilies());
    EXPECT_EQ(detection.family != nullptr ? std::string(detection.family->name) : "none",
              c.found != nullptr ? c.found : "none");
    EXPECT_EQ(modem.with_login, 0);
    const bool followed = c.data_page == redirect;
    EXPECT_EQ(detection.PageAt("/Login.htm") != nullptr, followed);
    // Only the page that told the family keeps its body.
    for (const FetchedPage& page : detection.pages) {
      const bool told = c.found != nullptr && page.path == "/Login.htm";
      EXPECT_EQ(page.body.empty(), !told) << page.path;
    }
    if (c.found != nullptr) {
      EXPECT_EQ(detection.steps.back().path, "/Login.htm");
      EXPECT_TRUE(detection.steps.back().shows_login_page);
    }
  }
}

TEST(DetectFamilyTest, NeverFetchesAPageTwice) {
  FakeModem modem;
  modem.Serve("c3700", "s3cret");
  // The run already had two of the paths: a 404, and another family's page
  // is its page there.
  std::vector<FetchedPage> seen(2);
  seen[0].path = "/RgConnect.asp";
  seen[0].fetch.responded = true;
  seen[0].fetch.http_status = 404;
  seen[1].path = "/cgi-bin/status";
  seen[1].fetch.responded = true;
  seen[1].fetch.http_status = 200;
  const std::string_view sb6190 = PageBody("sb6190/cgi-bin/status");
  seen[1].body.assign(sb6190.begin(), sb6190.end());

  Detection detection = DetectFamily(modem, kHost, Later(), seen, AllFamilies());
  ASSERT_NE(detection.family, nullptr);
  EXPECT_EQ(detection.family->name, "sb6190");
  EXPECT_TRUE(modem.requested.empty());
  ASSERT_EQ(detection.steps.size(), 1u);
  EXPECT_TRUE(detection.steps[0].earlier);
  EXPECT_EQ(detection.steps[0].path, "/cgi-bin/status");

  seen.pop_back();
  detection = DetectFamily(modem, kHost, Later(), seen, AllFamilies());
  ASSERT_NE(detection.family, nullptr);
  EXPECT_EQ(detection.family->name, "c3700");
  EXPECT_EQ(modem.requested.size(), 6u);
  for (const std::string& url : modem.requested) {
    EXPECT_EQ(url.find("/RgConnect.asp"), std::string::npos);
  }
  EXPECT_EQ(detection.pages.size(), 7u);
}

TEST(DetectFamilyTest, StopsWhenNobodyAnswersOrTimeIsUp) {
  FakeModem silent;
  silent.silent = true;
  Detection detection = DetectFamily(silent, kHost, Later(), {}, AllFamilies());
  EXPECT_EQ(detection.family, nullptr);
  EXPECT_EQ(silent.requested.size(), 1u);

  FakeModem late;
  late.Serve("c3700");
  detection = DetectFamily(late, kHost, std::chrono::steady_clock::now(), {}, AllFamilies());
  EXPECT_EQ(detection.family, nullptr);
  EXPECT_TRUE(late.requested.empty());
}

TEST(DetectFamilyTest, AChallengeTellsOnlyAFamilyThatAsksThere) {
  // A 401 where no family asks for a login, or a page that is not the
  // family's, tells nothing.
  FakeModem modem;
  modem.answers["/cmSignalData.htm"] = {401, "", true, ""};
  modem.answers["/RgConnect.asp"] = {200, "<html><title>Login</title></html>", false, ""};
  modem.answers["/cmconnectionstatus.html"] = {401, "", false, ""};  // no Basic challenge
  const Detection detection = DetectFamily(modem, kHost, Later(), {}, AllFamilies());
  EXPECT_EQ(detection.family, nullptr);
  EXPECT_EQ(modem.requested.size(), 9u);
}

}  // namespace
