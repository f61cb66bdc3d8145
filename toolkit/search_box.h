#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

// A search as the operator types it: each text typed lists the rows that match it, best
// first, and the operator opens one of them or cancels.
struct SearchRow {
    QByteArray key;  // what the asker knows the row by
    QList<QByteArray> cells;
};

struct SearchBox {
    QByteArray caption;
    QByteArray prompt;  // beside the text typed
    QList<QByteArray> headings;
    std::function<QList<SearchRow>(const QByteArray& typed)> rowsFor;
};

// Asks a search. The view implements it with a real dialog; tests script it.
class SearchBoxService {
public:
    virtual ~SearchBoxService() = default;
    // The key of the row the operator opened; empty when he cancelled.
    virtual QByteArray ask(const SearchBox& box) = 0;
};

// Installs the service every search goes through; nullptr restores the fallback, which
// answers as a cancel.
void setSearchBoxService(SearchBoxService* service);

QByteArray askSearchBox(const SearchBox& box);
