// The layout table checked by the C compiler, so that a host or plug-in written in C sees the
// structures as our C++ code does. Nothing here runs: the file only has to compile, on each
// 64-bit target.
#include <assert.h>
#include <stddef.h>

#include "ClapAbi.h"

static_assert(sizeof(void *) == 8, "the table holds the 64-bit targets' layouts");

#define ABI_SIZE(type, bytes) static_assert(sizeof(type) == (bytes), "sizeof " #type);
#define ABI_FIELD(type, member, offset, bytes)                                         \
    static_assert(offsetof(type, member) == (offset), "offset of " #type "." #member); \
    static_assert(sizeof(((type *)0)->member) == (bytes), "size of " #type "." #member);
#include "AbiLayout.inc"
