// CM820B, TM1602A and CM3500B: /cgi-bin/status_cgi, a row per channel under
// "DCID" and "UCID" headers, no lock column; the CM3500B (behind a login)
// adds a table of OFDM and one of OFDMA channels.
#pragma once

#include "modem/families/family.h"

Family Cm820bFamily();
