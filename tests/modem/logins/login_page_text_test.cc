#include "modem/logins/login_page_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadForms, TakesEachFormsAttributesAndInputs) {
  const std::string body =
      "<!-- <form name=old action=\"/goform/Login?id=1\"><input name=stale></form> -->\n"
      "<FORM name=\"loginform\" method=POST action='/goform/Login?id=1234&amp;x=1'>\n"
      "<input type=text name=loginName><INPUT type=\"password\" name=\"loginPassword\"/>\n"
      "<input type=submit value=Login></form>\n"
      "<form id=\"login_form\" action=\"##\"><input name=\"username\"><input name='ar_nonce' "
      "type=hidden>\n"
      "<form action=/goform/login\n";
  const std::vector<HtmlForm> forms = ReadForms(body);
  ASSERT_EQ(forms.size(), 3u);
  EXPECT_EQ(forms[0].name, "loginform");
  EXPECT_EQ(forms[0].method, "POST");
  EXPECT_EQ(forms[0].action, "/goform/Login?id=1234&x=1");
  EXPECT_EQ(forms[0].input_names, (std::vector<std::string>{"loginName", "loginPassword"}));
  EXPECT_EQ(forms[1].id, "login_form");
  EXPECT_EQ(forms[1].action, "##");
  // An unclosed form runs to the next one.
  EXPECT_EQ(forms[1].input_names, (std::vector<std::string>{"username", "ar_nonce"}));
  EXPECT_EQ(forms[2].action, "/goform/login");
  EXPECT_TRUE(forms[2].input_names.empty());
  EXPECT_TRUE(ReadForms("<formula> <p>no form</p>").empty());
}

TEST(HasFormPostingTo, NeedsTheActionAndTheInput) {
  const std::string body =
      "<form action=/goform/login method=POST name=\"login\"><input name=loginUsername>"
      "<input name=loginPassword type=password></form>";
  EXPECT_TRUE(HasFormPostingTo(body, "/goform/login", "loginPassword"));
  EXPECT_TRUE(HasFormPostingTo(body, "/GOFORM/LOGIN", "loginPassword"));
  EXPECT_FALSE(HasFormPostingTo(body, "/goform/login", "password"));
  EXPECT_FALSE(HasFormPostingTo(body, "login_cgi", "loginPassword"));
}

TEST(ScriptAssignment, FindsTheFirstAssignment) {
  const struct {
    const char* body;
    const char* variable;
    const char* value;  // null: none
  } cases[] = {
      {"var unAuth = '0';", "unAuth", "0"},
      {"var unAuth=\"1\";", "unAuth", "1"},
      {"unAuth = 0;\nunAuth = 1;", "unAuth", "0"},
      {"if (unAuth == '0') x(); var unAuth='5';", "unAuth", "5"},
      {"var isunAuth = '0'; top.unAuth = '1'; var unAuth2 = '2';", "unAuth", nullptr},
      {"var unAuth = '0", "unAuth", nullptr},
      {"no script here", "unAuth", nullptr},
  };
  for (const auto& c : cases) {
    const auto value = ScriptAssignment(c.body, c.variable);
    if (c.value) {
      EXPECT_EQ(value, c.value) << c.body;
    } else {
      EXPECT_FALSE(value) << c.body;
    }
  }
}

TEST(IsSameOriginPath, OnlyPathsAtTheModem) {
  EXPECT_TRUE(IsSameOriginPath("/goform/Login?id=1946023918"));
  EXPECT_TRUE(IsSameOriginPath("/"));
  for (const char* action :
       {"", "goform/Login", "//evil.example/x", "/\\evil", "http://a/b",
        "https://127.0.0.1/goform/Login", "/a b", "/a\nb", "/a#b", "/caf\xc3\xa9"}) {
    EXPECT_FALSE(IsSameOriginPath(action)) << action;
  }
}

}  // namespace
