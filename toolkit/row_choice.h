#pragma once

#include <QByteArray>
#include <QList>

// A question put as a table: each row with a tick, all ticked at first; the operator takes
// the ticked rows or cancels.
struct RowChoice {
    QByteArray caption;
    QByteArray text;  // above the table
    QList<QByteArray> headings;
    QList<QList<QByteArray>> rows;
};

// Asks a row choice. The view implements it with a real dialog; tests script it.
class RowChoiceService {
public:
    virtual ~RowChoiceService() = default;
    // True with a tick per row when the operator took the choice; false when he cancelled.
    virtual bool choose(const RowChoice& choice, QList<bool>* ticked) = 0;
};

// Installs the service every row choice goes through; nullptr restores the fallback, which
// answers as a cancel.
void setRowChoiceService(RowChoiceService* service);

bool chooseRows(const RowChoice& choice, QList<bool>* ticked);
