#include "toolkit/page_control.h"

#include "toolkit/dispatch.h"

QList<TabSheet*> PageControl::pages() const {
    QList<TabSheet*> out;
    for (Control* child : children()) {
        if (auto* page = dynamic_cast<TabSheet*>(child)) {
            out.append(page);
        }
    }
    return out;
}

TabSheet* PageControl::activePage() const {
    return pages().value(m_active);
}

void PageControl::setActivePageIndex(int index) {
    if (index >= 0 && index < pages().size()) {
        assign(m_active, index, Aspect::Value);
    }
}

void PageControl::setActivePage(TabSheet* page) {
    setActivePageIndex(pages().indexOf(page));
}

void PageControl::selectPage(int index) {
    const QList<TabSheet*> all = pages();
    if (!enabled() || index < 0 || index >= all.size() || !all[index]->tabVisible() ||
        index == m_active) {
        return;
    }
    assign(m_active, index, Aspect::Value);
    if (OnChange) {
        dispatch(OnChange);
    }
}

void PageControl::selectNextPage(int step) {
    const QList<TabSheet*> all = pages();
    for (int i = 1; i < all.size(); ++i) {
        const int index = ((m_active + step * i) % all.size() + all.size()) % all.size();
        if (all[index]->tabVisible()) {
            selectPage(index);
            return;
        }
    }
}
