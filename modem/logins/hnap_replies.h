// What an HNAP modem answers: one "<Action>Response" object per action
// asked for, at the top level or inside "GetMultipleHNAPsResponse", each
// holding string fields.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HnapResponse {
  // "Login" for a "LoginResponse" object.
  std::string action;
  // Its string fields in order; fields of other types are left out.
  std::vector<std::pair<std::string, std::string>> fields;

  // The field |name|'s value; null when there is none.
  const std::string* Field(std::string_view name) const;
};

struct HnapReply {
  // Every "…Response" object at either level, outer first.
  std::vector<HnapResponse> responses;

  // The response to |action|; null when the reply has none.
  const HnapResponse* Find(std::string_view action) const;
};

// Caps that bound what a reply of any size keeps: the modems answer a few
// actions of a few fields each.
constexpr std::size_t kMaxHnapResponses = 64;
constexpr std::size_t kMaxHnapFields = 64;

// None when |body| is not a JSON object. Never throws, whatever the bytes.
// Read in one pass that keeps only the responses and their string fields
// (up to the caps), never a tree of the whole body.
std::optional<HnapReply> ReadHnapReply(std::string_view body);

// A LoginResult value. Anything but the four known answers is a refusal.
enum class HnapLoginResult {
  kOk,         // OK, and OK_CHANGED: logged in, the modem would like a new password
  kFailed,     // FAILED: wrong user name or password
  kLockedOut,  // LOCKUP: too many attempts, locked for a while
  kReboot,     // REBOOT: locked until the modem restarts
  kOther,
};
HnapLoginResult HnapLoginResultOf(std::string_view value);
