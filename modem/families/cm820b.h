// CM820B and TM1602A: /cgi-bin/status_cgi, a row per channel under "DCID" and
// "UCID" headers, no lock column.
#pragma once

#include "modem/families/family.h"

Family Cm820bFamily();
