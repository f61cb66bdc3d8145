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
    // The caption of a button beside OK and Cancel with which the operator asks for
    // something else instead; none when empty.
    QByteArray other = {};
};

// How the operator answered a row choice.
enum class RowAnswer { Taken, Cancelled, Other };

// Asks a row choice. The view implements it with a real dialog; tests script it.
class RowChoiceService {
public:
    virtual ~RowChoiceService() = default;
    // Taken with a tick per row, Cancelled, or Other when he pressed the other button.
    virtual RowAnswer choose(const RowChoice& choice, QList<bool>* ticked) = 0;
};

// Installs the service every row choice goes through; nullptr restores the fallback, which
// answers as a cancel.
void setRowChoiceService(RowChoiceService* service);

RowAnswer chooseRows(const RowChoice& choice, QList<bool>* ticked);
