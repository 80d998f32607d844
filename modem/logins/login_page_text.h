// What the logins read from a login page besides its tables: its forms, a
// value its script sets, a marker in its text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modem/ascii_text.h"

struct HtmlForm {
  // Attribute values as written, with &amp; and the like decoded.
  std::string name;
  std::string id;
  std::string action;
  std::string method;
  // The name attributes of the <input> elements up to </form>, in order.
  std::vector<std::string> input_names;
};

// Caps that bound what a page of any size costs: a real login page holds a
// form or two of a few inputs.
constexpr std::size_t kMaxForms = 32;
constexpr std::size_t kMaxFormInputs = 64;

// The forms of |body| outside comments, in page order, read in one pass: a
// form's inputs are those up to its </form>, or up to the next <form> when
// it is left open. Forms and inputs past the caps are left out.
std::vector<HtmlForm> ReadForms(std::string_view body);

// The value the page's script first assigns to |variable| (var unAuth = '0';
// unAuth="1"), without its quotes; none when no script assigns it.
std::optional<std::string> ScriptAssignment(std::string_view body, std::string_view variable);

// Whether |body|'s script sends the browser to exactly |path|:
// location = "<path>", location.href = '<path>', location.replace("<path>").
bool SetsLocationTo(std::string_view body, std::string_view path);

// Whether |body| has a form whose action ends with |action_end| (any case)
// and that holds an input named |input|.
bool HasFormPostingTo(std::string_view body, std::string_view action_end, std::string_view input);

// Whether |action| is a path at the page's own origin: "/goform/Login?id=5",
// never "//host/...", "http://..." or text with blanks or backslashes.
bool IsSameOriginPath(std::string_view action);
