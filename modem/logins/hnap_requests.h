// What an HNAP login sends: the keys it derives from the challenge, and the
// JSON bodies of its calls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "modem/logins/hnap_signature.h"

// Derived from the password: never printed, stored or put in an error text.
struct HnapKeys {
  // HMAC(PublicKey + password, Challenge): signs every call from step 2 on,
  // as its upper-case hex text.
  std::string private_key;
  // HMAC(private_key, Challenge): what step 2 sends for the password.
  std::string login_password;
};

HnapKeys DeriveHnapKeys(HnapHmac hmac, std::string_view public_key, std::string_view password,
                        std::string_view challenge);

// Step 1, asking for the challenge.
std::string HnapChallengeRequestBody(std::string_view user);
// Step 2, the login itself.
std::string HnapLoginBody(std::string_view user, std::string_view login_password);
// The S33's logout, as its page sends it.
std::string HnapLogoutBody();
// One GetMultipleHNAPs call asking for each of |actions|.
std::string GetMultipleHnapsBody(const std::vector<std::string_view>& actions);
