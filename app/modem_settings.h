// The settings that say which modem this is and how to log in to it, from
// the environment. Parsing only: the caller reads the variables and the
// password file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "modem/basic_authentication.h"

// Names a model or a page family; skips detection.
constexpr char kModelVariable[] = "MODEMPROBE_MODEL";
constexpr char kUserVariable[] = "MODEMPROBE_USER";
constexpr char kPasswordVariable[] = "MODEMPROBE_PASSWORD";
// Names a file whose content is the password, for those who keep it out of
// the environment.
constexpr char kPasswordFileVariable[] = "MODEMPROBE_PASSWORD_FILE";
constexpr char kDefaultUser[] = "admin";
// The fingerprint of a new certificate an HTTPS modem may present in place
// of the one remembered, as the probe printed it.
constexpr char kAcceptCertificateVariable[] = "MODEMPROBE_ACCEPT_CERT";

// A name MODEMPROBE_MODEL accepts: a family's own name, or a model number
// and the family whose pages it serves.
struct ModelName {
  std::string name;
  std::string family;
};

// The family |value| names, matched in any case against |known|; false when
// it names none.
bool ChooseFamily(std::string_view value, const std::vector<ModelName>& known, std::string& family);

// |known| for an error text: each family's name, then in parentheses its
// models that are not its name.
std::string KnownNamesText(const std::vector<ModelName>& known);

// Every name the program knows: the built-in pages' family, then each
// family's name and models, in the order detection tries them.
std::vector<ModelName> KnownModelNames();

// What the login variables hold; a variable that is unset is null.
struct LoginVariables {
  const char* user = nullptr;
  const char* password = nullptr;
  const char* password_file = nullptr;
};

// The login to offer a page that asks for one. The user is
// MODEMPROBE_USER, else "admin". The password is MODEMPROBE_PASSWORD, else
// |file_content| (the content of MODEMPROBE_PASSWORD_FILE, trailing line
// ends dropped), else there is none. False, with |error| naming the
// variable (never the password), when both password variables are set or
// the user cannot be sent (a colon or a control character in it).
bool ChooseLogin(const LoginVariables& variables, std::string_view file_content, BasicLogin& login,
                 bool& has_password, std::string& error);
