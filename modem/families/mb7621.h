// MB7621: /MotoConnection.asp behind a form login. Each section is a layout
// table holding a small title table and then the section's content table;
// a row per channel, units in the headers only.
#pragma once

#include "modem/families/family.h"

Family Mb7621Family();
