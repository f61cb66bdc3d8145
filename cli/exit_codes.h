#pragma once

// What zorv-cli ends with; the same numbers go into the JSON results.
namespace exitcode {
constexpr int Ok = 0;
constexpr int Error = 1;  // usage or any other error
constexpr int Different = 2;
constexpr int VerifyFailed = 3;
constexpr int SomeFailed = 4;
constexpr int Refused = 5;         // login or model refused
constexpr int NoConnection = 6;    // connection failed or timed out
constexpr int RolledBack = 7;      // a change that did not hold, undone and verified
constexpr int RollbackFailed = 8;  // the undoing failed too: the gateway's state is unknown
}  // namespace exitcode
