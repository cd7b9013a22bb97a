#pragma once
// All shared routines at once: alias path, temp folder, separated fields, text
// clean-up, ISBN and EAN-13 arithmetic, network state, mail and scrambling.

#include "common/Isbn.h"
#include "common/Mail.h"
#include "common/Scramble.h"
#include "common/SystemRoutines.h"
#include "common/TextRoutines.h"
