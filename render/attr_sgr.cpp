#include "render/attr_sgr.h"

namespace {

constexpr char AnsiOfPc[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

}  // namespace

std::string AttrSgr(std::uint8_t attr) {
    std::string s = "\x1b[0;";
    if ((attr & 8) != 0) s += "1;";
    if ((attr & 0x80) != 0) s += "5;";
    s += '3';
    s += AnsiOfPc[attr & 7];
    s += ";4";
    s += AnsiOfPc[(attr >> 4) & 7];
    s += 'm';
    return s;
}
