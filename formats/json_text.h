// Text from outside made safe inside a JSON document.
#pragma once

#include <string>
#include <string_view>

// |text| as a JSON string, quotes included: quotes, backslashes and control
// characters (C0, DEL and C1) escaped as \uXXXX, other valid UTF-8 kept as it
// is, and every byte sequence that is not UTF-8 replaced by U+FFFD, one per
// maximal ill-formed part as Unicode recommends. Error texts come from HTTP clients that may
// speak in a legacy code page.
std::string JsonString(std::string_view text);
