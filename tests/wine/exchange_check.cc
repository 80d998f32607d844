// Sends one request through the Windows fetcher's Exchange and prints what it
// reported, one "name: value" line each, for tests/wine/run to hold against
// what its loopback server saw.
//   exchange_check URL [--post=BODY] [--header=NAME:VALUE]... [--pin=SHA256] [--follow]
#include <chrono>
#include <cstdio>
#include <string>

#include "modem/fetch.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: exchange_check URL [--post=BODY] [--header=NAME:VALUE]... "
                 "[--pin=SHA256] [--follow]\n");
    // Exit code 2 marks a usage error; a failed exchange still exits 0 with its report printed.
    return 2;
  }
  HttpRequest request;
  request.url = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // rfind with position 0 only matches at the start, making this a prefix test.
    if (arg.rfind("--post=", 0) == 0) {
      request.method = "POST";
      // A later --post replaces an earlier body.
      request.body = arg.substr(7);
    } else if (arg.rfind("--header=", 0) == 0) {
      // The "--header=" prefix holds no colon, so the first colon found splits the name from the
      // value, and colons in the value are kept.
      const std::size_t colon = arg.find(':');
      request.headers.emplace_back(arg.substr(9, colon - 9), arg.substr(colon + 1));
    } else if (arg.rfind("--pin=", 0) == 0) {
      request.pinned_certificate = arg.substr(6);
    } else if (arg == "--follow") {
      request.follow_redirects = true;
    } else {
      std::fprintf(stderr, "exchange_check: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  ByteBuffer body;
  // The deadline covers the whole exchange, including any redirects followed.
  const FetchResult result = NewHttpFetcher()->Exchange(
      request, body, std::chrono::steady_clock::now() + std::chrono::seconds(20));
  // Flags are printed as 1 or 0 so the runner script can match them as text.
  std::printf("responded: %d\n", result.responded ? 1 : 0);
  std::printf("status: %d\n", result.http_status);
  std::printf("whole: %d\n", result.whole ? 1 : 0);
  std::printf("error: %s\n", result.error.c_str());
  std::printf("certificate: %s\n", result.certificate_sha256.c_str());
  std::printf("refused: %d\n", result.certificate_refused ? 1 : 0);
  std::printf("final url: %s\n", result.final_url.c_str());
  std::printf("location: %s\n", result.location.c_str());
  // Each cookie gets its own line, in the order reported.
  for (const std::string& cookie : result.set_cookies)
    std::printf("set-cookie: %s\n", cookie.c_str());
  std::printf("body: %s\n", std::string(body.begin(), body.end()).c_str());
  return 0;
}
