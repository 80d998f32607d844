#include "run/detect_family.h"

#include <chrono>
#include <string_view>
#include <utility>

#include "modem/families/html_table.h"
#include "modem/modem_address.h"

namespace {

std::string_view BodyText(const ByteBuffer& body) {
  return {reinterpret_cast<const char*>(body.data()), body.size()};
}

// The first of |families| whose first path is |path| and that the answer
// there tells; sets |asks_for_login| when it told by asking for one.
const Family* FamilyTold(const std::vector<Family>& families, const FetchedPage& answer,
                         bool& asks_for_login) {
  asks_for_login = false;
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
  for (const Family& family : families) {
    if (family.paths.front() != answer.path) continue;
    if (!read) {
      page = ReadHtmlTables(BodyText(answer.body));
      read = true;
    }
    if (family.is_its_page(answer.path, page, BodyText(answer.body))) return &family;
  }
  return nullptr;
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
  for (const FetchedPage& page : detection.pages) {
    DetectionStep step;
    detection.family = FamilyTold(families, page, step.asks_for_login);
    if (detection.family == nullptr) continue;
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
    FetchedPage answer;
    answer.path = path;
    answer.fetch = fetcher.FetchPage(PageUrl(modem_host, path), answer.body, deadline);
    DetectionStep step;
    step.path = path;
    step.fetch = answer.fetch;
    const Family* told = FamilyTold(families, answer, step.asks_for_login);
    if (told != nullptr) step.family = std::string(told->name);
    detection.steps.push_back(std::move(step));
    const bool responded = answer.fetch.responded;
    detection.pages.push_back(std::move(answer));
    if (told != nullptr) {
      detection.family = told;
      break;
    }
    if (!responded) break;
  }
  return detection;
}
