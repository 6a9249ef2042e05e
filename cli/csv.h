// The CSV pieces that batch evaluation needs are the engine's, shared with
// every front end that reads counts from CSV.
#pragma once

#include "kelvara/csv.h"
#include "kelvara/number_format.h"  // TrimBlanks, for the fields
