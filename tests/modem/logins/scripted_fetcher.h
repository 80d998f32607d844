// A modem that answers a login's requests from a script, checking each one
// against what the script expects, for the login tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modem/fetch.h"

struct ScriptedAnswer {
  ScriptedAnswer(int status = 200, std::string body = "", std::vector<std::string> set_cookies = {},
                 std::string location = "", std::string certificate = "",
                 bool certificate_refused = false)
      : status(status),
        body(std::move(body)),
        set_cookies(std::move(set_cookies)),
        location(std::move(location)),
        certificate(std::move(certificate)),
        certificate_refused(certificate_refused) {}

  // 0: no response (the deadline came, or nothing listens).
  int status;
  std::string body;
  std::vector<std::string> set_cookies;
  std::string location;
  std::string certificate;
  bool certificate_refused;
};

struct ScriptedStep {
  std::string method;
  // Below the origin, with the query: "/goform/login".
  std::string path;
  // Headers that matter: the value expected, or none for "must be absent".
  std::vector<std::pair<std::string, std::optional<std::string>>> headers;
  // The request body expected, when it matters.
  std::optional<std::string> body;
  ScriptedAnswer answer;
};

class ScriptedFetcher : public Fetcher {
 public:
  ScriptedFetcher(std::string origin, std::vector<ScriptedStep> steps)
      : origin_(std::move(origin)), steps_(std::move(steps)) {}

  FetchResult FetchPage(const std::string& url, ByteBuffer&, Deadline) override {
    ADD_FAILURE() << "a login fetched " << url << " without the session";
    return {};
  }

  FetchResult Exchange(const HttpRequest& request, ByteBuffer& buffer, Deadline deadline) override {
    requests_.push_back(request);
    deadlines_.push_back(deadline);
    const std::size_t index = requests_.size() - 1;
    if (index >= steps_.size()) {
      ADD_FAILURE() << "request " << index + 1 << " not in the script: " << request.method << " "
                    << request.url;
      return {};
    }
    const ScriptedStep& step = steps_[index];
    const std::string where =
        "request " + std::to_string(index + 1) + " (" + step.method + " " + step.path + ")";
    EXPECT_EQ(request.method, step.method) << where;
    EXPECT_EQ(request.url, origin_ + step.path) << where;
    EXPECT_FALSE(request.follow_redirects) << where;
    for (const auto& [name, value] : step.headers) {
      const std::string* sent = Header(request, name);
      if (value) {
        EXPECT_TRUE(sent && *sent == *value)
            << where << ": header " << name << " is " << (sent ? *sent : "absent") << ", expected "
            << *value;
      } else {
        EXPECT_EQ(sent, nullptr) << where << ": header " << name << " sent";
      }
    }
    if (step.body) {
      EXPECT_EQ(request.body, *step.body) << where;
    }

    FetchResult result;
    result.certificate_sha256 = step.answer.certificate;
    result.certificate_refused = step.answer.certificate_refused;
    if (step.answer.status == 0 || step.answer.certificate_refused) {
      result.error =
          step.answer.certificate_refused ? "not the pinned certificate" : "Operation timed out";
      return result;
    }
    result.responded = true;
    result.whole = true;
    result.http_status = step.answer.status;
    result.final_url = request.url;
    result.location = step.answer.location;
    result.set_cookies = step.answer.set_cookies;
    buffer.insert(buffer.end(), step.answer.body.begin(), step.answer.body.end());
    result.bytes = step.answer.body.size();
    return result;
  }

  static const std::string* Header(const HttpRequest& request, const std::string& name) {
    const std::string* found = nullptr;
    for (const auto& header : request.headers) {
      if (header.first == name) {
        EXPECT_EQ(found, nullptr) << "header " << name << " sent twice";
        found = &header.second;
      }
    }
    return found;
  }

  // Every step of the script was requested.
  void ExpectScriptDone() const {
    EXPECT_EQ(requests_.size(), steps_.size()) << "requests made / in the script";
  }

  const std::vector<HttpRequest>& requests() const { return requests_; }
  const std::vector<Deadline>& deadlines() const { return deadlines_; }

 private:
  std::string origin_;
  std::vector<ScriptedStep> steps_;
  std::vector<HttpRequest> requests_;
  std::vector<Deadline> deadlines_;
};
