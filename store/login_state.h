// What the last login to a modem met that the next run must know: a
// lockout, which a login within its length would only renew (and keep the
// modem locked), or a refusal. Kept per modem (see ModemKey) with the time
// it was seen.
#pragma once

#include <string>
#include <vector>

#include "store/modem_key.h"
#include "store/utils.h"

constexpr char kLoginStateValueName[] = "LoginState";

struct LoginState {
  enum class Kind : unsigned char {
    kNone,
    kRefused,             // the credentials were refused
    kLockedOut,           // the modem refuses logins for |lockout_seconds|
    kLockedUntilRestart,  // the modem refuses logins until it restarts
  };
  Kind kind = Kind::kNone;
  // When it was seen (UTC).
  DateTime seen = 0;
  // kLockedOut: how long the modem said.
  double lockout_seconds = 0;
};

// The stored form: a fixed number of bytes.
std::vector<unsigned char> EncodeLoginState(const LoginState& state);
// False, leaving |state| alone, when |bytes| is not a value this program wrote.
bool DecodeLoginState(const std::vector<unsigned char>& bytes, LoginState& state);

// What is remembered for the modem of |key|; kNone when nothing (or what
// cannot be read). Never creates the key.
LoginState RecallLoginState(ModemKey& key);
// Keeps |state| in place of the one before; false when it could not be saved.
bool KeepLoginState(ModemKey& key, const LoginState& state);

// Whether a lockout remembered in |state| still holds at |now|: for its
// length from when it was seen, or until the modem restarts, which no run
// can see without logging in (the value is then removed by hand). A time
// further ahead of the clock than the length (a clock set back) holds no
// longer.
bool LockoutHolds(const LoginState& state, DateTime now);
