// SPDX-License-Identifier: MIT
/* A C user of the installed wire library alone: it calls no tessrel function
 * of its own, so a linker with --as-needed leaves libtessrel out of it, and
 * libtessrel_wire must find libtessrel by itself when the program starts. */
#include <stdio.h>
#include <string.h>

#include <tessrel_wire.h>

int main(void) {
    DmiTimestamp when;
    unsigned char form[64];
    size_t length = 0;
    memcpy(when.text, "20270104213000.000000+000", 26);
    memset(when.text + 26, 0, sizeof when.text - 26);
    if (DmiEncodeTimestamp(&when, form, sizeof form, &length) != DmiErrNone || length != 28) {
        fprintf(stderr, "encode: length %lu\n", (unsigned long)length);
        return 1;
    }
    if (DmiWireTypeFind("DmiTimestamp") == DMI_WIRE_TYPE_COUNT) return 1;
    printf("consumer_wire: a timestamp in %lu bytes\n", (unsigned long)length);
    return 0;
}
