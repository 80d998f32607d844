#include "modem/logins/cm2000_login.h"

#include <chrono>

#include "modem/ascii_text.h"
#include "modem/logins/form_encoding.h"
#include "modem/logins/login_page_text.h"
#include "modem/logins/login_steps.h"

namespace {

constexpr char kFormPath[] = "/Login.htm";
constexpr char kDataPath[] = "/DocsisStatus.htm";
constexpr char kLogoutPagePath[] = "/Logout.htm";
// The data page's script function that fills its downstream table.
constexpr char kDataMarker[] = "InitDsTableTagValue";
// The page sent in place of any protected page while logged out is a
// script of a few lines sending the browser to /Login.htm.
constexpr std::size_t kMaxRedirectPageBytes = 1024;

bool IsDataPage(std::string_view body) { return body.find(kDataMarker) != std::string_view::npos; }

const HtmlForm* LoginForm(const std::vector<HtmlForm>& forms) {
  for (const HtmlForm& form : forms) {
    if (EqualsIgnoringAsciiCase(form.name, "loginform")) return &form;
  }
  // Other modems' forms have a loginPassword too, never with loginName.
  for (const HtmlForm& form : forms) {
    bool name = false;
    bool password = false;
    for (const std::string& input : form.input_names) {
      name = name || input == "loginName";
      password = password || input == "loginPassword";
    }
    if (name && password) return &form;
  }
  return nullptr;
}

// The login form itself.
bool IsLoginPage(std::string_view, const HtmlPage&, std::string_view body) {
  return !IsDataPage(body) && LoginForm(ReadForms(body)) != nullptr;
}

// The page sent in place of a protected page while logged out: a script of
// a few lines that sets the location to the login form. A page that merely
// names /Login.htm (a link, a landing page) is not it.
bool LeadsToLoginPage(std::string_view body) {
  if (body.size() >= kMaxRedirectPageBytes || IsDataPage(body)) return false;
  return SetsLocationTo(body, kFormPath);
}

void LogIn(ModemSession& session, const BasicLogin& login, LoginReading& reading,
           bool* login_sent) {
  // The form's action carries a number that changes on every load.
  ByteBuffer answer;
  FetchResult fetch = session.Get(kFormPath, answer);
  if (NoWholeAnswer(session, fetch, "GET /Login.htm", reading)) return;
  const std::vector<HtmlForm> forms = ReadForms(BodyView(answer));
  const HtmlForm* form = LoginForm(forms);
  if (!form) {
    reading.outcome = LoginReading::Outcome::kUnexpected;
    reading.detail =
        "/Login.htm holds no login form (HTTP " + std::to_string(fetch.http_status) + ")";
    return;
  }
  if (!IsSameOriginPath(form->action)) {
    reading.outcome = LoginReading::Outcome::kUnexpected;
    reading.detail = "the login form does not post to a path of the modem's own";
    return;
  }

  answer.clear();
  *login_sent = true;
  std::string body = FormUrlEncoded({{"loginName", login.user}, {"loginPassword", login.password}});
  session.KeepPassword(login);
  session.KeepSecret(body);
  fetch = session.Post(form->action, kFormContentType, std::move(body), answer);
  // A good login redirects to the data page, a refused one elsewhere: the
  // data page tells either way.
  if (NoWholeAnswer(session, fetch, "the login (POST /goform/Login)", reading)) return;

  answer.clear();
  fetch = session.Get(kDataPath, answer);
  if (NoWholeAnswer(session, fetch, "GET /DocsisStatus.htm", reading)) return;
  std::string page = TakeBodyText(answer);
  if (!IsDataPage(page)) {
    reading.outcome = LoginReading::Outcome::kRefused;
    reading.detail = "the status page is still not the data page after logging in";
    return;
  }
  if (NotADataAnswer(fetch, "GET /DocsisStatus.htm", reading)) return;
  reading.outcome = LoginReading::Outcome::kRead;
  reading.bodies.push_back(std::move(page));
}

// The logout page's script submits its form only while a session is open
// (unAuth '0'), with the browser's clock in milliseconds.
bool LogOut(ModemSession& session) {
  session.StartLogout();
  ByteBuffer answer;
  if (!session.Get(kLogoutPagePath, answer).responded) return false;
  const std::string page = BodyText(answer);
  if (ScriptAssignment(page, "unAuth") != "0") return true;
  for (const HtmlForm& form : ReadForms(page)) {
    bool has_time = false;
    for (const std::string& input : form.input_names) has_time = has_time || input == "nowTime";
    if (!has_time || !IsSameOriginPath(form.action)) continue;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const std::string time = std::to_string(now.count());
    answer.clear();
    return session.Post(form.action, kFormContentType, FormUrlEncoded({{"nowTime", time}}), answer)
        .responded;
  }
  return false;
}

LoginReading Read(ModemSession& session, const BasicLogin& login) {
  LoginReading reading;
  bool login_sent = false;
  LogIn(session, login, reading, &login_sent);
  if (login_sent && reading.outcome != LoginReading::Outcome::kCertificateRefused) {
    reading.logged_out = LogOut(session);
  }
  return reading;
}

}  // namespace

const PageLogin& Cm2000Login() {
  static const PageLogin login{"form", false, kFormPath, IsLoginPage, Read, LeadsToLoginPage};
  return login;
}
