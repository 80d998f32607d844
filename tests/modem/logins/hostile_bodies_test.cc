// Every reader of a page or a reply on bodies made to cost the most, each at
// the probe's 1 MiB body cap: the heap they use beyond the body itself stays
// within a bound a run can afford, whatever the body holds. Measured by
// counting the bytes this test program has allocated at any one time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "modem/families/families.h"
#include "modem/fetch.h"
#include "modem/logins/hnap_detection.h"
#include "modem/logins/hnap_replies.h"
#include "modem/logins/login_page_text.h"
#include "modem/logins/page_login.h"
#include "modem/tables/html_table.h"

namespace {

std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

// Each block carries its size in front of it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// Null when there is no room.
void* AllocateOrNull(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = live_bytes += size;
  std::size_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void* Allocate(std::size_t size) {
  void* pointer = AllocateOrNull(size);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}

void Release(void* pointer) {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  live_bytes -= *static_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }
// The standard library takes these too (a stable sort's buffer), and a
// sanitizer or valgrind would otherwise serve them from its own heap.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept { Release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { Release(pointer); }

namespace {

// What the readers may take beside the body: a copy or two of it (a reply
// kept for the family's reader, a string being parsed) and the capped tables.
constexpr std::size_t kAllowedBytes = 6 * kMaxBodyBytes;

// The highest heap use |work| reached beyond what was in use before it.
std::size_t PeakDuring(const std::function<void()>& work) {
  const std::size_t before = live_bytes.load();
  peak_bytes = before;
  work();
  return peak_bytes.load() - before;
}

// |unit| repeated, between |head| and |tail|, to the body cap.
std::string Filled(const std::string& head, const std::string& unit, const std::string& tail) {
  std::string body = head;
  while (body.size() + unit.size() + tail.size() <= kMaxBodyBytes) body += unit;
  return body + tail;
}

struct HostileBody {
  const char* name;
  std::string body;
};

std::vector<HostileBody> HostileBodies() {
  const std::string run(kMaxBodyBytes - 64, 'a');
  return {
      {"nested tables", Filled("", "<table><tr><td>", "")},
      {"nested elements", Filled("", "<div id=d>", "")},
      {"unclosed forms with inputs", Filled("", "<form><input name=loginPassword>", "")},
      {"many whole forms",
       Filled("<title>Login</title>",
              "<form action=/goform/login><input name=loginPassword></form>", "")},
      {"inputs in one form", Filled("<form action=login_cgi>", "<input name=password>", "")},
      {"tags never closed", Filled("", "<form a=", "")},
      {"a long attribute", "<form action=\"" + run + "\"><input name=x>"},
      {"a quote never closed", "<input name='" + run},
      {"many attributes", Filled("<form ", "a=1 ", ">")},
      {"comments never closed", "<!--" + run},
      {"many cells", Filled("<table><tr>", "<td>1", "")},
      {"many script assignments", Filled("<script>", "unAuth=unAuth;", "")},
      {"locations", Filled("<script>", "location.href=\"/Login.htm\";", "")},
      {"a huge JSON array", Filled("{\"LoginResponse\":{\"Challenge\":[", "1,", "1]}}")},
      {"a huge JSON string", "{\"LoginResponse\":{\"Challenge\":\"" + run + "\"}}"},
      {"deep JSON objects", Filled("", "{\"a\":", "")},
      {"deep JSON arrays", Filled("", "[", "")},
      {"deep JSON in a response", Filled("{\"LoginResponse\":", "{\"LoginResponse\":", "")},
      {"many JSON fields", Filled("{\"LoginResponse\":{", "\"k\":\"v\",", "\"k\":\"v\"}}")},
      {"many JSON responses", Filled("{", "\"aResponse\":{\"k\":\"v\"},", "\"z\":1}")},
      {"many channel records",
       Filled("{\"GetMultipleHNAPsResponse\":{\"GetMotoStatusDownstreamChannelInfoResponse\":{"
              "\"MotoConnDownstreamChannel\":\"",
              "1^Locked^QAM256^1^543.0^1.0^40.0^0^0^|+|",
              "\"},\"GetMotoStatusUpstreamChannelInfoResponse\":{\"MotoConnUpstreamChannel\":\"\"}}"
              "}")},
  };
}

// Everything that reads a body fetched from a modem.
void ReadEveryWay(const std::string& body) {
  const HtmlPage page = ReadHtmlTables(body);
  ReadForms(body);
  HasFormPostingTo(body, "/goform/login", "loginPassword");
  ScriptAssignment(body, "unAuth");
  SetsLocationTo(body, "/Login.htm");
  ReadHnapReply(body);
  HnapLoginPageModels(page, body);
  for (const Family& family : AllFamilies()) {
    family.is_its_page(family.paths.front(), page, body);
    family.read({body});
    if (family.login == nullptr) continue;
    family.login->is_login_page(family.login->login_path, page, body);
    if (family.login->leads_to_login_page != nullptr) family.login->leads_to_login_page(body);
  }
}

TEST(HostileBodies, EveryReaderStaysWithinItsMemory) {
  for (const HostileBody& hostile : HostileBodies()) {
    SCOPED_TRACE(hostile.name);
    ASSERT_LE(hostile.body.size(), kMaxBodyBytes);
    const std::size_t peak = PeakDuring([&] { ReadEveryWay(hostile.body); });
    EXPECT_LE(peak, kAllowedBytes);
    std::printf("%-28s %7zu KiB at most beside the body\n", hostile.name, peak / 1024);
  }
}

// The counting itself: a reader that kept a copy of every form would show.
TEST(HostileBodies, TheCountSeesWhatIsAllocated) {
  const std::size_t peak = PeakDuring([] { std::string big(kMaxBodyBytes, 'x'); });
  EXPECT_GE(peak, kMaxBodyBytes);
}

}  // namespace
