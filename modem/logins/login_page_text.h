// What the logins read from a login page besides its tables: its forms, a
// value its script sets, a marker in its text.
#pragma once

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

// The forms of |body| outside comments, in page order.
std::vector<HtmlForm> ReadForms(std::string_view body);

// The value the page's script first assigns to |variable| (var unAuth = '0';
// unAuth="1"), without its quotes; none when no script assigns it.
std::optional<std::string> ScriptAssignment(std::string_view body, std::string_view variable);

// Whether |body| has a form whose action ends with |action_end| (any case)
// and that holds an input named |input|.
bool HasFormPostingTo(std::string_view body, std::string_view action_end, std::string_view input);

// Whether |action| is a path at the page's own origin: "/goform/Login?id=5",
// never "//host/...", "http://..." or text with blanks or backslashes.
bool IsSameOriginPath(std::string_view action);
