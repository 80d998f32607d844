// C3700, C7000v2, CM1200, CM2000: /DocsisStatus.htm, whose tables are empty;
// the data is in lists in the page's script, one function per table. Values
// may carry their units or not (the CM2000 writes them for locked channels
// only), so the cell rules read both.
#pragma once

#include "modem/families/family.h"

Family C3700Family();
