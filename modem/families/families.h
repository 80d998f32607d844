// Every family of status pages the probe reads besides the built-in one.
#pragma once

#include <string_view>
#include <vector>

#include "modem/families/family.h"

// In the order detection tries them.
const std::vector<Family>& AllFamilies();

// The family named |name|, or covering the model |name|, in any case; none
// for a name it does not know.
const Family* FindFamily(std::string_view name);
