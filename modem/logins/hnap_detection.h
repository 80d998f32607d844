// What an HNAP modem tells without credentials: its login page, which HMAC
// its firmware signs with, and (S33, S34) its device status.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "modem/logins/hnap_models.h"
#include "modem/logins/hnap_replies.h"
#include "modem/logins/hnap_signature.h"
#include "modem/tables/html_table.h"

// The login page's models: the page loads js/Login.js and
// js/SOAP/SOAPAction.js, and has the MB86xx form (title MB8611 or MB8600,
// inputs loginUsername and loginPassword, button LoginApply) or the S33/S34
// one (title Login, inputs loginUsername and loginWAP). None for any other
// page.
std::optional<HnapModels> HnapLoginPageModels(const HtmlPage& page, std::string_view body);

// The HMAC a login script names: an "sha256" anywhere means SHA-256 (its
// firmware loads hmac_sha256.js), else "hmac_md5" MD5; none when neither.
std::optional<HnapHmac> HnapHmacOfScript(std::string_view script);

// The S33/S34 firmware version's HMAC: TB01.… MD5, AT01.… SHA-256.
std::optional<HnapHmac> HnapHmacOfFirmware(std::string_view firmware_version);

// The pre-login GetArrisDeviceStatus answer (S33, S34).
struct HnapDeviceStatus {
  std::string model;             // StatusSoftwareModelName: "S33", "S33v2", "S34"
  std::string firmware_version;  // FirmwareVersion
};
std::optional<HnapDeviceStatus> HnapDeviceStatusOf(const HnapReply& reply);
