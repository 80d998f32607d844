// Steps every page login takes the same way: judging a request that got no
// usable answer, the modem's words in a detail, the body as text.
#pragma once

#include <string>
#include <string_view>

#include "modem/logins/page_login.h"

constexpr char kFormContentType[] = "application/x-www-form-urlencoded";

std::string BodyText(const ByteBuffer& body);
// The same, letting go of |body|: a page big enough to matter is held once.
std::string TakeBodyText(ByteBuffer& body);

// Fills |reading| and returns true when |fetch| of |request| ("GET
// /cgi-bin/status") brought no whole answer: the certificate was not the
// pinned one, no response came, or the body was cut off.
bool NoWholeAnswer(const ModemSession& session, const FetchResult& fetch, std::string_view request,
                   LoginReading& reading);

// Returns true, with |reading| saying why, when |session| is plain HTTP: a
// login spoken only over HTTPS never sends the password in the clear.
bool RefusesPlainHttp(const ModemSession& session, LoginReading& reading);

// Fills |reading| and returns true when the data page |fetch| of |request|
// is not one to read: a redirect (these modems send one only while logged
// out) or an error status.
bool NotADataAnswer(const FetchResult& fetch, std::string_view request, LoginReading& reading);

// The logout by GET |path|, with the time kept for it; whether it was
// answered.
bool LogOutWithGet(ModemSession& session, std::string_view path);

// |text| the modem wrote for people, fit for a detail: every secret the
// session keeps taken out (a modem that echoes what it was sent), blanks
// collapsed, control characters dropped, at most a line long.
std::string ModemWords(std::string_view text, const ModemSession& session);
