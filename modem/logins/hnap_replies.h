// What an HNAP modem answers: one "<Action>Response" object per action
// asked for, at the top level or inside "GetMultipleHNAPsResponse", each
// holding string fields.
#pragma once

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

// None when |body| is not a JSON object. Never throws, whatever the bytes.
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
