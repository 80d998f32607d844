/*
 * Maps a model name to its family, and a family to the constant table of action names, field
 * names, frequency unit and logout flag that its HNAP calls use.
 */
#include "modem/logins/hnap_models.h"

#include "modem/ascii_text.h"
#include "modem/tables/cell_values.h"

namespace {

// Fields follow the struct's order; the MB86xx give bare frequencies in megahertz and do not log
// out.
constexpr HnapChannelActions kMb86xx = {"GetMotoStatusDownstreamChannelInfo",
                                        "MotoConnDownstreamChannel",
                                        "GetMotoStatusUpstreamChannelInfo",
                                        "MotoConnUpstreamChannel",
                                        kMegahertz,
                                        false};
constexpr HnapChannelActions kS3x = {"GetCustomerStatusDownstreamChannelInfo",
                                     "CustomerConnDownstreamChannel",
                                     "GetCustomerStatusUpstreamChannelInfo",
                                     "CustomerConnUpstreamChannel",
                                     kHertz,
                                     true};

}  // namespace

// Anything but kMb86xx gets the S33/S34 table.
const HnapChannelActions& ChannelActionsOf(HnapModels models) {
  return models == HnapModels::kMb86xx ? kMb86xx : kS3x;
}

std::optional<HnapModels> HnapModelsOfName(std::string_view model) {
  if (EqualsIgnoringAsciiCase(model, "MB8611") || EqualsIgnoringAsciiCase(model, "MB8600")) {
    return HnapModels::kMb86xx;
  }
  // Revisions carry a suffix: "S33v2", "S33v3".
  if (StartsWithIgnoringCase(model, "S33") || StartsWithIgnoringCase(model, "S34")) {
    return HnapModels::kS3x;
  }
  return std::nullopt;
}
