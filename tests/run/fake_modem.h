// A modem by path for the run's tests: a family's page from the compiled-in
// pages, a Basic challenge in front of it, or 404; silent when asked.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "modem/families/families.h"
#include "modem/fetch.h"
#include "page_files.h"

class FakeModem : public Fetcher {
 public:
  struct Answer {
    int status;
    std::string body;
    bool challenge;
    // Served instead when the request brings this password.
    std::string page_for_login;
  };

  FetchResult FetchPage(const std::string& url, ByteBuffer& buffer, Deadline) override {
    return Respond(url, nullptr, buffer);
  }
  FetchResult FetchPageWithLogin(const std::string& url, const BasicLogin& login,
                                 ByteBuffer& buffer, Deadline) override {
    ++with_login;
    return Respond(url, &login, buffer);
  }

  // Serves |family|'s page at its path; behind a Basic challenge that only
  // |password| passes when |password| is not empty.
  void Serve(const std::string& family, const std::string& password = "") {
    const Family* served = FindFamily(family);
    if (served == nullptr) return;
    const std::string path(served->paths.front());
    const std::string page(PageBody(family + path));
    if (password.empty()) {
      answers[path] = {200, page, false, ""};
    } else {
      answers[path] = {401, "<html><title>401 Unauthorized</title></html>", true, page};
      this->password = password;
    }
  }

  std::map<std::string, Answer> answers;
  std::string password;
  bool silent = false;
  // Every body arrives cut short by the transfer (a reset, the deadline).
  bool bodies_cut = false;
  std::vector<std::string> requested;
  int with_login = 0;

 private:
  FetchResult Respond(const std::string& url, const BasicLogin* login, ByteBuffer& buffer) {
    requested.push_back(url);
    FetchResult result;
    if (silent) {
      result.error = "Connection refused";
      return result;
    }
    const auto it = answers.find(url.substr(url.find('/', 7)));
    Answer answer = it != answers.end() ? it->second : Answer{404, "Not Found", false, ""};
    if (answer.challenge && login != nullptr && login->password == password) {
      answer = {200, answer.page_for_login, false, ""};
    }
    result.responded = true;
    result.whole = !bodies_cut;
    result.http_status = answer.status;
    result.asks_for_basic_login = answer.challenge;
    buffer.insert(buffer.end(), answer.body.begin(), answer.body.end());
    result.bytes = answer.body.size();
    return result;
  }
};
