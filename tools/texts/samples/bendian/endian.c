#include <stdio.h>
#include <stdint.h>
#include <string.h>

/* Build the value from its bytes: works on any host. */
static uint32_t read_le32(const unsigned char *b)
{
    return (uint32_t)b[0] + ((uint32_t)b[1] << 8)
         + ((uint32_t)b[2] << 16) + ((uint32_t)b[3] << 24);
}

static uint32_t read_be32(const unsigned char *b)
{
    return ((uint32_t)b[0] << 24) + ((uint32_t)b[1] << 16)
         + ((uint32_t)b[2] << 8) + (uint32_t)b[3];
}

int main(void)
{
    const unsigned char bytes[4] = { 0x9f, 0x86, 0x01, 0x00 };
    uint32_t raw;
    uint16_t probe = 1;

    memcpy(&raw, bytes, 4);          /* whatever this CPU does */
    printf("as little endian: %lu\n", (unsigned long)read_le32(bytes));
    printf("as big endian:    %lu\n", (unsigned long)read_be32(bytes));
    printf("this CPU reads:   %lu\n", (unsigned long)raw);
    printf("this CPU is %s endian\n",
           *(unsigned char *)&probe == 1 ? "little" : "big");
    return 0;
}
