// Saves a text of argv[2] bytes to argv[1] in a process of its own, so that
// a test can kill it part-way: says "saving" first, "saved" after.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "text/file_save.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string data(std::strtoul(argv[2], nullptr, 10), 'x');
    constexpr char saving[] = "saving\n";
    if (write(STDOUT_FILENO, saving, sizeof saving - 1) < 0) return 2;
    if (!SaveFile(argv[1], data)) return 1;
    constexpr char saved[] = "saved\n";
    return write(STDOUT_FILENO, saved, sizeof saved - 1) < 0 ? 2 : 0;
}
