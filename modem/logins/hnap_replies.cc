#include "modem/logins/hnap_replies.h"

#include <nlohmann/json.hpp>

namespace {

constexpr std::string_view kResponseSuffix = "Response";

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Reads a reply as the parser walks it, keeping only the "…Response"
// objects at the top level and one level into a top-level one, and their
// string members: no tree of the whole body is built, so a reply costs its
// kept strings and a bit per level of nesting whatever it holds.
class ResponseCollector {
 public:
  using Json = nlohmann::json;

  explicit ResponseCollector(HnapReply& reply) : reply_(reply) {}

  bool is_object() const { return is_object_; }

  bool null() { return Scalar(); }
  bool boolean(bool) { return Scalar(); }
  bool number_integer(Json::number_integer_t) { return Scalar(); }
  bool number_unsigned(Json::number_unsigned_t) { return Scalar(); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return Scalar(); }
  bool binary(Json::binary_t&) { return Scalar(); }

  bool string(Json::string_t& value) {
    if (!Scalar()) return false;
    if (depth_ <= kKeptLevels && kinds_[depth_] != Kind::kOther) {
      // A string directly in a response object is one of its fields.
      if (kinds_[depth_] != Kind::kRoot) {
        HnapResponse& response = reply_.responses[responses_[depth_]];
        if (response.fields.size() < kMaxHnapFields) {
          response.fields.emplace_back(std::move(key_), std::move(value));
        }
      }
    }
    return true;
  }

  bool key(Json::string_t& name) {
    // Only the members of the objects kept need their names.
    if (depth_ <= kKeptLevels && kinds_[depth_] != Kind::kOther) key_ = std::move(name);
    return true;
  }

  bool start_object(std::size_t) {
    Kind kind = Kind::kOther;
    if (depth_ == 0) {
      is_object_ = true;
      kind = Kind::kRoot;
    } else if (depth_ < kKeptLevels && kinds_[depth_] != Kind::kOther &&
               kinds_[depth_] != Kind::kInnerResponse && EndsWith(key_, kResponseSuffix) &&
               reply_.responses.size() < kMaxHnapResponses) {
      HnapResponse response;
      response.action = key_.substr(0, key_.size() - kResponseSuffix.size());
      reply_.responses.push_back(std::move(response));
      kind = kinds_[depth_] == Kind::kRoot ? Kind::kOuterResponse : Kind::kInnerResponse;
    }
    return Open(kind);
  }

  bool start_array(std::size_t) {
    // A reply is an object; an array anywhere inside is nothing of ours.
    if (depth_ == 0) return false;
    return Open(Kind::kOther);
  }

  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  // The root, a response in it, a response in one of those.
  static constexpr std::size_t kKeptLevels = 3;
  enum class Kind { kOther, kRoot, kOuterResponse, kInnerResponse };

  // A value outside any object is no reply.
  bool Scalar() const { return depth_ > 0; }

  bool Open(Kind kind) {
    ++depth_;
    if (depth_ <= kKeptLevels) {
      kinds_[depth_] = kind;
      responses_[depth_] = reply_.responses.size() - 1;
      key_.clear();
    }
    return true;
  }

  bool Close() {
    --depth_;
    return true;
  }

  HnapReply& reply_;
  bool is_object_ = false;
  // How deep the parser is; only the first levels are told apart.
  std::size_t depth_ = 0;
  Kind kinds_[kKeptLevels + 1] = {};
  std::size_t responses_[kKeptLevels + 1] = {};
  // The name of the member being read in a kept object.
  std::string key_;
};

}  // namespace

const std::string* HnapResponse::Field(std::string_view name) const {
  for (const auto& field : fields) {
    if (field.first == name) return &field.second;
  }
  return nullptr;
}

const HnapResponse* HnapReply::Find(std::string_view action) const {
  for (const HnapResponse& response : responses) {
    if (response.action == action) return &response;
  }
  return nullptr;
}

std::optional<HnapReply> ReadHnapReply(std::string_view body) {
  HnapReply reply;
  ResponseCollector collector(reply);
  if (!nlohmann::json::sax_parse(body.begin(), body.end(), &collector) || !collector.is_object()) {
    return std::nullopt;
  }
  return reply;
}

HnapLoginResult HnapLoginResultOf(std::string_view value) {
  if (value == "OK" || value == "OK_CHANGED") return HnapLoginResult::kOk;
  if (value == "FAILED") return HnapLoginResult::kFailed;
  if (value == "LOCKUP") return HnapLoginResult::kLockedOut;
  if (value == "REBOOT") return HnapLoginResult::kReboot;
  return HnapLoginResult::kOther;
}
