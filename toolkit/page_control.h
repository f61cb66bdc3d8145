#pragma once

#include <functional>

#include "toolkit/control.h"
#include "toolkit/tab_sheet.h"

// Tab pages. A change of page made by the program notifies nothing; the operator's
// change notifies OnChange.
class PageControl : public Control {
public:
    PageControl(Control* parent, const char* name) : Control(Kind::PageControl, parent, name) {}

    QList<TabSheet*> pages() const;
    int activePageIndex() const { return m_active; }
    TabSheet* activePage() const;
    void setActivePageIndex(int index);
    void setActivePage(TabSheet* page);
    // The operator picks a page by its tab; hidden tabs cannot be picked.
    void selectPage(int index);

    std::function<void()> OnChange;

private:
    int m_active = 0;
};
