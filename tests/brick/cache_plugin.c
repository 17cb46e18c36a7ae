/* A cache model of the brick's ARM926EJ-S for qemu-arm: a plugin
 * (-plugin libcache.so -d plugin) that feeds every instruction fetch and data
 * access of the emulated program to two caches like the brick's, 16 KB
 * instruction and 16 KB data, 4-way set associative, 32-byte lines, random
 * replacement, no second level. The data cache allocates on reads only
 * (a store that misses goes to the write buffer) and writes back dirty lines.
 * Prints at exit:
 *   insns: N  imiss: N  dload: N  dstore: N  drmiss: N  dwmiss: N  wback: N
 * The plugin API's few declarations (version 1, QEMU 7.2) are written out, as
 * in insn_plugin.c. Built and used by tests/brick/cache.sh. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
typedef uint64_t qemu_plugin_id_t;
typedef uint32_t qemu_plugin_meminfo_t;
typedef struct qemu_info_t qemu_info_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
enum qemu_plugin_mem_rw { QEMU_PLUGIN_MEM_R = 1, QEMU_PLUGIN_MEM_W, QEMU_PLUGIN_MEM_RW };
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void* userdata);
typedef void (*qemu_plugin_vcpu_mem_cb_t)(
    unsigned int vcpu_index, qemu_plugin_meminfo_t info, uint64_t vaddr, void* userdata);
void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
struct qemu_plugin_insn* qemu_plugin_tb_get_insn(const struct qemu_plugin_tb* tb, size_t idx);
uint64_t qemu_plugin_insn_vaddr(const struct qemu_plugin_insn* insn);
size_t qemu_plugin_insn_size(const struct qemu_plugin_insn* insn);
void qemu_plugin_register_vcpu_tb_exec_inline(
    struct qemu_plugin_tb* tb, enum qemu_plugin_op op, void* ptr, uint64_t imm);
void qemu_plugin_register_vcpu_insn_exec_cb(struct qemu_plugin_insn* insn, qemu_plugin_vcpu_udata_cb_t cb,
    enum qemu_plugin_cb_flags flags, void* userdata);
void qemu_plugin_register_vcpu_mem_cb(struct qemu_plugin_insn* insn, qemu_plugin_vcpu_mem_cb_t cb,
    enum qemu_plugin_cb_flags flags, enum qemu_plugin_mem_rw rw, void* userdata);
int qemu_plugin_mem_is_store(qemu_plugin_meminfo_t info);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);
void qemu_plugin_outs(const char* string);
__attribute__((visibility("default"))) int qemu_plugin_version = 1;

enum { line_bits = 5, ways = 4, sets = 16384 / 32 / ways };

struct cache {
    uint32_t tag[sets][ways]; /* line address + 1; 0: empty */
    uint8_t dirty[sets][ways];
};

static struct cache ic, dc;
static uint64_t insns, imiss, dload, dstore, drmiss, dwmiss, wback;
static uint32_t rnd = 2463534242u;

static int victim(void)
{
    rnd ^= rnd << 13;
    rnd ^= rnd >> 17;
    rnd ^= rnd << 5;
    return (int)(rnd % ways);
}

/* Looks up the line of addr; returns its way or -1. */
static int find(struct cache* c, uint32_t line)
{
    const uint32_t* t = c->tag[line % sets];
    for (int w = 0; w < ways; w++)
        if (t[w] == line + 1)
            return w;
    return -1;
}

static void fill(struct cache* c, uint32_t line)
{
    const uint32_t s = line % sets;
    int w = -1;
    for (int k = 0; k < ways && w < 0; k++)
        if (c->tag[s][k] == 0)
            w = k;
    if (w < 0)
        w = victim();
    if (c->dirty[s][w])
        wback++;
    c->tag[s][w] = line + 1;
    c->dirty[s][w] = 0;
}

/* A fetch from the line given as userdata (the first instruction of a TB in
 * that line; the rest of the line's instructions in the TB follow in order). */
static void fetch(unsigned int vcpu, void* ud)
{
    (void)vcpu;
    const uint32_t line = (uint32_t)(uintptr_t)ud;
    if (find(&ic, line) < 0) {
        imiss++;
        fill(&ic, line);
    }
}

static void access(unsigned int vcpu, qemu_plugin_meminfo_t info, uint64_t vaddr, void* ud)
{
    (void)vcpu;
    (void)ud;
    const uint32_t line = (uint32_t)vaddr >> line_bits;
    const int w = find(&dc, line);
    if (qemu_plugin_mem_is_store(info)) {
        dstore++;
        if (w >= 0)
            dc.dirty[line % sets][w] = 1;
        else
            dwmiss++; /* no allocation: the write buffer takes it */
    } else {
        dload++;
        if (w < 0) {
            drmiss++;
            fill(&dc, line);
        }
    }
}

static void trans(qemu_plugin_id_t id, struct qemu_plugin_tb* tb)
{
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &insns, n);
    uint32_t last = 0xffffffffu;
    for (size_t i = 0; i < n; i++) {
        struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, i);
        const uint32_t line = (uint32_t)qemu_plugin_insn_vaddr(insn) >> line_bits;
        if (line != last)
            qemu_plugin_register_vcpu_insn_exec_cb(
                insn, fetch, QEMU_PLUGIN_CB_NO_REGS, (void*)(uintptr_t)line);
        last = line;
        qemu_plugin_register_vcpu_mem_cb(insn, access, QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_MEM_RW, NULL);
    }
}

static void done(qemu_plugin_id_t id, void* p)
{
    (void)id;
    (void)p;
    char buf[256];
    snprintf(buf, sizeof buf,
        "insns: %llu  imiss: %llu  dload: %llu  dstore: %llu  drmiss: %llu  dwmiss: %llu  wback: %llu\n",
        (unsigned long long)insns, (unsigned long long)imiss, (unsigned long long)dload,
        (unsigned long long)dstore, (unsigned long long)drmiss, (unsigned long long)dwmiss,
        (unsigned long long)wback);
    qemu_plugin_outs(buf);
}

__attribute__((visibility("default"))) int qemu_plugin_install(
    qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv)
{
    (void)info;
    (void)argc;
    (void)argv;
    qemu_plugin_register_vcpu_tb_trans_cb(id, trans);
    qemu_plugin_register_atexit_cb(id, done, NULL);
    return 0;
}
