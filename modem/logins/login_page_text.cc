#include "modem/logins/login_page_text.h"

#include <cstddef>

#include "modem/ascii_text.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool IsWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

// The few entities an attribute value of these pages may hold.
std::string DecodeAttribute(std::string_view value) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
  std::string text;
  for (std::size_t i = 0; i < value.size();) {
    bool decoded = false;
    for (const auto& [entity, c] : kEntities) {
      if (value.substr(i, entity.size()) == entity) {
        text += c;
        i += entity.size();
        decoded = true;
        break;
      }
    }
    if (!decoded) text += value[i++];
  }
  return text;
}

struct Tag {
  std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case
  std::size_t end = 0;                                          // just past '>'
};

// The attributes of the tag whose name ends just before |i|.
Tag ReadTag(std::string_view body, std::size_t i) {
  Tag tag;
  while (i < body.size() && body[i] != '>') {
    if (IsSpace(body[i]) || body[i] == '/') {
      ++i;
      continue;
    }
    std::string name;
    while (i < body.size() && !IsSpace(body[i]) && body[i] != '=' && body[i] != '>') {
      name += ToLowerAscii(body[i++]);
    }
    while (i < body.size() && IsSpace(body[i])) ++i;
    std::string value;
    if (i < body.size() && body[i] == '=') {
      ++i;
      while (i < body.size() && IsSpace(body[i])) ++i;
      if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
        const char quote = body[i++];
        const std::size_t close = body.find(quote, i);
        const std::size_t stop = close == std::string_view::npos ? body.size() : close;
        value = DecodeAttribute(body.substr(i, stop - i));
        i = stop == body.size() ? stop : stop + 1;
      } else {
        const std::size_t start = i;
        while (i < body.size() && !IsSpace(body[i]) && body[i] != '>') ++i;
        value = DecodeAttribute(body.substr(start, i - start));
      }
    }
    if (!name.empty()) tag.attributes.emplace_back(std::move(name), std::move(value));
  }
  tag.end = i < body.size() ? i + 1 : i;
  return tag;
}

std::string Attribute(const Tag& tag, std::string_view name) {
  for (const auto& attribute : tag.attributes) {
    if (attribute.first == name) return attribute.second;
  }
  return {};
}

// Where the next tag named |name| starts at or after |from| outside
// comments, and where its attributes begin.
std::size_t FindTag(std::string_view body, std::string_view name, std::size_t from,
                    std::size_t* attributes) {
  std::size_t i = from;
  while (i < body.size()) {
    const std::size_t open = body.find('<', i);
    if (open == std::string_view::npos) return std::string_view::npos;
    if (body.substr(open, 4) == "<!--") {
      const std::size_t close = body.find("-->", open + 4);
      if (close == std::string_view::npos) return std::string_view::npos;
      i = close + 3;
      continue;
    }
    const std::size_t after = open + 1 + name.size();
    if (after <= body.size() && EqualsIgnoringAsciiCase(body.substr(open + 1, name.size()), name) &&
        (after == body.size() || IsSpace(body[after]) || body[after] == '>' ||
         body[after] == '/')) {
      *attributes = after;
      return open;
    }
    i = open + 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::vector<HtmlForm> ReadForms(std::string_view body) {
  std::vector<HtmlForm> forms;
  std::size_t attributes = 0;
  for (std::size_t at = FindTag(body, "form", 0, &attributes); at != std::string_view::npos;
       at = FindTag(body, "form", attributes, &attributes)) {
    const Tag tag = ReadTag(body, attributes);
    HtmlForm form;
    form.name = Attribute(tag, "name");
    form.id = Attribute(tag, "id");
    form.action = Attribute(tag, "action");
    form.method = Attribute(tag, "method");
    std::size_t close = FindIgnoringCase(body, "</form", tag.end);
    const std::string_view content = body.substr(
        tag.end, close == std::string_view::npos ? std::string_view::npos : close - tag.end);
    std::size_t input_attributes = 0;
    for (std::size_t input = FindTag(content, "input", 0, &input_attributes);
         input != std::string_view::npos;
         input = FindTag(content, "input", input_attributes, &input_attributes)) {
      const std::string input_name = Attribute(ReadTag(content, input_attributes), "name");
      if (!input_name.empty()) form.input_names.push_back(input_name);
    }
    forms.push_back(std::move(form));
    attributes = tag.end;
  }
  return forms;
}

std::optional<std::string> ScriptAssignment(std::string_view body, std::string_view variable) {
  if (variable.empty()) return std::nullopt;
  for (std::size_t at = body.find(variable); at != std::string_view::npos;
       at = body.find(variable, at + 1)) {
    if (at > 0 && (IsWordCharacter(body[at - 1]) || body[at - 1] == '.')) continue;
    std::size_t i = at + variable.size();
    if (i < body.size() && IsWordCharacter(body[i])) continue;
    while (i < body.size() && IsSpace(body[i])) ++i;
    if (i >= body.size() || body[i] != '=' || (i + 1 < body.size() && body[i + 1] == '=')) continue;
    ++i;
    while (i < body.size() && IsSpace(body[i])) ++i;
    if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
      const char quote = body[i];
      const std::size_t close = body.find(quote, i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      return std::string(body.substr(i + 1, close - i - 1));
    }
    const std::size_t start = i;
    while (i < body.size() && (IsWordCharacter(body[i]) || body[i] == '-' || body[i] == '.')) ++i;
    return std::string(body.substr(start, i - start));
  }
  return std::nullopt;
}

bool HasFormPostingTo(std::string_view body, std::string_view action_end, std::string_view input) {
  for (const HtmlForm& form : ReadForms(body)) {
    if (!EndsWithIgnoringCase(form.action, action_end)) continue;
    for (const std::string& name : form.input_names) {
      if (name == input) return true;
    }
  }
  return false;
}

bool IsSameOriginPath(std::string_view action) {
  if (action.size() < 1 || action[0] != '/') return false;
  if (action.size() >= 2 && (action[1] == '/' || action[1] == '\\')) return false;
  for (const char c : action) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f || c == '\\' || c == '#') return false;
  }
  return true;
}
