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
    // The operator steps to the next page (step 1) or the one before (-1) whose tab is shown,
    // round from the last to the first.
    void selectNextPage(int step);

    std::function<void()> OnChange;

private:
    int m_active = 0;
};
