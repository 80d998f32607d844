/*
 * Builds the -JSON report from a run record as one line of JSON without spaces: the family name,
 * the login and the certificate, then an upstream and a downstream object. JsonReport fixes the
 * order of the keys. AppendPage writes each page object from its PageSummary, its averaged
 * readings and a channel array, and the ChannelsJson overloads build those arrays through
 * ChannelStart, which both channel types share. A value the page may lack is written as null, and
 * text from outside goes through JsonString.
 */
#include "formats/json_report.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "formats/json_text.h"
#include "formats/number_text.h"
#include "formats/page_summary.h"
#include "formats/reading_text.h"

namespace {

// Holds the reading by reference; these are built in the initializer lists of the JsonReport call,
// so they must not outlive it.
struct JsonReading {
  const char* key;
  const ReadingRecord& reading;
};

const char* SourceName(ReadingSource source) {
  switch (source) {
    case ReadingSource::kPage:
      return "page";
    case ReadingSource::kStored:
      return "stored";
    case ReadingSource::kNone:
      // kNone breaks to the shared return, so a value outside the enumerators also gives "none".
      break;
  }
  return "none";
}

std::string ReadingValue(const ReadingRecord& reading) {
  // JSON has no infinity or NaN; neither can come from a page or the store,
  // but the document must stay valid whatever the record holds.
  if (!HasReading(reading) || !std::isfinite(reading.value)) return "null";
  return ReadingText(reading);
}

// A value the page may not hold: null when it does not.
std::string Json(const std::optional<std::uint64_t>& value) {
  return OptionalText(value).value_or("null");
}
std::string Json(const std::optional<Reading>& value) {
  return OptionalText(value).value_or("null");
}
std::string Json(const std::optional<bool>& value) {
  return value ? (*value ? "true" : "false") : "null";
}
std::string Json(const std::optional<std::string>& value) {
  return value ? JsonString(*value) : "null";
}

const char* KindName(ChannelKind kind) {
  switch (kind) {
    case ChannelKind::kScQam:
      return "sc-qam";
    case ChannelKind::kOfdm:
      return "ofdm";
    case ChannelKind::kOfdma:
      return "ofdma";
  }
  // Any value outside the three kinds is written as "sc-qam".
  return "sc-qam";
}

// The fields every channel has, from "{" on.
template <typename Channel>
std::string ChannelStart(const Channel& channel, bool with_lock) {
  std::string json = std::string("{\"kind\":\"") + KindName(channel.kind) +
                     "\",\"channel_id\":" + Json(channel.channel_id) +
                     ",\"frequency_hz\":" + Json(channel.frequency_hz);
  // Without a lock row the key is left out altogether rather than written as null.
  if (with_lock) json += ",\"locked\":" + Json(channel.locked);
  return json + ",\"modulation\":" + Json(channel.modulation);
}

std::string ChannelJson(const DownstreamChannel& channel) {
  return ChannelStart(channel, true) + ",\"rx_dbmv\":" + Json(channel.rx_dbmv) +
         ",\"mer_db\":" + Json(channel.mer_db) +
         ",\"pre_rs_errors\":" + Json(channel.pre_rs_errors) +
         ",\"post_rs_errors\":" + Json(channel.post_rs_errors) + "}";
}

std::string ChannelJson(const UpstreamChannel& channel, bool with_lock) {
  std::string json = ChannelStart(channel, with_lock) + ",\"tx_dbmv\":" + Json(channel.tx_dbmv);
  for (std::size_t i = 0; i < channel.timeouts.size(); ++i) {
    // Keys are numbered from 1 by index: timeouts[0] becomes t1_timeouts and timeouts[2] becomes
    // t3_timeouts.
    json += ",\"t" + std::to_string(i + 1) + "_timeouts\":" + Json(channel.timeouts[i]);
  }
  return json + "}";
}

// The upstream page does not always have a lock status row; "locked" is
// there when it does.
bool HasLockRow(const ChannelTable<UpstreamChannel>& table) {
  for (const UpstreamChannel& channel : table.channels) {
    // locked is optional: a channel holding either true or false counts as a lock row.
    if (channel.locked) return true;
  }
  return false;
}

std::string ChannelsJson(const ChannelTable<DownstreamChannel>& table) {
  std::string json;
  for (const DownstreamChannel& channel : table.channels) {
    // Each channel's JSON starts with "{", so it is never empty, and json.empty() is true only
    // before the first element, which therefore gets no comma.
    json += (json.empty() ? "" : ",") + ChannelJson(channel);
  }
  return "[" + json + "]";
}

std::string ChannelsJson(const ChannelTable<UpstreamChannel>& table) {
  // Decided once for the whole table, so either every upstream channel has a "locked" key or none
  // does.
  const bool with_lock = HasLockRow(table);
  std::string json;
  for (const UpstreamChannel& channel : table.channels) {
    json += (json.empty() ? "" : ",") + ChannelJson(channel, with_lock);
  }
  return "[" + json + "]";
}

void AppendPage(const char* name, const PageRecord& page, const PageSummary& summary,
                std::initializer_list<JsonReading> readings, const std::string& channels,
                std::string& json) {
  json += std::string("\"") + name + "\":{\"read\":" + (page.read ? "true" : "false");
  json += std::string(",\"source\":\"") + SourceName(summary.source) + "\"";
  json += ",\"age_seconds\":";
  // A summary without an age, such as a page with no readings, gives null.
  json += summary.age_seconds ? SecondsText(*summary.age_seconds) : "null";
  for (const JsonReading& named : readings) {
    json += std::string(",\"") + named.key + "\":" + ReadingValue(named.reading);
  }
  json += ",\"error\":";
  // A page that was read has null here; otherwise this holds its error text, escaped.
  json += page.read ? "null" : JsonString(PageError(page));
  json += ",\"channels\":" + channels + "}";
}

// The login of a family behind one: where, each request (its path without
// the query, which may carry a token), whether it logged out; and the
// certificate of an HTTPS modem. Null for pages without a login of their own.
std::string LoginJson(const FamilyRecord& family) {
  if (!family.behind_login) return "null";
  std::string json = "{\"origin\":" + JsonString(family.origin) + ",\"requests\":[";
  for (std::size_t i = 0; i < family.login_requests.size(); ++i) {
    const SessionRequest& request = family.login_requests[i];
    // find gives npos when there is no '?', and substr(0, npos) keeps the whole path;
    // "/login?token=x" is written as "/login". The status is null when the request got no
    // response.
    json += std::string(i == 0 ? "" : ",") + "{\"method\":" + JsonString(request.method) +
            ",\"path\":" + JsonString(request.path.substr(0, request.path.find('?'))) +
            ",\"status\":" +
            (request.fetch.responded ? std::to_string(request.fetch.http_status) : "null") + "}";
  }
  return json + "],\"logged_out\":" + (family.logged_out ? "true" : "false") + "}";
}

const char* CertificateStateName(FamilyRecord::Certificate state) {
  switch (state) {
    case FamilyRecord::Certificate::kNone:
      break;
    case FamilyRecord::Certificate::kPinned:
      return "remembered";
    case FamilyRecord::Certificate::kNewlyPinned:
      return "remembered now";
    case FamilyRecord::Certificate::kRefused:
      return "refused";
  }
  // kNone has no name; CertificateJson returns null for kNone before it asks for one.
  return "";
}

std::string CertificateJson(const FamilyRecord& family) {
  if (family.certificate_state == FamilyRecord::Certificate::kNone) return "null";
  return "{\"sha256\":" + JsonString(family.certificate) +
         ",\"state\":" + JsonString(CertificateStateName(family.certificate_state)) + "}";
}

}  // namespace

std::string JsonReport(const RunRecord& record) {
  std::string json = "{\"family\":";
  // An empty family name is written as null, not as "".
  json += record.family.name.empty() ? "null" : JsonString(record.family.name);
  json += ",\"login\":" + LoginJson(record.family);
  json += ",\"certificate\":" + CertificateJson(record.family);
  json += ",";
  // The upstream object carries only tx_dbmv, while the downstream object carries both rx_dbmv and
  // mer_db; each list sets the keys and their order in that page's object.
  AppendPage("upstream", record.upstream, SummarizeUpstream(record), {{"tx_dbmv", record.tx}},
             ChannelsJson(record.upstream_channels), json);
  json += ",";
  AppendPage("downstream", record.downstream, SummarizeDownstream(record),
             {{"rx_dbmv", record.rx}, {"mer_db", record.mer}},
             ChannelsJson(record.downstream_channels), json);
  return json + "}";
}
