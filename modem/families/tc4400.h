// TC4400: /cmconnectionstatus.html behind HTTP Basic authentication, a row per
// channel with its type, OFDM and OFDMA included.
#pragma once

#include "modem/families/family.h"

Family Tc4400Family();
