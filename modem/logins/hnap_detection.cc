/*
 * Recognizes an HNAP modem without credentials. It reads the login page and model family from the
 * page's title and form names, the HMAC from a login script's text or a firmware version's prefix,
 * and the model and firmware from a GetArrisDeviceStatus response.
 */
#include "modem/logins/hnap_detection.h"

#include "modem/ascii_text.h"

namespace {

// True for an empty list; stops at the first name the body lacks.
bool HasAll(std::string_view body, std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    if (!ContainsIgnoringCase(body, name)) return false;
  }
  return true;
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<HnapModels> HnapLoginPageModels(const HtmlPage& page, std::string_view body) {
  // Every model's page logs in through these two scripts.
  if (!HasAll(body, {"js/Login.js", "js/SOAP/SOAPAction.js", "loginUsername"})) {
    return std::nullopt;
  }
  // A title of S33 gives kS3x here but is not enough on its own: only the title Login together
  // with loginWAP yields kS3x below.
  const std::optional<HnapModels> titled = HnapModelsOfName(page.title);
  if (titled == HnapModels::kMb86xx && HasAll(body, {"loginPassword", "LoginApply"})) {
    return HnapModels::kMb86xx;
  }
  if (EqualsIgnoringAsciiCase(page.title, "Login") && HasAll(body, {"loginWAP"})) {
    return HnapModels::kS3x;
  }
  return std::nullopt;
}

std::optional<HnapHmac> HnapHmacOfScript(std::string_view script) {
  // Checked before hmac_md5, so a script naming both gives SHA-256.
  if (ContainsIgnoringCase(script, "sha256")) return HnapHmac::kSha256;
  if (ContainsIgnoringCase(script, "hmac_md5")) return HnapHmac::kMd5;
  return std::nullopt;
}

std::optional<HnapHmac> HnapHmacOfFirmware(std::string_view firmware_version) {
  firmware_version = TrimSpaces(firmware_version);
  if (StartsWithIgnoringCase(firmware_version, "TB01.")) return HnapHmac::kMd5;
  if (StartsWithIgnoringCase(firmware_version, "AT01.")) return HnapHmac::kSha256;
  return std::nullopt;
}

std::optional<HnapDeviceStatus> HnapDeviceStatusOf(const HnapReply& reply) {
  const HnapResponse* status = reply.Find("GetArrisDeviceStatus");
  if (status == nullptr) return std::nullopt;
  HnapDeviceStatus device;
  // A missing field leaves its string empty, and the status is still returned.
  if (const std::string* model = status->Field("StatusSoftwareModelName")) device.model = *model;
  if (const std::string* version = status->Field("FirmwareVersion")) {
    device.firmware_version = *version;
  }
  return device;
}
