// C3700, C7000v2, CM1200: /DocsisStatus.htm, whose tables are empty; the data
// is in lists in the page's script, one function per table.
#pragma once

#include "modem/families/family.h"

Family C3700Family();
