/* SPDX-License-Identifier: MIT */
/* tessrel's headers and rpcgen's, in one file: rpcgen's made from
 * `tessrel-wire --xdr --prefix Xdr`, every type name after Xdr. The
 * message routines of wire_peer_message (peer_api.h) use both: tessrel's
 * constants check the header that rpcgen's routines read. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "tessrel_wire.h"
#include "prefixed.h"
#include "peer_api.h"

struct routine {
    xdrproc_t proc;
    size_t size;
};

#define MEET_TYPE(T) {(xdrproc_t)xdr_Xdr##T, sizeof(Xdr##T)},
static const struct routine routines[] = {WIRE_PEER_TYPES(MEET_TYPE)};
_Static_assert(sizeof routines / sizeof routines[0] == DMI_WIRE_TYPE_COUNT, "a routine for every type number");

int wire_peer_message(const void *in, unsigned length, unsigned *consumed, unsigned *type, void *out,
                      unsigned capacity, unsigned *written) {
    XdrDmiWireMessage got, sent;
    XDR x;
    void *value = 0;
    char *body = 0;
    int ok;
    memset(&got, 0, sizeof got);
    xdrmem_create(&x, (char *)(uintptr_t)in, length, XDR_DECODE);
    ok = xdr_XdrDmiWireMessage(&x, &got) != 0;
    *consumed = xdr_getpos(&x);
    xdr_destroy(&x);
    ok = ok && got.magic == DMI_WIRE_MAGIC && got.wireVersion == DMI_WIRE_VERSION && got.type < DMI_WIRE_TYPE_COUNT;
    if (ok) {
        /* The body, read and written again by the record's own routine. */
        const struct routine *r = &routines[got.type];
        *type = got.type;
        value = calloc(1, r->size);
        body = malloc(got.body.body_len + 1);
        ok = value && body;
        if (ok) {
            xdrmem_create(&x, got.body.body_val, got.body.body_len, XDR_DECODE);
            ok = r->proc(&x, value) && xdr_getpos(&x) == got.body.body_len;
            xdr_destroy(&x);
        }
        if (ok) {
            xdrmem_create(&x, body, got.body.body_len, XDR_ENCODE);
            ok = r->proc(&x, value) && xdr_getpos(&x) == got.body.body_len;
            xdr_destroy(&x);
        }
        if (value) {
            xdr_free(r->proc, value);
            free(value);
        }
    }
    if (ok) {
        sent.magic = DMI_WIRE_MAGIC;
        sent.wireVersion = DMI_WIRE_VERSION;
        sent.type = got.type;
        sent.body.body_len = got.body.body_len;
        sent.body.body_val = body;
        xdrmem_create(&x, out, capacity, XDR_ENCODE);
        ok = xdr_XdrDmiWireMessage(&x, &sent) != 0;
        *written = xdr_getpos(&x);
        xdr_destroy(&x);
    }
    free(body);
    xdr_free((xdrproc_t)xdr_XdrDmiWireMessage, (char *)&got);
    return ok;
}
