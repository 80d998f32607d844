// The data lists some pages keep in their script instead of their tables:
// function InitDsTableTagValue() { ... var tagValueList = '2|1|Locked|...'; }
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A list of a thousand fields is ten times the biggest page's.
constexpr std::size_t kMaxScriptListFields = 2048;

// The fields of the single-quoted string assigned to |variable| in the body
// of the script function |function|, comments (which hold sample lists in
// the same syntax) left out, split on '|' and each read by the cell text
// rule. None when the page has no such function or assignment, or the list
// has more than kMaxScriptListFields fields.
std::optional<std::vector<std::string>> ReadScriptList(std::string_view page,
                                                       std::string_view function,
                                                       std::string_view variable);
