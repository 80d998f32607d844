// CM600: /DocsisStatus.asp behind HTTP Basic authentication, the tables
// dsTable and usTable. Its script holds stale lists under the C3700's names:
// they are never read.
#pragma once

#include "modem/families/family.h"

Family Cm600Family();
