#pragma once

#include <QtGlobal>

// Work the view has done since the program started. Counted so tests can show that a change
// of one aspect of a control costs only the work that aspect needs (a keystroke no restyle,
// an added grid row no reload of the others).
struct ViewCounters {
    // A widget's font and palette set from its control.
    quint64 styles = 0;
    // A container's child widgets laid out.
    quint64 layouts = 0;
    // Grid rows whose items were built or rebuilt.
    quint64 gridRowsLoaded = 0;
};

ViewCounters& viewCounters();
