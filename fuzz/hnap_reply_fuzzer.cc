// The HNAP replies on any bytes: the JSON reader never throws, keeps to its
// caps and finds each response it kept, and the family's reader of the data
// reply keeps its channels within the page cap.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "modem/families/families.h"
#include "modem/logins/hnap_detection.h"
#include "modem/logins/hnap_replies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const std::optional<HnapReply> reply = ReadHnapReply(body);
  if (reply) {
    FUZZ_CHECK(!body.empty());
    FUZZ_CHECK(reply->responses.size() <= kMaxHnapResponses);
    for (const HnapResponse& response : reply->responses) {
      FUZZ_CHECK(!response.action.empty());
      FUZZ_CHECK(response.fields.size() <= kMaxHnapFields);
      FUZZ_CHECK(reply->Find(response.action) != nullptr);
      for (const auto& field : response.fields) FUZZ_CHECK(response.Field(field.first) != nullptr);
    }
    HnapDeviceStatusOf(*reply);
  }
  const Family* hnap = FindFamily("mb8611");
  FUZZ_CHECK(hnap != nullptr);
  if (const auto pages = hnap->read({body})) {
    FUZZ_CHECK(reply.has_value());
    FUZZ_CHECK(pages->downstream.channels.size() <= kMaxChannelsPerPage);
    FUZZ_CHECK(pages->upstream.channels.size() <= kMaxChannelsPerPage);
  }
  return 0;
}
