// Saves a text of argv[2] bytes to argv[1] in a process of its own, so that
// a test can kill it part-way: says "saving" first, "saved" after. argv[3],
// when given, is a file-size limit in bytes, with the signal it sends left
// at its default action; "guarded" instead arms the terminal guard with the
// save's clean-up, as the program does.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "term/term_guard.h"
#include "text/file_save.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string data(std::strtoul(argv[2], nullptr, 10), 'x');
    if (argc > 3 && std::strcmp(argv[3], "guarded") == 0) {
        TermGuardStart();
        TermGuardAddCleanup(DropSaveTemporary);
    } else if (argc > 3) {
        const rlimit limit{std::strtoul(argv[3], nullptr, 10), RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    }
    constexpr char saving[] = "saving\n";
    if (write(STDOUT_FILENO, saving, sizeof saving - 1) < 0) return 2;
    if (!SaveFile(argv[1], data).Saved) return 1;
    constexpr char saved[] = "saved\n";
    return write(STDOUT_FILENO, saved, sizeof saved - 1) < 0 ? 2 : 0;
}
