/*
 * Finds a module's title by matching format marks in its header, then cuts out and cleans a
 * fixed-size field; the MOD check runs only when no table entry fits.
 */
#include "shell/module_title.h"

namespace {

struct TTitleField {
    std::size_t MarkAt;
    std::string_view Mark;
    std::size_t At;
    std::size_t Size;
};

// The formats' marks and where their titles lie.
constexpr TTitleField Fields[] = {
    {0, "Extended Module: ", 17, 20},
    {0, "IMPM", 4, 26},
    {44, "SCRM", 0, 28},
    {0, "MTM", 4, 20},
};

// The 4-byte marks of a 31-sample MOD at offset 1080.
bool IsMod(std::string_view b) {
    if (b.size() < 1084) return false;
    const std::string_view m = b.substr(1080, 4);
    for (const std::string_view known : {"M.K.", "M!K!", "FLT4", "FLT8", "4CHN", "6CHN", "8CHN", "CD81", "OKTA"})
        if (m == known) return true;
    // "xxCH" for 10 to 32 channels.
    return m[2] == 'C' && m[3] == 'H' && m[0] >= '0' && m[0] <= '9' && m[1] >= '0' && m[1] <= '9';
}

std::string Field(std::string_view b, std::size_t at, std::size_t size) {
    std::string t(b.substr(at, size));
    // Without a NUL, find gives npos and the whole field is kept.
    t = t.substr(0, t.find('\0'));
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    // For "  AB " start is 2 and end is 3, so 2 characters are kept; an all-blank field gives npos
    // and an empty title.
    const std::size_t end = t.find_last_not_of(' ');
    const std::size_t start = t.find_first_not_of(' ');
    return end == std::string::npos ? std::string() : t.substr(start, end - start + 1);
}

}  // namespace

std::string ModuleTitle(std::string_view bytes) {
    // Title and mark are bounded separately: SCRM's title ends at 28, but its mark needs 48 bytes.
    for (const TTitleField& f : Fields)
        if (bytes.size() >= f.At + f.Size && bytes.size() >= f.MarkAt + f.Mark.size() &&
            bytes.substr(f.MarkAt, f.Mark.size()) == f.Mark)
            return Field(bytes, f.At, f.Size);
    return IsMod(bytes) ? Field(bytes, 0, 20) : std::string();
}
