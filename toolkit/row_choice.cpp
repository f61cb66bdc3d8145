/*
 * Passes each row choice to the installed service, or answers Cancelled while none is installed.
 */
#include "toolkit/row_choice.h"

namespace {

RowChoiceService* current = nullptr;

}  // namespace

void setRowChoiceService(RowChoiceService* service) {
    current = service;
}

RowAnswer chooseRows(const RowChoice& choice, QList<bool>* ticked) {
    return current ? current->choose(choice, ticked) : RowAnswer::Cancelled;
}
