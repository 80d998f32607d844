// The MB8611, MB8600, S33 and S34: status behind an HNAP login (a signed
// JSON API over HTTPS), read from its GetMultipleHNAPs reply.
#pragma once

#include "modem/families/family.h"

Family Mb8611Family();
