#include "toolkit/gauge.h"

void Gauge::setProgress(int progress) {
    assign(m_progress, qBound(0, progress, 100), Aspect::Value);
}
