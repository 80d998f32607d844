/*
 * Checks the page-reading helpers that logins use to recognise pages. ReadForms pulls each form's
 * name, id, method, action and input names out of raw HTML, within caps on forms and inputs.
 * SetsLocationTo, HasFormPostingTo and ScriptAssignment look for a script redirect, a posting form
 * and a variable's first assignment. IsSameOriginPath tells whether a form action stays at the
 * modem. Each test feeds hand-written HTML or script, so its cases spell out the rules these
 * readers keep.
 */
#include "modem/logins/login_page_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadForms, TakesEachFormsAttributesAndInputs) {
  // The first form sits inside an HTML comment and must be skipped, so the upper-case FORM comes
  // first. The last form is never closed and runs to the end of the body.
  const std::string body =
      "<!-- <form name=old action=\"/goform/Login?id=1\"><input name=stale></form> -->\n"
      "<FORM name=\"loginform\" method=POST action='/goform/Login?id=1234&amp;x=1'>\n"
      "<input type=text name=loginName><INPUT type=\"password\" name=\"loginPassword\"/>\n"
      "<input type=submit value=Login></form>\n"
      "<form id=\"login_form\" action=\"##\"><input name=\"username\"><input name='ar_nonce' "
      "type=hidden>\n"
      "<form action=/goform/login\n";
  const std::vector<HtmlForm> forms = ReadForms(body);
  // Three forms result: the commented one is not counted, while both unclosed ones are.
  ASSERT_EQ(forms.size(), 3u);
  EXPECT_EQ(forms[0].name, "loginform");
  EXPECT_EQ(forms[0].method, "POST");
  // The &amp; in the single-quoted action comes back as a plain &, so attribute values are
  // entity-decoded.
  EXPECT_EQ(forms[0].action, "/goform/Login?id=1234&x=1");
  // The submit input has a value but no name, so only the two named inputs are listed.
  EXPECT_EQ(forms[0].input_names, (std::vector<std::string>{"loginName", "loginPassword"}));
  EXPECT_EQ(forms[1].id, "login_form");
  EXPECT_EQ(forms[1].action, "##");
  // An unclosed form runs to the next one.
  EXPECT_EQ(forms[1].input_names, (std::vector<std::string>{"username", "ar_nonce"}));
  EXPECT_EQ(forms[2].action, "/goform/login");
  EXPECT_TRUE(forms[2].input_names.empty());
  // <formula> starts with the letters of form but is another tag, so it yields no form.
  EXPECT_TRUE(ReadForms("<formula> <p>no form</p>").empty());
}

TEST(ReadForms, EachInputBelongsToOneFormAndTheCapsHold) {
  const struct {
    const char* name;
    std::string body;
    std::size_t forms;
    std::size_t inputs_per_form;  // every form's
  } cases[] = {
      // Forms left open: each ends at the next one, its inputs not the
      // following forms' too.
      {"unclosed forms",
       [] {
         std::string body;
         for (int i = 0; i < 20; ++i) body += "<form action=/a><input name=a><input name=b>";
         return body;
       }(),
       20, 2},
      {"more forms than the cap",
       [] {
         std::string body;
         // Four times kMaxForms forms go in, but only kMaxForms come back, each still holding its
         // one input.
         for (std::size_t i = 0; i < kMaxForms * 4; ++i) body += "<form><input name=x></form>";
         return body;
       }(),
       kMaxForms, 1},
      {"more inputs than the cap",
       "<form>" +
           [] {
             std::string inputs;
             // One form with four times the input cap: its list stops at kMaxFormInputs names.
             for (std::size_t i = 0; i < kMaxFormInputs * 4; ++i) inputs += "<input name=i>";
             return inputs;
           }(),
       1, kMaxFormInputs},
      // Inputs after the last form's end, or before any form, are no one's.
      {"inputs outside forms", "<input name=a><form></form><input name=b>", 1, 0},
      {"a close tag in a comment", "<form><!-- </form> --><input name=a>", 1, 1},
  };
  // Checking every form's input count catches an unclosed form that took a later form's inputs as
  // its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<HtmlForm> forms = ReadForms(c.body);
    ASSERT_EQ(forms.size(), c.forms);
    for (const HtmlForm& form : forms) EXPECT_EQ(form.input_names.size(), c.inputs_per_form);
  }
}

TEST(ReadForms, KeepsOnlyTheAttributesItReadsAndTheFirstOfEach) {
  // The 10000-character value of an unkept attribute must not stop the reader before the action
  // after it. Of two action attributes differing only in case, the first wins, as does the input's
  // first name.
  const std::string body = "<form data-x=\"" + std::string(10000, 'x') +
                           "\" action=/first ACTION=/second name='n' z=1 z=2><input name=a name=b>";
  const std::vector<HtmlForm> forms = ReadForms(body);
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0].action, "/first");
  EXPECT_EQ(forms[0].name, "n");
  EXPECT_EQ(forms[0].input_names, std::vector<std::string>{"a"});
  // A quote never closed takes the rest of the page as its value.
  const std::vector<HtmlForm> open = ReadForms("<form action=\"/a><input name=b></form>");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_TRUE(open[0].input_names.empty());
}

TEST(SetsLocationTo, OnlyAScriptSendingTheBrowserThere) {
  const struct {
    const char* body;
    bool sets;
  } cases[] = {
      {"top.location.href=\"/Login.htm\";", true},
      {"window.location = '/Login.htm';", true},
      {"location.replace(\"/Login.htm\")", true},
      {"document.location.assign( '/Login.htm' )", true},
      {"<a href=\"/Login.htm\">Log in</a>", false},
      {"if (location == \"/Login.htm\") {}", false},
      {"location.href=\"/Login.htm?next=1\"", false},
      {"location.href=\"/Login.html\"", false},
      {"location.href=\"/Login.htm", false},
      {"var x = \"/Login.htm\"; location.href = x;", false},
  };
  // Only an assignment to location, location.href or the like, or a replace or assign call, with
  // exactly the quoted path counts. A link, a comparison, a query, a longer path, an unclosed
  // quote or a variable holding the path does not.
  for (const auto& c : cases) {
    EXPECT_EQ(SetsLocationTo(c.body, "/Login.htm"), c.sets) << c.body;
  }
}

TEST(HasFormPostingTo, NeedsTheActionAndTheInput) {
  const std::string body =
      "<form action=/goform/login method=POST name=\"login\"><input name=loginUsername>"
      "<input name=loginPassword type=password></form>";
  EXPECT_TRUE(HasFormPostingTo(body, "/goform/login", "loginPassword"));
  // The action compares without regard to case, while the input must match a whole input name. A
  // substring such as password is not enough.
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
  // Only a whole-name assignment counts. A comparison is passed over to reach the later var, and
  // prefixed or suffixed names, a property of another object and an unclosed quote give none.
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
  // Only a path beginning with a single slash passes. The empty, relative, protocol-relative and
  // absolute forms below fail, as do a backslash, a space, a newline, a fragment and a non-ASCII
  // byte.
  EXPECT_TRUE(IsSameOriginPath("/goform/Login?id=1946023918"));
  EXPECT_TRUE(IsSameOriginPath("/"));
  for (const char* action :
       {"", "goform/Login", "//evil.example/x", "/\\evil", "http://a/b",
        "https://127.0.0.1/goform/Login", "/a b", "/a\nb", "/a#b", "/caf\xc3\xa9"}) {
    EXPECT_FALSE(IsSameOriginPath(action)) << action;
  }
}

}  // namespace
