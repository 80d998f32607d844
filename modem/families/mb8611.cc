#include "modem/families/mb8611.h"

#include "modem/logins/hnap_channels.h"
#include "modem/logins/hnap_login.h"
#include "modem/logins/hnap_replies.h"

namespace {

// Detection finds the login page; the channels come over HNAP after it.
constexpr std::string_view kLoginPagePath = "/Login.html";

// The channel strings of |reply| in the format of |models|; false when the
// reply lacks either direction's string.
bool ReadChannels(const HnapReply& reply, HnapModels models, FamilyPages& pages) {
  const HnapChannelActions& actions = ChannelActionsOf(models);
  const HnapResponse* downstream = reply.Find(actions.downstream_action);
  const HnapResponse* upstream = reply.Find(actions.upstream_action);
  if (downstream == nullptr || upstream == nullptr) return false;
  const std::string* downstream_records = downstream->Field(actions.downstream_field);
  const std::string* upstream_records = upstream->Field(actions.upstream_field);
  if (downstream_records == nullptr || upstream_records == nullptr) return false;
  AddHnapDownstream(*downstream_records, actions.frequency_unit_hz, pages.downstream);
  AddHnapUpstream(*upstream_records, actions.frequency_unit_hz, pages.upstream);
  return true;
}

// The data call's JSON reply, with or without the GetMultipleHNAPs wrapper;
// the action names tell the models and so the field formats.
std::optional<FamilyPages> Read(const std::vector<std::string_view>& bodies) {
  if (bodies.empty()) return std::nullopt;
  const std::optional<HnapReply> reply = ReadHnapReply(bodies.front());
  if (!reply) return std::nullopt;
  for (const HnapModels models : {HnapModels::kMb86xx, HnapModels::kS3x}) {
    FamilyPages pages;
    if (ReadChannels(*reply, models, pages)) return pages;
  }
  return std::nullopt;
}

}  // namespace

Family Mb8611Family() {
  return {"mb8611",         {"MB8611", "MB8600", "S33", "S34"},
          {kLoginPagePath}, false,
          IsHnapLoginPage,  Read,
          &kHnapLogin};
}
