#pragma once

// Passwords live in this process's memory (the login, the gateway's settings): a core dump
// or another process of the same user reading it would carry them off. Turns core dumps off
// and makes the process undumpable, from now to its end.
void keepSecretsOutOfCoreDumps();
