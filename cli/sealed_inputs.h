#pragma once

#include <QString>

#include "cli/options.h"

// Before any gateway is contacted.

// Reads the identity (--identity FILE or ZORV_IDENTITY) into the options' keys; false with
// the reason when one is named and cannot be read. A warning when others may read it.
bool loadIdentity(Options& options, QString* warning, QString* error);

// Opens every sealed value the run would send: set's values are opened in place, apply's
// FILE is checked (its lines are opened again as it is read). False, naming each value that
// does not open, so that nothing is sent: a sealed value is never a password.
bool openSealedInputs(Options& options, QString* error);
