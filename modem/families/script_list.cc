/*
 * Pulls a '|'-separated data list out of a page's inline script. FindFunction finds the named
 * function's definition, FunctionCode copies its body without comments, AssignedString finds the
 * single-quoted literal assigned to the variable in that code, and ReadScriptList splits that
 * literal into fields. Only the first matching definition and the first quoted assignment are
 * used.
 */
#include "modem/families/script_list.h"

#include <algorithm>

#include "modem/tables/html_table.h"

namespace {

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

// Where "function <name>" is defined: the position just past the name, or
// npos.
std::size_t FindFunction(std::string_view page, std::string_view function) {
  const std::string definition = "function " + std::string(function);
  for (std::size_t at = page.find(definition); at != std::string_view::npos;
       at = page.find(definition, at + 1)) {
    const std::size_t end = at + definition.size();
    // A name character after the match means a longer name ("function fooBar" when looking for
    // "foo"), so the search goes on. A match at the very end of the page counts.
    if (end >= page.size() || !IsNameCharacter(page[end])) return end;
  }
  return std::string_view::npos;
}

// The code of the function body after |from| (its '{' ahead) up to the
// matching '}', with /* */ and // comments left out; strings are copied as
// they are, so a brace or slash inside one counts for nothing.
std::string FunctionCode(std::string_view page, std::size_t from) {
  std::string code;
  std::size_t i = from;
  int depth = 0;
  while (i < page.size()) {
    const char c = page[i];
    if (c == '/' && i + 1 < page.size() && page[i + 1] == '*') {
      const std::size_t close = page.find("*/", i + 2);
      // An unclosed comment runs to the end of the page. The space keeps the tokens on either side
      // of the comment apart.
      i = close == std::string_view::npos ? page.size() : close + 2;
      code += ' ';
      continue;
    }
    if (c == '/' && i + 1 < page.size() && page[i + 1] == '/') {
      const std::size_t close = page.find('\n', i);
      i = close == std::string_view::npos ? page.size() : close;
      continue;
    }
    if (c == '\'' || c == '"') {
      std::size_t close = i + 1;
      // The string ends at its own quote or at a newline. A backslash skips the next character, so
      // an escaped quote does not close it.
      while (close < page.size() && page[close] != c && page[close] != '\n') {
        close += page[close] == '\\' ? 2 : 1;
      }
      const std::size_t end = std::min(close + 1, page.size());
      code.append(page.substr(i, end - i));
      i = end;
      continue;
    }
    ++i;
    if (c == '{') ++depth;
    if (depth == 0) continue;  // the parameters, before the body
    code += c;
    // The outermost closing brace is kept in the copy and ends it; nested braces only change the
    // depth.
    if (c == '}' && --depth == 0) break;
  }
  return code;
}

// The single-quoted string assigned to |variable| in |code|.
std::optional<std::string_view> AssignedString(std::string_view code, std::string_view variable) {
  for (std::size_t at = code.find(variable); at != std::string_view::npos;
       at = code.find(variable, at + 1)) {
    // A name character before the match means a longer variable ("myList" when looking for
    // "List"). Only spaces and tabs may come before the '=' and before the quote.
    if (at > 0 && IsNameCharacter(code[at - 1])) continue;
    std::size_t i = at + variable.size();
    while (i < code.size() && (code[i] == ' ' || code[i] == '\t')) ++i;
    if (i >= code.size() || code[i] != '=') continue;
    ++i;
    while (i < code.size() && (code[i] == ' ' || code[i] == '\t')) ++i;
    if (i >= code.size() || code[i] != '\'') continue;
    const std::size_t close = code.find('\'', i + 1);
    // An unclosed string gives none rather than a later assignment.
    if (close == std::string_view::npos) return std::nullopt;
    return code.substr(i + 1, close - i - 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> ReadScriptList(std::string_view page,
                                                       std::string_view function,
                                                       std::string_view variable) {
  const std::size_t at = FindFunction(page, function);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string code = FunctionCode(page, at);
  const std::optional<std::string_view> list = AssignedString(code, variable);
  if (!list) return std::nullopt;
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    // Checked before each push: a list of 2048 fields passes, and one of 2049 gives none.
    if (fields.size() == kMaxScriptListFields) return std::nullopt;
    const std::size_t bar = list->find('|', start);
    const std::size_t end = bar == std::string_view::npos ? list->size() : bar;
    // Empty pieces are kept: "a||b" gives three fields with an empty middle one, and an empty
    // literal gives one empty field.
    fields.push_back(PlainText(list->substr(start, end - start)));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return fields;
}
