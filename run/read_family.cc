#include "run/read_family.h"

#include <string_view>

#include "modem/families/html_table.h"
#include "modem/modem_address.h"

namespace {

using Outcome = FamilyReading::Outcome;

std::string_view BodyText(const ByteBuffer& body) {
  return {reinterpret_cast<const char*>(body.data()), body.size()};
}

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
  const std::string_view body = BodyText(page.body);
  if (!family.is_its_page(page.path, ReadHtmlTables(body), body)) return Outcome::kNotItsPage;
  return Outcome::kRead;
}

const FetchedPage* Find(const std::vector<FetchedPage>& pages, std::string_view path) {
  for (const FetchedPage& page : pages) {
    if (page.path == path) return &page;
  }
  return nullptr;
}

}  // namespace

FamilyReading ReadFamily(Fetcher& fetcher, const std::string& modem_host, const Family& family,
                         const BasicLogin* login, Deadline deadline,
                         const std::vector<FetchedPage>& seen) {
  FamilyReading reading;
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
    reading.outcome = Judge(family, *page);
    if (reading.outcome != Outcome::kRead) return reading;
    pages.push_back(page);
  }
  std::vector<std::string_view> bodies;
  for (const FetchedPage* page : pages) bodies.push_back(BodyText(page->body));
  std::optional<FamilyPages> channels = family.read(bodies);
  if (!channels) {
    reading.outcome = Outcome::kUnreadable;
    return reading;
  }
  reading.channels = std::move(*channels);
  reading.averages = AverageChannels(reading.channels.downstream, reading.channels.upstream);
  return reading;
}
