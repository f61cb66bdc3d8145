/*
 * Stores whether the tab shows, as a change of Aspect::Value.
 */
#include "toolkit/tab_sheet.h"

void TabSheet::setTabVisible(bool visible) {
    assign(m_tabVisible, visible, Aspect::Value);
}
