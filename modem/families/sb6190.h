// SB6190 (firmware without a login): /cgi-bin/status, the SB6183's tables with
// frequencies in MHz.
#pragma once

#include "modem/families/family.h"

Family Sb6190Family();
