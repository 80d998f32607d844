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
