#include "runtime/core_dumps.h"

#include <sys/resource.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

void keepSecretsOutOfCoreDumps() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
#ifdef __linux__
    // Nor may a debugger of the same user attach and read the process's memory.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}
