/*
 * Reads login pages by scanning bytes, not by parsing them. ReadForms walks from one '<' to the
 * next and skips comments; it uses IsTagNamed to spot form, /form and input tags, and
 * ReadAttributes with DecodeAttribute to get their values. ScriptAssignment and SetsLocationTo
 * find a name in script text and check by hand what follows it. HasFormPostingTo builds on
 * ReadForms, so the form and input caps apply to it too.
 */
#include "modem/logins/login_page_text.h"

#include <cstddef>
#include <iterator>

#include "modem/ascii_text.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool IsWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

// The few entities an attribute value of these pages may hold.
std::string DecodeAttribute(std::string_view value) {
  // Entities are tried at each byte. Text like "&nbsp;" is copied as it stands, and decoding is a
  // single pass: "&amp;lt;" gives "&lt;".
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
  std::string text;
  text.reserve(value.size());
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

// An attribute a reader wants from a tag: its name in lower case, where its
// value goes, and whether the tag had it (the first one counts).
struct WantedAttribute {
  std::string_view name;
  std::string* value;
  bool seen = false;
};

// Reads the attributes of the tag whose name ends just before |i|, keeping
// only the values of |wanted|; returns where the tag ends, just past '>'.
// Each byte is looked at once, so a tag of any length costs its length.
std::size_t ReadAttributes(std::string_view body, std::size_t i, WantedAttribute* wanted,
                           std::size_t wanted_count) {
  while (i < body.size() && body[i] != '>') {
    if (IsSpace(body[i]) || body[i] == '/') {
      ++i;
      continue;
    }
    const std::size_t name_start = i;
    while (i < body.size() && !IsSpace(body[i]) && body[i] != '=' && body[i] != '>') ++i;
    const std::string_view name = body.substr(name_start, i - name_start);
    while (i < body.size() && IsSpace(body[i])) ++i;
    std::string_view value;
    // An attribute with no '=' gets an empty value. A quoted value runs to the matching quote, or
    // to the end of |body| if there is none. An unquoted value runs to a blank or '>'. A tag that
    // never closes ends at the end of |body|.
    if (i < body.size() && body[i] == '=') {
      ++i;
      while (i < body.size() && IsSpace(body[i])) ++i;
      if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
        const char quote = body[i++];
        const std::size_t close = body.find(quote, i);
        const std::size_t stop = close == std::string_view::npos ? body.size() : close;
        value = body.substr(i, stop - i);
        i = stop == body.size() ? stop : stop + 1;
      } else {
        const std::size_t start = i;
        while (i < body.size() && !IsSpace(body[i]) && body[i] != '>') ++i;
        value = body.substr(start, i - start);
      }
    }
    // Only the first occurrence of a wanted name is stored; later duplicates are parsed and
    // ignored.
    for (std::size_t k = 0; k < wanted_count; ++k) {
      WantedAttribute& attribute = wanted[k];
      if (attribute.seen || !EqualsIgnoringAsciiCase(name, attribute.name)) continue;
      attribute.seen = true;
      *attribute.value = DecodeAttribute(value);
    }
  }
  return i < body.size() ? i + 1 : i;
}

// Whether the tag opened by the '<' at |open| is named |name| (any case);
// sets |after| to where its name ends.
bool IsTagNamed(std::string_view body, std::size_t open, std::string_view name,
                std::size_t* after) {
  const std::size_t end = open + 1 + name.size();
  if (end > body.size() || !EqualsIgnoringAsciiCase(body.substr(open + 1, name.size()), name)) {
    return false;
  }
  // Example: "<formx" fails here, while "<form>", "<form/" and "<form" at the very end of |body|
  // all match.
  if (end < body.size() && !IsSpace(body[end]) && body[end] != '>' && body[end] != '/') {
    return false;
  }
  *after = end;
  return true;
}

}  // namespace

std::vector<HtmlForm> ReadForms(std::string_view body) {
  std::vector<HtmlForm> forms;
  // Whether the last form is still open: its inputs come until </form> or
  // the next <form>.
  bool open = false;
  std::size_t i = 0;
  while (i < body.size()) {
    const std::size_t tag = body.find('<', i);
    if (tag == std::string_view::npos) break;
    // A comment is skipped whole; one that never closes ends the scan, so nothing after it is
    // read.
    if (body.substr(tag, 4) == "<!--") {
      const std::size_t close = body.find("-->", tag + 4);
      if (close == std::string_view::npos) break;
      i = close + 3;
      continue;
    }
    std::size_t after = 0;
    if (IsTagNamed(body, tag, "form", &after)) {
      HtmlForm form;
      WantedAttribute wanted[] = {{"name", &form.name},
                                  {"id", &form.id},
                                  {"action", &form.action},
                                  {"method", &form.method}};
      i = ReadAttributes(body, after, wanted, std::size(wanted));
      // Past kMaxForms the form is read but dropped and |open| is cleared, so its inputs are not
      // added to the previous form either.
      open = forms.size() < kMaxForms;
      if (open) forms.push_back(std::move(form));
    } else if (IsTagNamed(body, tag, "/form", &after)) {
      open = false;
      i = after;
    } else if (open && IsTagNamed(body, tag, "input", &after)) {
      std::string name;
      WantedAttribute wanted[] = {{"name", &name}};
      i = ReadAttributes(body, after, wanted, std::size(wanted));
      // |open| is true only after a push, so forms.back() exists here. Inputs without a name are
      // not listed.
      std::vector<std::string>& inputs = forms.back().input_names;
      if (!name.empty() && inputs.size() < kMaxFormInputs) inputs.push_back(std::move(name));
    } else {
      // Any other tag, including an input outside an open form, moves on by one byte past its '<'.
      i = tag + 1;
    }
  }
  return forms;
}

std::optional<std::string> ScriptAssignment(std::string_view body, std::string_view variable) {
  if (variable.empty()) return std::nullopt;
  for (std::size_t at = body.find(variable); at != std::string_view::npos;
       at = body.find(variable, at + 1)) {
    // Only whole identifiers count, and not properties: for variable unAuth, "myunAuth",
    // "x.unAuth" and "unAuth2" are all skipped.
    if (at > 0 && (IsWordCharacter(body[at - 1]) || body[at - 1] == '.')) continue;
    std::size_t i = at + variable.size();
    if (i < body.size() && IsWordCharacter(body[i])) continue;
    while (i < body.size() && IsSpace(body[i])) ++i;
    // Needs a plain '=', so comparisons such as "unAuth == 1" or "unAuth != 1" do not count.
    if (i >= body.size() || body[i] != '=' || (i + 1 < body.size() && body[i + 1] == '=')) continue;
    ++i;
    while (i < body.size() && IsSpace(body[i])) ++i;
    if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
      const char quote = body[i];
      const std::size_t close = body.find(quote, i + 1);
      // An opening quote with no closing one ends the search with none, without trying later
      // occurrences.
      if (close == std::string_view::npos) return std::nullopt;
      return std::string(body.substr(i + 1, close - i - 1));
    }
    // Unquoted values keep word characters, '-' and '.'. So "x = -1;" gives "-1", and "x = (1)"
    // gives an empty string rather than none.
    const std::size_t start = i;
    while (i < body.size() && (IsWordCharacter(body[i]) || body[i] == '-' || body[i] == '.')) ++i;
    return std::string(body.substr(start, i - start));
  }
  return std::nullopt;
}

bool SetsLocationTo(std::string_view body, std::string_view path) {
  constexpr std::string_view kLocation = "location";
  // Any text may come before "location", so window.location.href and document.location match as
  // well.
  for (std::size_t at = body.find(kLocation); at != std::string_view::npos;
       at = body.find(kLocation, at + 1)) {
    std::size_t i = at + kLocation.size();
    bool call = false;
    // .href takes an assignment, .replace and .assign take a call, and a bare location takes an
    // assignment.
    for (const std::string_view member : {".href", ".replace", ".assign"}) {
      if (body.substr(i, member.size()) != member) continue;
      i += member.size();
      call = member != ".href";
      break;
    }
    while (i < body.size() && IsSpace(body[i])) ++i;
    if (i >= body.size() || body[i] != (call ? '(' : '=')) continue;
    ++i;
    if (!call && i < body.size() && body[i] == '=') continue;
    while (i < body.size() && IsSpace(body[i])) ++i;
    if (i >= body.size() || (body[i] != '"' && body[i] != '\'')) continue;
    const char quote = body[i++];
    // The path must be followed directly by the same quote, so "/login.asp?a=1" does not match
    // path "/login.asp".
    if (body.substr(i, path.size()) == path &&
        body.substr(i + path.size(), 1) == std::string_view(&quote, 1)) {
      return true;
    }
  }
  return false;
}

bool HasFormPostingTo(std::string_view body, std::string_view action_end, std::string_view input) {
  for (const HtmlForm& form : ReadForms(body)) {
    // The action ending is compared ignoring case; the input name is compared exactly.
    if (!EndsWithIgnoringCase(form.action, action_end)) continue;
    for (const std::string& name : form.input_names) {
      if (name == input) return true;
    }
  }
  return false;
}

bool IsSameOriginPath(std::string_view action) {
  // Examples: "/" and "/goform/Login?id=5" pass; "//host", "/\host", "/a b", "/a#b" and any
  // non-ASCII byte fail.
  if (action.size() < 1 || action[0] != '/') return false;
  if (action.size() >= 2 && (action[1] == '/' || action[1] == '\\')) return false;
  for (const char c : action) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f || c == '\\' || c == '#') return false;
  }
  return true;
}
