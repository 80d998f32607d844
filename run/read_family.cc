#include "run/read_family.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>

#include "modem/families/html_table.h"
#include "modem/logins/page_login.h"
#include "modem/modem_address.h"
#include "store/certificate_pin.h"

namespace {

using Outcome = FamilyReading::Outcome;

// What |page|, fetched from |family|'s |path|, is.
Outcome Judge(const Family& family, const FetchedPage& page) {
  const FetchResult& fetch = page.fetch;
  if (!fetch.responded) return Outcome::kNoResponse;
  if (fetch.asks_for_basic_login) {
    return family.basic_authentication ? Outcome::kLoginRefused : Outcome::kNotItsPage;
  }
  if (fetch.http_status == 404) return Outcome::kNotItsPage;
  if (fetch.http_status != 200) return Outcome::kUnreadable;
  // A body cut anywhere may end inside a cell.
  if (!fetch.whole) return Outcome::kUnreadable;
  const std::string_view body = BodyView(page.body);
  if (!family.is_its_page(page.path, ReadHtmlTables(body), body)) return Outcome::kNotItsPage;
  return Outcome::kRead;
}

const FetchedPage* Find(const std::vector<FetchedPage>& pages, std::string_view path) {
  for (const FetchedPage& page : pages) {
    if (page.path == path) return &page;
  }
  return nullptr;
}

// Whether |page| answered as |family|'s login page.
bool IsLoginPage(const Family& family, const FetchedPage& page) {
  if (family.login == nullptr || !page.fetch.responded || !page.fetch.whole) return false;
  const std::string_view body = BodyView(page.body);
  return family.login->is_login_page(page.path, ReadHtmlTables(body), body);
}

// Where a modem whose login is spoken over HTTPS wants it, when |page|
// (fetched over plain HTTP) says so; empty otherwise.
std::string HttpsOriginFor(const Family& family, const FetchedPage& page,
                           const std::string& modem_host) {
  if (family.login == nullptr || !family.login->https_only) return std::string();
  return HttpsOriginAfter({&page.fetch}, modem_host);
}

// Where |page|, its login page, answered: its origin when that is on the
// modem, else the modem's own HTTP origin.
std::string LoginPageOrigin(const FetchedPage& page, const std::string& modem_host) {
  const std::string origin = ModemOrigin(page.fetch.final_url, modem_host);
  return origin.empty() ? "http://" + modem_host : origin;
}

// The share of the time left that the login and the data pages leave the
// logout: a fifth, at most a second.
constexpr std::chrono::milliseconds kLongestLogoutShare{1000};

// How long a login waits for another run's session to end: two thirds of
// the time left, so that the login, the data pages and the logout still
// have the rest.
Deadline SessionLockDeadline(Deadline deadline) {
  const auto now = std::chrono::steady_clock::now();
  return deadline <= now ? now : now + (deadline - now) * 2 / 3;
}

Deadline DataDeadline(Deadline deadline) {
  const auto left =
      std::max(Deadline::duration::zero(), deadline - std::chrono::steady_clock::now());
  return deadline - std::min<Deadline::duration>(left / 5, kLongestLogoutShare);
}

// Logs in at |origin|, reads the data pages and logs out, once.
void ReadBehindLogin(Fetcher& fetcher, const Family& family, const BasicLogin* login,
                     Deadline deadline, std::string origin, const LoginAccess& access,
                     FamilyReading& reading) {
  const PageLogin& page_login = *family.login;
  reading.behind_login = true;
  // The password never goes over plain HTTP to a login spoken over HTTPS.
  if (page_login.https_only && origin.rfind("https://", 0) != 0) {
    origin = "https://" + origin.substr(origin.find("://") + 3);
  }
  reading.origin = origin;
  reading.url = origin + std::string(family.paths.front());
  if (login == nullptr) {
    reading.outcome = Outcome::kLoginRefused;
    reading.login_problem = kLoginNeededText;
    return;
  }
  // Held from the login to the logout: another run's logout would end this
  // run's session on a modem that keeps one, and its login this one's.
  std::unique_ptr<SessionLock> session_lock;
  if (access.session_locks != nullptr) {
    SessionLocks::Outcome held = SessionLocks::Outcome::kUnavailable;
    session_lock =
        access.session_locks->Acquire(access.session_name, SessionLockDeadline(deadline), held);
    if (held == SessionLocks::Outcome::kBusy) {
      reading.outcome = Outcome::kSessionBusy;
      reading.login_problem = kSessionBusyText;
      return;
    }
  }
  ModemSession session(fetcher, origin, access.pinned_certificate, DataDeadline(deadline),
                       deadline);
  session.set_login_hint(access.login_hint);
  LoginReading got = page_login.read(session, *login);
  reading.login_hint = got.learnt;
  reading.login_requests = session.requests();
  reading.certificate = session.certificate();
  reading.login_detail = got.detail;
  reading.logged_out = got.logged_out;
  reading.sent_login = !session.requests().empty();
  // What the data page's fetch saw, for the reports: the last request
  // before the logout.
  const std::size_t before_logout = session.requests_before_logout();
  if (before_logout > 0) {
    const SessionRequest& data = session.requests()[before_logout - 1];
    reading.url = origin + data.path;
    reading.fetch = data.fetch;
  }
  switch (got.outcome) {
    case LoginReading::Outcome::kRead:
      break;
    case LoginReading::Outcome::kNoResponse:
      reading.outcome = Outcome::kNoResponse;
      return;
    case LoginReading::Outcome::kRefused:
      reading.outcome = Outcome::kLoginRefused;
      reading.login_problem = kFormLoginRefusedText;
      return;
    case LoginReading::Outcome::kLockedOut:
      reading.outcome = Outcome::kLockedOut;
      reading.lockout_seconds = got.lockout_seconds;
      reading.login_problem = "login locked out: " + got.detail;
      return;
    case LoginReading::Outcome::kCertificateRefused:
      reading.outcome = Outcome::kCertificateRefused;
      reading.login_problem =
          CertificateChangedText(access.pinned_certificate, reading.certificate);
      return;
    case LoginReading::Outcome::kUnexpected:
      reading.outcome = Outcome::kUnreadable;
      return;
  }
  std::vector<std::string_view> bodies(got.bodies.begin(), got.bodies.end());
  std::optional<FamilyPages> channels = family.read(bodies);
  if (!channels) {
    reading.outcome = Outcome::kUnreadable;
    return;
  }
  reading.outcome = Outcome::kRead;
  reading.channels = std::move(*channels);
  reading.averages = AverageChannels(reading.channels.downstream, reading.channels.upstream);
}

}  // namespace

std::string LoginHintToKeep(const FamilyReading& reading, const std::string& remembered_hint) {
  switch (reading.outcome) {
    case Outcome::kRead:
      return reading.login_hint;
    case Outcome::kLoginRefused:
      return std::string();
    default:
      return remembered_hint;
  }
}

std::string CertificateChangedText(const std::string& pinned, const std::string& presented) {
  return "the modem's certificate changed: remembered " + pinned + ", presented " + presented +
         " (if you replaced it, set MODEMPROBE_ACCEPT_CERT=" + presented + " once, or remove " +
         "the stored value " + kCertificateValueName + ")";
}

FamilyReading ReadFamily(Fetcher& fetcher, const std::string& modem_host, const Family& family,
                         const BasicLogin* login, Deadline deadline,
                         const std::vector<FetchedPage>& seen, const LoginAccess& access) {
  FamilyReading reading;
  // Logging in takes over the reading; the pages fetched so far stay known.
  const auto log_in_at = [&](const std::string& origin) {
    std::vector<FetchedPage> fetched = std::move(reading.fetched);
    reading = FamilyReading();
    reading.fetched = std::move(fetched);
    ReadBehindLogin(fetcher, family, login, deadline, origin, access, reading);
  };
  if (family.login != nullptr) {
    if (!access.origin.empty()) {
      log_in_at(access.origin);
      return reading;
    }
    // Detection saw the login page: log in where it answered.
    for (const FetchedPage& page : seen) {
      if (IsLoginPage(family, page)) {
        log_in_at(LoginPageOrigin(page, modem_host));
        return reading;
      }
    }
  }
  const BasicLogin* sent = family.basic_authentication ? login : nullptr;
  // Every body, kept here while the readers look at them.
  std::vector<const FetchedPage*> pages;
  // Room for every page up front, so the pointers into it stay put.
  reading.fetched.reserve(family.paths.size());
  for (std::size_t i = 0; i < family.paths.size(); ++i) {
    const std::string path(family.paths[i]);
    const FetchedPage* page = Find(seen, path);
    // A challenge seen without credentials is asked again with them.
    if (page != nullptr && page->fetch.asks_for_basic_login && sent != nullptr) page = nullptr;
    if (page == nullptr) {
      FetchedPage fetched;
      fetched.path = path;
      const std::string url = PageUrl(modem_host, path);
      fetched.fetch = sent != nullptr
                          ? fetcher.FetchPageWithLogin(url, *sent, fetched.body, deadline)
                          : fetcher.FetchPage(url, fetched.body, deadline);
      if (sent != nullptr) reading.sent_login = true;
      reading.fetched.push_back(std::move(fetched));
      page = &reading.fetched.back();
    }
    if (i == 0) {
      reading.url = PageUrl(modem_host, path);
      reading.fetch = page->fetch;
    }
    const std::string https_origin = HttpsOriginFor(family, *page, modem_host);
    if (i == 0 && !https_origin.empty()) {
      log_in_at(https_origin);
      return reading;
    }
    if (IsLoginPage(family, *page)) {
      log_in_at(LoginPageOrigin(*page, modem_host));
      return reading;
    }
    reading.outcome = Judge(family, *page);
    if (reading.outcome != Outcome::kRead) return reading;
    pages.push_back(page);
  }
  std::vector<std::string_view> bodies;
  for (const FetchedPage* page : pages) bodies.push_back(BodyView(page->body));
  std::optional<FamilyPages> channels = family.read(bodies);
  if (!channels) {
    reading.outcome = Outcome::kUnreadable;
    return reading;
  }
  reading.channels = std::move(*channels);
  reading.averages = AverageChannels(reading.channels.downstream, reading.channels.upstream);
  return reading;
}
