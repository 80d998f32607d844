/*
 * Gives HTTP clients that cannot log in a failing default for both login calls. Also retries a
 * Basic-authenticated request once, with the cookies its 401 set.
 */
#include "modem/fetch.h"

FetchResult Fetcher::FetchPageWithLogin(const std::string&, const BasicLogin&, ByteBuffer&,
                                        Deadline) {
  FetchResult result;
  result.error = "this HTTP client cannot log in";
  return result;
}

FetchResult Fetcher::Exchange(const HttpRequest&, ByteBuffer&, Deadline) {
  FetchResult result;
  result.error = "this HTTP client cannot log in";
  return result;
}

FetchResult SendKeepingChallengeCookies(
    ByteBuffer& buffer, const std::function<FetchResult(const std::string& cookie_header)>& send) {
  const std::size_t start = buffer.size();
  FetchResult first = send(std::string());
  if (!first.asks_for_basic_login) return first;
  const std::string cookies = CookiesToSendBack(first.set_cookies);
  if (cookies.empty()) return first;
  // The first 401's body is dropped from the buffer, so only the retry's bytes remain; the
  // reported time covers both sends.
  buffer.resize(start);
  FetchResult second = send(cookies);
  second.seconds += first.seconds;
  return second;
}
