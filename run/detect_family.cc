#include "run/detect_family.h"

#include <chrono>
#include <string_view>
#include <utility>

#include "modem/logins/page_login.h"
#include "modem/modem_address.h"
#include "modem/tables/html_table.h"

namespace {

// The path detection asks |family| at over HTTPS: its login page's.
std::string_view HttpsDetectionPath(const Family& family) {
  return family.login->login_path.empty() ? family.paths.front() : family.login->login_path;
}

// The first of |families| whose first path (or login page's path) is |path|
// and that the answer there tells; sets |asks_for_login| when it told by
// asking for HTTP Basic, |shows_login_page| by its login page.
const Family* FamilyTold(const std::vector<Family>& families, const FetchedPage& answer,
                         bool& asks_for_login, bool& shows_login_page) {
  asks_for_login = false;
  shows_login_page = false;
  if (!answer.fetch.responded) return nullptr;
  if (answer.fetch.asks_for_basic_login) {
    for (const Family& family : families) {
      if (family.basic_authentication && family.paths.front() == answer.path) {
        asks_for_login = true;
        return &family;
      }
    }
    return nullptr;
  }
  if (answer.fetch.http_status != 200) return nullptr;
  // Read once for every family that shares the path.
  bool read = false;
  HtmlPage page;
  const auto read_page = [&]() -> const HtmlPage& {
    if (!read) page = ReadHtmlTables(BodyView(answer.body));
    read = true;
    return page;
  };
  for (const Family& family : families) {
    const bool at_data_path = family.paths.front() == answer.path;
    const bool at_login_path = family.login != nullptr && HttpsDetectionPath(family) == answer.path;
    if (at_data_path && family.is_its_page(answer.path, read_page(), BodyView(answer.body))) {
      return &family;
    }
    // A login page tells the family only from a whole body.
    if ((at_data_path || at_login_path) && family.login != nullptr && answer.fetch.whole &&
        family.login->is_login_page(answer.path, read_page(), BodyView(answer.body))) {
      shows_login_page = true;
      return &family;
    }
  }
  return nullptr;
}

// Lets go of |page|'s body, which told nothing: only its path and what its
// fetch saw stay, so that a run holds one body at a time however many pages
// detection asks for.
void DropBody(FetchedPage& page) { ByteBuffer().swap(page.body); }

// Keeps |answer| and its step in |detection|, its body only when it told a
// family; true when it did. An answer that ended off the modem (a redirect
// followed elsewhere) tells none.
bool Record(const std::vector<Family>& families, FetchedPage answer, const std::string& origin,
            bool on_the_modem, Detection& detection) {
  DetectionStep step;
  step.path = answer.path;
  step.fetch = answer.fetch;
  step.https_origin = origin;
  const Family* told =
      on_the_modem ? FamilyTold(families, answer, step.asks_for_login, step.shows_login_page)
                   : nullptr;
  if (told != nullptr) step.family = std::string(told->name);
  if (told == nullptr) DropBody(answer);
  detection.steps.push_back(std::move(step));
  detection.pages.push_back(std::move(answer));
  detection.family = told;
  return told != nullptr;
}

// The login page |answer| only points to, for a family whose data path
// answers with a small page sending the browser there; empty when none.
std::string LoginPathLedTo(const std::vector<Family>& families, const FetchedPage& answer) {
  if (!answer.fetch.responded || !answer.fetch.whole || answer.fetch.http_status != 200) return {};
  for (const Family& family : families) {
    if (family.login == nullptr || family.login->leads_to_login_page == nullptr) continue;
    if (family.paths.front() != answer.path) continue;
    if (family.login->leads_to_login_page(BodyView(answer.body))) {
      return std::string(family.login->login_path);
    }
  }
  return {};
}

// Fetches |path| without credentials and records it; false when detection
// should stop: the page told a family, or no response came.
bool AskAndRecord(Fetcher& fetcher, const std::string& modem_host, Deadline deadline,
                  const std::vector<Family>& families, const std::string& path,
                  Detection& detection) {
  FetchedPage answer;
  answer.path = path;
  answer.fetch = fetcher.FetchPage(PageUrl(modem_host, path), answer.body, deadline);
  const bool responded = answer.fetch.responded;
  const std::string login_path = LoginPathLedTo(families, answer);
  if (Record(families, std::move(answer), std::string(), true, detection) || !responded) {
    return false;
  }
  // A page that only points to a login page tells nothing itself: the login
  // page there does.
  if (login_path.empty() || detection.PageAt(login_path) != nullptr) return true;
  if (std::chrono::steady_clock::now() >= deadline) return false;
  return AskAndRecord(fetcher, modem_host, deadline, families, login_path, detection);
}

}  // namespace

const FetchedPage* Detection::PageAt(const std::string& path) const {
  for (const FetchedPage& page : pages) {
    if (page.path == path) return &page;
  }
  return nullptr;
}

Detection DetectFamily(Fetcher& fetcher, const std::string& modem_host, Deadline deadline,
                       std::vector<FetchedPage> seen, const std::vector<Family>& families) {
  Detection detection;
  detection.pages = std::move(seen);
  // Answers the caller already had tell a family as well as new ones.
  for (FetchedPage& page : detection.pages) {
    DetectionStep step;
    detection.family = FamilyTold(families, page, step.asks_for_login, step.shows_login_page);
    if (detection.family == nullptr) {
      DropBody(page);
      continue;
    }
    step.path = page.path;
    step.fetch = page.fetch;
    step.family = std::string(detection.family->name);
    step.earlier = true;
    detection.steps.push_back(std::move(step));
    return detection;
  }
  for (const Family& family : families) {
    if (family.paths.empty()) continue;
    const std::string path(family.paths.front());
    if (detection.PageAt(path) != nullptr) continue;
    if (std::chrono::steady_clock::now() >= deadline) break;
    if (!AskAndRecord(fetcher, modem_host, deadline, families, path, detection)) break;
  }
  return detection;
}

std::string HttpsOriginAfter(const std::vector<const FetchResult*>& fetches,
                             const std::string& modem_host) {
  const std::string https_origin = ModemHttpsOrigin(modem_host);
  for (const FetchResult* fetch : fetches) {
    for (const std::string* url : {&fetch->final_url, &fetch->location}) {
      if (ModemOrigin(*url, modem_host) == https_origin) return https_origin;
    }
  }
  return std::string();
}

Detection DetectHttpsFamily(Fetcher& fetcher, const std::string& modem_host, Deadline deadline,
                            const std::string& pinned_certificate,
                            const std::vector<Family>& families) {
  const std::string origin = ModemHttpsOrigin(modem_host);
  // Unpinned, the first certificate seen holds for every later request.
  std::string pin = pinned_certificate;
  // The login pages of the logins spoken only over HTTPS, then the first
  // page of the families whose Basic login may be spoken there.
  std::vector<std::string> paths;
  for (const Family& family : families) {
    if (family.login != nullptr && family.login->https_only) {
      paths.emplace_back(HttpsDetectionPath(family));
    }
  }
  for (const Family& family : families) {
    if (family.basic_authentication && family.basic_over_https && !family.paths.empty()) {
      paths.emplace_back(family.paths.front());
    }
  }
  Detection detection;
  for (const std::string& path : paths) {
    if (detection.PageAt(path) != nullptr) continue;
    if (std::chrono::steady_clock::now() >= deadline) break;
    HttpRequest request;
    request.url = origin + path;
    request.follow_redirects = true;
    request.pinned_certificate = pin;
    FetchedPage answer;
    answer.path = path;
    answer.fetch = fetcher.Exchange(request, answer.body, deadline);
    if (answer.fetch.final_url.empty()) answer.fetch.final_url = request.url;
    // Another host's certificate is neither held nor kept; a refused one
    // stays, to tell why the run stopped.
    const bool on_the_modem = ModemOrigin(answer.fetch.final_url, modem_host) == origin;
    if (!on_the_modem && !answer.fetch.certificate_refused) answer.fetch.certificate_sha256.clear();
    if (pin.empty() && !answer.fetch.certificate_refused) pin = answer.fetch.certificate_sha256;
    const bool go_on = answer.fetch.responded && !answer.fetch.certificate_refused;
    if (Record(families, std::move(answer), origin, on_the_modem, detection) || !go_on) break;
  }
  return detection;
}
