#include "run/read_family.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>

#include "modem/logins/page_login.h"
#include "modem/modem_address.h"
#include "modem/tables/html_table.h"
#include "store/certificate_pin.h"

namespace {

using Outcome = FamilyReading::Outcome;

// What |page|, fetched from |family|'s |path|, is.
Outcome Judge(const Family& family, const FetchedPage& page) {
  const FetchResult& fetch = page.fetch;
  if (fetch.certificate_refused) return Outcome::kCertificateRefused;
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

// Whether |page| is the small page that sends the browser to |family|'s
// login page.
bool LeadsToLoginPage(const Family& family, const FetchedPage& page) {
  if (family.login == nullptr || family.login->leads_to_login_page == nullptr) return false;
  if (!page.fetch.responded || !page.fetch.whole || page.fetch.http_status != 200) return false;
  return family.login->leads_to_login_page(BodyView(page.body));
}

// Where a modem whose login is spoken only over HTTPS wants it, when |page|
// (fetched over plain HTTP) says so: a redirect to the modem's own HTTPS
// origin, or no answer at all (the family is known, so its silence over
// HTTP is no reason to keep off HTTPS); empty otherwise.
std::string HttpsOriginFor(const Family& family, const FetchedPage& page,
                           const std::string& modem_host) {
  if (family.login == nullptr || !family.login->https_only) return std::string();
  const std::string origin = HttpsOriginAfter({&page.fetch}, modem_host);
  if (!origin.empty() || page.fetch.responded) return origin;
  return ModemHttpsOrigin(modem_host);
}

// Where |page|, its login page, answered: its origin when that is the
// modem's own, else the modem's HTTP origin. Never where a redirect took it.
std::string LoginPageOrigin(const FetchedPage& page, const std::string& modem_host) {
  const std::string origin = ModemOrigin(page.fetch.final_url, modem_host);
  return origin.empty() ? ModemHttpOrigin(modem_host) : origin;
}

// Where a family behind HTTP Basic that may speak it over HTTPS is read:
// the HTTPS origin remembered for it, or where detection's request for its
// page was answered over HTTPS; empty: plain HTTP at the modem.
std::string BasicHttpsOrigin(const Family& family, const std::vector<FetchedPage>& seen,
                             const LoginAccess& access, const std::string& modem_host) {
  if (!family.basic_over_https) return std::string();
  if (access.login_hint == kBasicOverHttpsHint && access.origin.rfind("https://", 0) == 0) {
    return access.origin;
  }
  const FetchedPage* page = Find(seen, family.paths.front());
  if (page == nullptr || page->fetch.final_url.rfind("https://", 0) != 0) return std::string();
  return ModemOrigin(page->fetch.final_url, modem_host);
}

// Where a plain HTTP answer that |fetch| got sends the client over HTTPS,
// on the modem itself; empty when it does not.
std::string RedirectToHttps(const FetchResult& fetch, const std::string& modem_host) {
  if (!fetch.responded) return std::string();
  return HttpsOriginAfter({&fetch}, modem_host);
}

// A GET of a family's page, with |login| as HTTP Basic credentials when
// given. Over HTTPS an exchange, so that the certificate is held to
// |pinned_certificate| (a modem signs its own), its challenge's cookies
// going back by hand as FetchPageWithLogin does.
FetchResult FetchBasicPage(Fetcher& fetcher, const std::string& url, const BasicLogin* login,
                           const std::string& pinned_certificate, ByteBuffer& body,
                           Deadline deadline) {
  if (url.rfind("https://", 0) != 0) {
    return login != nullptr ? fetcher.FetchPageWithLogin(url, *login, body, deadline)
                            : fetcher.FetchPage(url, body, deadline);
  }
  const auto send = [&](const std::string& cookies) {
    HttpRequest request;
    request.url = url;
    request.follow_redirects = true;
    request.pinned_certificate = pinned_certificate;
    if (login != nullptr)
      request.headers.emplace_back("Authorization", BasicAuthorizationValue(*login));
    if (!cookies.empty()) request.headers.emplace_back("Cookie", cookies);
    FetchResult fetch = fetcher.Exchange(request, body, deadline);
    if (fetch.final_url.empty()) fetch.final_url = url;
    return fetch;
  };
  return login != nullptr ? SendKeepingChallengeCookies(body, send) : send(std::string());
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

// The text a data page gave its channels, without what the login sent.
template <typename Channel>
void RedactChannelTexts(const ModemSession& session, ChannelTable<Channel>& table) {
  for (Channel& channel : table.channels) {
    if (channel.modulation) channel.modulation = session.Redacted(*channel.modulation);
  }
}

// Where |family| is recognised without credentials at an origin: its
// login page where the data path only points to it, else where detection
// asks (over HTTPS the login's path, over HTTP the data path).
std::string RecognitionPath(const Family& family, bool https) {
  const PageLogin& login = *family.login;
  if (login.leads_to_login_page != nullptr || (https && !login.login_path.empty())) {
    return std::string(login.login_path);
  }
  return std::string(family.paths.front());
}

// Confirms, without credentials, that the modem behind |session| is
// |family|, before anything of the login goes there: the page at its
// recognition path must be its login page, or its data page (a model that
// asks no login). kRead when it is.
Outcome Recognise(ModemSession& session, const Family& family) {
  const std::string path = RecognitionPath(family, session.https());
  ByteBuffer body;
  const FetchResult fetch = session.Get(path, body);
  if (session.certificate_refused() || fetch.certificate_refused) {
    return Outcome::kCertificateRefused;
  }
  if (!fetch.responded) return Outcome::kNoResponse;
  if (!fetch.whole || fetch.http_status != 200) return Outcome::kNotItsPage;
  const std::string_view text = BodyView(body);
  const HtmlPage page = ReadHtmlTables(text);
  if (family.login->is_login_page(path, page, text)) return Outcome::kRead;
  if (path == family.paths.front() && family.is_its_page(path, page, text)) return Outcome::kRead;
  return Outcome::kNotItsPage;
}

// Logs in at |origin|, reads the data pages and logs out, once. The
// password goes only to the modem's own host and port, over the scheme
// |origin| names, or HTTPS when the family speaks nothing else. Unless
// |recognised| (its login page seen at |origin| this run), the modem there
// is recognised first: a modem that is not |family| gets no login.
void ReadBehindLogin(Fetcher& fetcher, const std::string& modem_host, const Family& family,
                     const BasicLogin* login, Deadline deadline, std::string origin,
                     const LoginAccess& access, bool recognised, FamilyReading& reading) {
  const PageLogin& page_login = *family.login;
  reading.behind_login = true;
  const std::string asked = origin;
  if (!IsModemOrigin(origin, modem_host)) origin = ModemHttpOrigin(modem_host);
  // The password never goes over plain HTTP to a login spoken over HTTPS.
  if (page_login.https_only) origin = ModemHttpsOrigin(modem_host);
  // A login page seen elsewhere vouches for nothing here.
  if (origin != asked) recognised = false;
  reading.origin = origin;
  reading.url = origin + std::string(family.paths.front());
  ModemSession session(fetcher, origin, access.pinned_certificate, DataDeadline(deadline),
                       deadline);
  const auto take_requests = [&]() {
    reading.login_requests = session.requests();
    reading.certificate = session.certificate();
  };
  if (!recognised) {
    const Outcome recognition = Recognise(session, family);
    if (recognition != Outcome::kRead) {
      take_requests();
      if (!session.requests().empty()) reading.fetch = session.requests().back().fetch;
      reading.outcome = recognition;
      if (recognition == Outcome::kCertificateRefused) {
        reading.login_problem =
            CertificateChangedText(access.pinned_certificate, reading.certificate);
      }
      return;
    }
  }
  const std::size_t recognition_requests = session.requests().size();
  if (login == nullptr) {
    take_requests();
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
      take_requests();
      reading.outcome = Outcome::kSessionBusy;
      reading.login_problem = kSessionBusyText;
      return;
    }
  }
  session.set_login_hint(access.login_hint);
  // Each login keeps what it sends; the password is kept here as well, so
  // that no login's words can show it.
  session.KeepPassword(*login);
  LoginReading got = page_login.read(session, *login);
  // Whatever the modem wrote goes to the reports without what was sent to it.
  got.detail = session.Redacted(got.detail);
  reading.login_hint = got.learnt;
  take_requests();
  reading.login_detail = got.detail;
  reading.logged_out = got.logged_out;
  reading.sent_login = session.requests().size() > recognition_requests;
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
    case LoginReading::Outcome::kNotTried:
      // What the login asked on the way (a script, a status call) is no data
      // page: the data page was never asked for.
      reading.outcome = Outcome::kLoginNotTried;
      reading.login_problem = kLoginNotTriedText + got.detail;
      reading.url = origin + std::string(family.paths.front());
      reading.fetch = FetchResult();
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
  RedactChannelTexts(session, reading.channels.downstream);
  RedactChannelTexts(session, reading.channels.upstream);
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
  const auto log_in_at = [&](const std::string& origin, bool recognised) {
    std::vector<FetchedPage> fetched = std::move(reading.fetched);
    reading = FamilyReading();
    reading.fetched = std::move(fetched);
    ReadBehindLogin(fetcher, modem_host, family, login, deadline, origin, access, recognised,
                    reading);
  };
  std::string basic_origin = BasicHttpsOrigin(family, seen, access, modem_host);
  if (family.login != nullptr && basic_origin.empty()) {
    // Remembered: the modem there may have been replaced since.
    if (!access.origin.empty() && access.login_hint != kBasicOverHttpsHint) {
      log_in_at(access.origin, false);
      return reading;
    }
    // Detection saw the login page: log in where it answered.
    for (const FetchedPage& page : seen) {
      if (IsLoginPage(family, page)) {
        log_in_at(LoginPageOrigin(page, modem_host), true);
        return reading;
      }
    }
  }
  const BasicLogin* sent = family.basic_authentication ? login : nullptr;
  // Every body, kept here while the readers look at them.
  std::vector<const FetchedPage*> pages;
  const auto url_of = [&](const std::string& path) {
    return basic_origin.empty() ? PageUrl(modem_host, path) : basic_origin + path;
  };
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
      const bool look_first =
          i == 0 && basic_origin.empty() && family.basic_over_https && access.named_only;
      fetched.fetch = FetchBasicPage(fetcher, url_of(path), look_first ? nullptr : sent,
                                     access.pinned_certificate, fetched.body, deadline);
      // A plain HTTP port that sends everything to HTTPS: the pages are read
      // there. A challenge over plain HTTP gets the credentials there.
      const std::string https = i == 0 && basic_origin.empty() && family.basic_over_https
                                    ? RedirectToHttps(fetched.fetch, modem_host)
                                    : std::string();
      if (!https.empty()) basic_origin = https;
      if (!https.empty() || (look_first && sent != nullptr && fetched.fetch.asks_for_basic_login)) {
        fetched.body.clear();
        fetched.fetch = FetchBasicPage(fetcher, url_of(path), sent, access.pinned_certificate,
                                       fetched.body, deadline);
      }
      if (sent != nullptr) reading.sent_login = true;
      reading.fetched.push_back(std::move(fetched));
      page = &reading.fetched.back();
    }
    if (i == 0) {
      reading.url = url_of(path);
      reading.fetch = page->fetch;
      reading.origin = basic_origin;
    }
    const std::string https_origin = HttpsOriginFor(family, *page, modem_host);
    if (i == 0 && !https_origin.empty()) {
      log_in_at(https_origin, false);
      return reading;
    }
    if (IsLoginPage(family, *page)) {
      log_in_at(LoginPageOrigin(*page, modem_host), true);
      return reading;
    }
    if (LeadsToLoginPage(family, *page)) {
      log_in_at(LoginPageOrigin(*page, modem_host), false);
      return reading;
    }
    reading.outcome = Judge(family, *page);
    if (reading.outcome == Outcome::kCertificateRefused) {
      reading.certificate = page->fetch.certificate_sha256;
      reading.login_problem =
          CertificateChangedText(access.pinned_certificate, reading.certificate);
    }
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
