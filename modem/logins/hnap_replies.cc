#include "modem/logins/hnap_replies.h"

#include <nlohmann/json.hpp>

namespace {

constexpr std::string_view kResponseSuffix = "Response";

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Adds |object|'s "…Response" members to |reply|; |nested| then looks one
// level further in, where GetMultipleHNAPs puts each action's response.
void AddResponses(const nlohmann::json& object, bool nested, HnapReply& reply) {
  for (const auto& [name, value] : object.items()) {
    if (!value.is_object() || !EndsWith(name, kResponseSuffix)) continue;
    HnapResponse response;
    response.action = name.substr(0, name.size() - kResponseSuffix.size());
    for (const auto& [field, field_value] : value.items()) {
      if (field_value.is_string()) {
        response.fields.emplace_back(field, field_value.get_ref<const std::string&>());
      }
    }
    reply.responses.push_back(std::move(response));
    if (nested) AddResponses(value, false, reply);
  }
}

}  // namespace

const std::string* HnapResponse::Field(std::string_view name) const {
  for (const auto& field : fields) {
    if (field.first == name) return &field.second;
  }
  return nullptr;
}

const HnapResponse* HnapReply::Find(std::string_view action) const {
  for (const HnapResponse& response : responses) {
    if (response.action == action) return &response;
  }
  return nullptr;
}

std::optional<HnapReply> ReadHnapReply(std::string_view body) {
  const nlohmann::json json =
      nlohmann::json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  HnapReply reply;
  AddResponses(json, true, reply);
  return reply;
}

HnapLoginResult HnapLoginResultOf(std::string_view value) {
  if (value == "OK" || value == "OK_CHANGED") return HnapLoginResult::kOk;
  if (value == "FAILED") return HnapLoginResult::kFailed;
  if (value == "LOCKUP") return HnapLoginResult::kLockedOut;
  if (value == "REBOOT") return HnapLoginResult::kReboot;
  return HnapLoginResult::kOther;
}
