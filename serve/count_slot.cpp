/*
 * Counts a place on construction and returns it on destruction, erasing an address that reaches
 * zero.
 */
#include "serve/count_slot.h"

TCountSlot::TCountSlot(int& total, std::map<std::string, int>& byAddress, std::string address)
    : Total(total), ByAddress(byAddress), Address(std::move(address)) {
    ++Total;
    ++ByAddress[Address];
}

TCountSlot::~TCountSlot() {
    --Total;
    if (--ByAddress[Address] <= 0) ByAddress.erase(Address);
}
