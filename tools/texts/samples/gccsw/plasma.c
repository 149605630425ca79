/* plasma.c: one frame of the old plasma effect, printed as shades of
   ASCII. Sine table in integers, as on a machine without an FPU. */
#include <math.h>
#include <stdio.h>

#define W 64
#define H 20

static int sine[256];

static void make_table(void)
{
    for (int i = 0; i < 256; i++)
        sine[i] = (int)(127.0 * sin(i * 6.2831853 / 256.0));
}

int main(int argc, char **argv)
{
    const char shade[] = " .:-=+*#%@";
    int t = argc > 1 ? argv[1][0] : 0;

    make_table();
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            int v = sine[(x * 4 + t) & 255] + sine[(y * 8 + t * 2) & 255]
                  + sine[((x + y) * 3) & 255] + 384;
            putchar(shade[v * 10 / 769]);
        }
        putchar('\n');
    }
    return 0;
}
