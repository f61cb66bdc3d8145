/*
 * Passes each search to the installed service; with none the answer is empty.
 */
#include "toolkit/search_box.h"

namespace {

SearchBoxService* current = nullptr;

}  // namespace

void setSearchBoxService(SearchBoxService* service) {
    current = service;
}

QByteArray askSearchBox(const SearchBox& box) {
    return current ? current->ask(box) : QByteArray();
}
