// SB6141: /cmSignalData.htm, three transposed tables (a row per field, a
// column per channel), codewords in a table of their own.
#pragma once

#include "modem/families/family.h"

Family Sb6141Family();
