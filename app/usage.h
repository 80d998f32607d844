// What --help, --version and --models print.
#pragma once

#include <string>

std::string UsageText();
std::string VersionText();
// What --models prints: each family, its models, and what reading it needs.
std::string ModelsText();
