// The two sets of HNAP action names: the MB8611 and MB8600 share one, the
// S33 and S34 another (with their own field formats).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class HnapModels { kMb86xx, kS3x };

struct HnapChannelActions {
  // The GetMultipleHNAPs action and the string field of each direction.
  std::string_view downstream_action;
  std::string_view downstream_field;
  std::string_view upstream_action;
  std::string_view upstream_field;
  // The unit of the channel strings' bare frequencies.
  std::uint64_t frequency_unit_hz;
  // The modem's page logs out with the Logout action (the MB86xx is not
  // known to take one).
  bool logs_out;
};

const HnapChannelActions& ChannelActionsOf(HnapModels models);

// The set a model name belongs to ("MB8611", "S33v3", "S34"), in any case;
// none for another name.
std::optional<HnapModels> HnapModelsOfName(std::string_view model);
