// HTTP retrieval of one status page (libcurl on POSIX, WinINet on Windows).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "modem/types.h"

// Agent string sent with every request.
constexpr char kUserAgent[] = "Tessaril";
// Transfer chunk for each read.
constexpr std::size_t kTransferChunk = 4096;
// A body longer than this counts as cut off here, so a runaway server cannot
// exhaust memory.
constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;

class Fetcher {
 public:
  virtual ~Fetcher() = default;

  // Plain GET of |url|; appends the response body to |buffer|. True once a
  // response arrived (its status is not examined), even when the body was cut
  // off later: |buffer| then holds the bytes received. False, with |buffer|
  // unchanged, when no response came.
  virtual bool FetchPage(const std::string& url, ByteBuffer& buffer) = 0;
};

// The platform's HTTP client.
std::unique_ptr<Fetcher> NewHttpFetcher();
