// A reader's place in a room's counts, for the caps in all and per address.
#pragma once

#include <map>
#include <string>

// Holds one place in a count in all and one in a count per address, for as
// long as it lives.
class TCountSlot {
public:
    TCountSlot(int& total, std::map<std::string, int>& byAddress, std::string address);
    ~TCountSlot();
    TCountSlot(const TCountSlot&) = delete;
    TCountSlot& operator=(const TCountSlot&) = delete;

private:
    int& Total;
    std::map<std::string, int>& ByAddress;
    std::string Address;
};
