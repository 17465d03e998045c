/* SPDX-License-Identifier: MIT */
/* The rpcgen side of the interoperation test (peer_api.h): an independent
 * implementation of tessrel.x, through libtirpc's XDR streams. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "peer.h"
#include "peer_api.h"

struct routine {
    xdrproc_t proc;
    size_t size;
};

#define PEER_TYPE(T) {(xdrproc_t)xdr_##T, sizeof(T)},
static const struct routine routines[] = {WIRE_PEER_TYPES(PEER_TYPE)};

int wire_peer_decode(unsigned type, const void *in, unsigned length, unsigned *consumed, void **value) {
    const struct routine *r = &routines[type];
    XDR x;
    int ok;
    *value = calloc(1, r->size);
    if (!*value) return 0;
    xdrmem_create(&x, (char *)(uintptr_t)in, length, XDR_DECODE);
    ok = r->proc(&x, *value) != 0;
    *consumed = xdr_getpos(&x);
    xdr_destroy(&x);
    return ok;
}

int wire_peer_encode(unsigned type, const void *value, void *out, unsigned capacity, unsigned *written) {
    XDR x;
    int ok;
    xdrmem_create(&x, out, capacity, XDR_ENCODE);
    ok = routines[type].proc(&x, (void *)(uintptr_t)value) != 0;
    *written = xdr_getpos(&x);
    xdr_destroy(&x);
    return ok;
}

void wire_peer_free(unsigned type, void *value) {
    xdr_free(routines[type].proc, value);
    free(value);
}

int wire_peer_reencode(unsigned type, const void *in, unsigned length, unsigned *consumed, void *out,
                       unsigned capacity, unsigned *written) {
    void *value = 0;
    int ok = wire_peer_decode(type, in, length, consumed, &value);
    if (ok) ok = wire_peer_encode(type, value, out, capacity, written);
    if (value) wire_peer_free(type, value);
    return ok;
}
