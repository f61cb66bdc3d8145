/*
 * Keeps the single set of view counters, created on first use.
 */
#include "view/view_counters.h"

ViewCounters& viewCounters() {
    static ViewCounters counters;
    return counters;
}
