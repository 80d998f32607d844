/*
 * Turns environment values into the run's model family and login. ChooseFamily matches a name
 * against the list KnownModelNames builds, KnownNamesText renders that same list for error
 * messages, and ChooseLogin picks the user and password. The caller reads the variables and the
 * password file and passes them in.
 */
#include "app/modem_settings.h"

#include "modem/ascii_text.h"
#include "modem/families/families.h"
#include "modem/modem_address.h"

namespace {

// Basic authentication joins user and password with the first colon, and a
// header cannot hold a line end.
bool IsSendableUser(std::string_view user) {
  for (char c : user) {
    // Control bytes and DEL are refused, while bytes from 0x80 up pass because of the unsigned
    // cast, so a UTF-8 user name is accepted.
    if (c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

bool ChooseFamily(std::string_view value, const std::vector<ModelName>& known,
                  std::string& family) {
  // The first match in |known|'s order wins, so a name listed under two families resolves to the
  // earlier one.
  for (const ModelName& entry : known) {
    if (EqualsIgnoringAsciiCase(value, entry.name)) {
      family = entry.family;
      return true;
    }
  }
  return false;
}

std::string KnownNamesText(const std::vector<ModelName>& known) {
  // Each family once, its models that are not its name in parentheses:
  // "sb6141, tc4400 (TC4400AM)".
  std::string text;
  for (std::size_t i = 0; i < known.size(); ++i) {
    // Only entries whose name equals their family start a group; the inner loop then gathers that
    // family's models.
    if (known[i].name != known[i].family) continue;
    if (!text.empty()) text += ", ";
    text += known[i].name;
    std::string models;
    for (const ModelName& entry : known) {
      // The case-insensitive test also drops a model that only differs from its family in case,
      // e.g. "SB6141" under "sb6141".
      if (entry.family != known[i].family || EqualsIgnoringAsciiCase(entry.name, entry.family))
        continue;
      models += models.empty() ? " (" : ", ";
      models += entry.name;
    }
    if (!models.empty()) text += models + ")";
  }
  return text;
}

std::vector<ModelName> KnownModelNames() {
  std::vector<ModelName> known = {{kBuiltInFamily, kBuiltInFamily}};
  for (const Family& family : AllFamilies()) {
    known.push_back({std::string(family.name), std::string(family.name)});
    for (const std::string_view model : family.models) {
      known.push_back({std::string(model), std::string(family.name)});
    }
  }
  return known;
}

bool ChooseLogin(const LoginVariables& variables, std::string_view file_content, BasicLogin& login,
                 bool& has_password, std::string& error) {
  // Both being set is refused even when one of them is empty.
  if (variables.password != nullptr && variables.password_file != nullptr) {
    error = std::string("set ") + kPasswordVariable + " or " + kPasswordFileVariable + ", not both";
    return false;
  }
  const std::string user = variables.user != nullptr ? variables.user : kDefaultUser;
  if (!IsSendableUser(user)) {
    error = std::string(kUserVariable) + " cannot hold a colon or a control character";
    return false;
  }
  login.user = user;
  has_password = true;
  // An empty MODEMPROBE_PASSWORD still counts as a password; has_password is false only when
  // neither password variable is set.
  if (variables.password != nullptr) {
    login.password = variables.password;
  } else if (variables.password_file != nullptr) {
    // An editor's line end is not part of the password.
    while (!file_content.empty() && (file_content.back() == '\n' || file_content.back() == '\r')) {
      file_content.remove_suffix(1);
    }
    login.password = std::string(file_content);
  } else {
    login.password.clear();
    has_password = false;
  }
  return true;
}
