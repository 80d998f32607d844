// The login page readers on any body: the form reader keeps to its caps and
// to what the body holds, and every login's recognition, the CM2000's
// redirect and the HNAP login page's models take any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "modem/families/families.h"
#include "modem/logins/hnap_detection.h"
#include "modem/logins/login_page_text.h"
#include "modem/logins/page_login.h"
#include "modem/tables/html_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const std::vector<HtmlForm> forms = ReadForms(body);
  FUZZ_CHECK(forms.size() <= kMaxForms);
  std::size_t kept = 0;
  for (const HtmlForm& form : forms) {
    FUZZ_CHECK(form.input_names.size() <= kMaxFormInputs);
    kept += form.name.size() + form.id.size() + form.action.size() + form.method.size();
    for (const std::string& input : form.input_names) {
      FUZZ_CHECK(!input.empty());
      kept += input.size();
    }
  }
  // Decoding only shortens a value, and no byte is any two forms'.
  FUZZ_CHECK(kept <= body.size());
  const bool posts = HasFormPostingTo(body, "/goform/login", "loginPassword");
  if (posts) FUZZ_CHECK(!forms.empty());
  if (const auto value = ScriptAssignment(body, "unAuth")) FUZZ_CHECK(value->size() <= body.size());
  if (SetsLocationTo(body, "/Login.htm")) {
    FUZZ_CHECK(body.find("location") != std::string_view::npos);
    FUZZ_CHECK(body.find("/Login.htm") != std::string_view::npos);
  }
  const HtmlPage page = ReadHtmlTables(body);
  HnapLoginPageModels(page, body);
  for (const Family& family : AllFamilies()) {
    if (family.login == nullptr) continue;
    family.login->is_login_page(family.login->login_path, page, body);
    if (family.login->leads_to_login_page != nullptr) family.login->leads_to_login_page(body);
  }
  return 0;
}
