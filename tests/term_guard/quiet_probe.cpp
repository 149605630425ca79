// A program that links the terminal code and uses it without starting the
// magazine: an output object that writes nothing draws on its canvas. It
// then prints "ready" and waits for the end of its input, so the test can
// read the terminal's settings meanwhile.
#include <unistd.h>

#include <cstring>

#include "term/screen_output.h"

int main() {
    {
        TOutput out(false);
        out.PutText("drawn on the canvas alone");
        out.FlushOutput();
    }
    const char ready[] = "ready\r\n";
    if (write(STDOUT_FILENO, ready, std::strlen(ready)) < 0) return 1;
    char c;
    while (read(STDIN_FILENO, &c, 1) > 0) {}
    return 0;
}
