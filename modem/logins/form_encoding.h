// How the login forms encode what they send.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An application/x-www-form-urlencoded body, fields in the order given:
// letters, digits and *-._ as they are, a space as '+', every other byte of
// the UTF-8 text as %XX in upper case.
std::string FormUrlEncoded(
    const std::vector<std::pair<std::string_view, std::string_view>>& fields);

// One field's value as FormUrlEncoded writes it.
std::string FormValueEncoded(std::string_view value);

// |utf8| as JavaScript's encodeURI() writes it: letters, digits and
// ;,/?:@&=+$-_.!~*'()# as they are, every other byte as %XX in upper case.
std::string UriEncoded(std::string_view utf8);

// |utf8| as JavaScript's encodeURIComponent() writes it: letters, digits and
// -_.!~*'() as they are, every other byte as %XX in upper case.
std::string UriComponentEncoded(std::string_view utf8);

// |utf8| as JavaScript's escape() writes it: letters, digits and @*_+-./ as
// they are, other characters up to U+00FF as %XX, the rest as %uXXXX per
// UTF-16 unit, hex in upper case. A byte that is not UTF-8 counts as the
// Latin-1 character of that value.
std::string JavaScriptEscape(std::string_view utf8);
