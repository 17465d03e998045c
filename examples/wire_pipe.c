// SPDX-License-Identifier: MIT
/* Records sent between two processes as a stream of wire messages.
 *
 * The parent makes a pipe and forks. The child, the sender, builds records
 * of three types and writes each down the pipe as a message
 * (DmiWireWriteMessageFile): a header that says the record's type and
 * size, then its XDR form. The parent, the receiver, reads each header
 * (DmiWirePeekMessage tells the type and the size before the body has
 * arrived), then the body, decodes the message (DmiWireDecodeMessage) and
 * prints what it carries. A type it does not know it skips by its size.
 *
 *   tessrel_wire_pipe [COUNT]          COUNT rounds of three messages (default 2)
 *   tessrel_wire_pipe --send [COUNT]   the sender alone, to standard output:
 *                                      tessrel_wire_pipe --send | tessrel-wire --messages
 *
 * Exit status 0 when every message sent was received and read. POSIX only
 * (pipe, fork). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tessrel_wire.h"

/* ------------------------------------------------------------ the sender */

static DmiRowData *makeRow(uint32_t n) {
    DmiStatus st = DmiErrNone;
    DmiRowData *row = DmiNewRowData(NULL, &st);
    if (!row) return NULL;
    row->compId = n;
    row->groupId = 2;
    row->className = DmiNewString("DMTF|Disk|001", NULL, &st);
    row->values = DmiNewAttributeValues(2, NULL, &st);
    if (!row->className || !row->values) {
        DmiFreeRowData(row, NULL);
        return NULL;
    }
    DmiSetValueInteger(&row->values->list[0].data, (int32_t)(n * 100), NULL);
    row->values->list[0].id = 1;
    DmiSetValueString(&row->values->list[1].data, "sda", NULL);
    row->values->list[1].id = 2;
    return row;
}

static int sendAll(FILE *out, uint32_t rounds) {
    DmiStatus st = DmiErrNone;
    for (uint32_t n = 1; n <= rounds; ++n) {
        DmiRowData *row = makeRow(n);
        DmiNodeAddress *node = DmiNewNodeAddress("10.0.0.7", "onc", "tcp", NULL, &st);
        DmiAttributeIds *ids = DmiNewAttributeIds(3, NULL, &st);
        if (!row || !node || !ids) return 1;
        for (uint32_t i = 0; i < ids->count; ++i) ids->list[i] = n * 10 + i;
        st = DmiWireWriteMessageFile(DMI_WIRE_ROW_DATA, row, out);
        if (st == DmiErrNone) st = DmiWireWriteMessageFile(DMI_WIRE_NODE_ADDRESS, node, out);
        if (st == DmiErrNone) st = DmiWireWriteMessageFile(DMI_WIRE_ATTRIBUTE_IDS, ids, out);
        DmiFreeRowData(row, NULL);
        DmiFreeNodeAddress(node, NULL);
        DmiFreeAttributeIds(ids, NULL);
        if (st != DmiErrNone) {
            fprintf(stderr, "sender: %s\n", DmiWireStatusText(st));
            return 1;
        }
    }
    return fflush(out) == 0 ? 0 : 1;
}

/* ---------------------------------------------------------- the receiver */

static void show(uint32_t type, const void *tree) {
    if (type == DMI_WIRE_ROW_DATA) {
        const DmiRowData *row = tree;
        printf("  row of component %u, class %s: %u values, the first %d\n", (unsigned)row->compId,
               row->className->body, (unsigned)row->values->count, (int)row->values->list[0].data.value.integer);
    } else if (type == DMI_WIRE_NODE_ADDRESS) {
        const DmiNodeAddress *node = tree;
        printf("  node %s over %s/%s\n", node->address->body, node->rpc->body, node->transport->body);
    } else if (type == DMI_WIRE_ATTRIBUTE_IDS) {
        const DmiAttributeIds *ids = tree;
        printf("  %u attribute ids from %u\n", (unsigned)ids->count, ids->count ? (unsigned)ids->list[0] : 0u);
    }
}

/* Reads messages until the stream ends; the number read, or -1 on bad input. */
static long receiveAll(FILE *in) {
    unsigned char *buf = NULL;
    long received = 0;
    for (;;) {
        unsigned char header[DMI_WIRE_HEADER_SIZE];
        uint32_t type = 0;
        uint64_t size = 0;
        const size_t got = fread(header, 1, sizeof header, in);
        if (got == 0 && feof(in)) break;
        DmiStatus st = DmiWirePeekMessage(header, got, &type, &size);
        if (st != DmiErrNone || size > 64 * 1024 * 1024) {
            fprintf(stderr, "receiver: %s\n", st != DmiErrNone ? DmiWireStatusText(st) : "a message too large");
            received = -1;
            break;
        }
        unsigned char *grown = realloc(buf, (size_t)size);
        if (!grown) {
            received = -1;
            break;
        }
        buf = grown;
        memcpy(buf, header, sizeof header);
        if (fread(buf + sizeof header, 1, (size_t)size - sizeof header, in) != (size_t)size - sizeof header) {
            fprintf(stderr, "receiver: the stream ends inside a message\n");
            received = -1;
            break;
        }
        if (type >= DMI_WIRE_TYPE_COUNT) {
            printf("message %ld: type %u, unknown here: %lu bytes skipped\n", received + 1, (unsigned)type,
                   (unsigned long)size);
            ++received;
            continue;
        }
        void *tree = NULL;
        DmiWireFault fault;
        st = DmiWireDecodeMessage(&type, &tree, buf, (size_t)size, NULL, NULL, &fault);
        if (st != DmiErrNone) {
            fprintf(stderr, "receiver: offset %lu: %s\n", (unsigned long)fault.offset, DmiWireStatusText(st));
            received = -1;
            break;
        }
        printf("message %ld: %s, %lu bytes\n", received + 1, DmiWireTypeName(type), (unsigned long)size);
        show(type, tree);
        DmiWireFree(type, tree, NULL);
        ++received;
    }
    free(buf);
    return received;
}

int main(int argc, char **argv) {
    const int sendOnly = argc > 1 && strcmp(argv[1], "--send") == 0;
    const uint32_t rounds = argc > 1 + sendOnly ? (uint32_t)strtoul(argv[1 + sendOnly], NULL, 10) : 2;
    if (sendOnly) return sendAll(stdout, rounds);
    int ends[2];
    if (pipe(ends) != 0) return 1;
    fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        close(ends[0]);
        FILE *out = fdopen(ends[1], "wb");
        const int status = out ? sendAll(out, rounds) : 1;
        if (out) fclose(out);
        _exit(status);
    }
    close(ends[1]);
    FILE *in = fdopen(ends[0], "rb");
    const long received = in ? receiveAll(in) : -1;
    if (in) fclose(in);
    int status = 0;
    waitpid(child, &status, 0);
    const int sent = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    printf("%ld messages received, the sender %s\n", received, sent ? "done" : "failed");
    return sent && received == 3L * (long)rounds ? 0 : 1;
}
