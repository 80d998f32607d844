// SB8200 (firmware without a login): /cmconnectionstatus.html, a row per
// channel, OFDM and OFDMA channels in the same tables.
#pragma once

#include "modem/families/family.h"

Family Sb8200Family();
