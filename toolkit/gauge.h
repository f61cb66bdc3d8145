#pragma once

#include "toolkit/control.h"

class Gauge : public Control {
public:
    Gauge(Control* parent, const char* name) : Control(Kind::Gauge, parent, name) {}
    int progress() const { return m_progress; }
    void setProgress(int progress);
    void addProgress(int delta) { setProgress(m_progress + delta); }

private:
    int m_progress = 0;
};
