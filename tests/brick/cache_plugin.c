/* A memory model of the brick's ARM926EJ-S for qemu-arm: a plugin
 * (-plugin libcache.so -d plugin) that feeds every instruction fetch and data
 * access of the emulated program to two caches like the brick's, 16 KB
 * instruction and 16 KB data, 4-way set associative, 32-byte lines, random
 * replacement, no second level, and to its translation buffer: one TLB for
 * both, 64 entries, 2-way set associative, 4 KB pages (Linux maps user space
 * in small pages), random replacement. The caches are virtually addressed,
 * but the access permissions come from the TLB, so every access looks it
 * up; a miss walks the two-level page table, two reads from memory. The
 * data cache allocates on reads only (a store that misses goes to the write
 * buffer) and writes back dirty lines. It counts the system calls too, whose
 * kernel side the emulator does not run. Prints at exit:
 *   insns: N  imiss: N  dload: N  dstore: N  drmiss: N  dwmiss: N  wback: N  tlbmiss: N  syscalls: N
 * and, for a program that called getppid, last the same counts since its
 * first call: "after start-up: insns: N ...".
 * With the argument profile=FILE it also writes, for each instruction
 * address, its executions and its fetch misses ("i ADDR N MISS"), and for
 * each 32-byte data line below 8 MB (the program's tables) and each 4 KB page
 * above (heap, stack) its reads, read misses and TLB misses ("d ADDR R MISS
 * TLB"), addresses in decimal, for tests/brick/profile.sh to name.
 * The plugin API's few declarations (version 1, QEMU 7.2) are written out, as
 * in insn_plugin.c. Built and used by tests/brick/states.sh. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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
typedef void (*qemu_plugin_vcpu_syscall_cb_t)(qemu_plugin_id_t id, unsigned int vcpu_index, int64_t num,
    uint64_t a1, uint64_t a2, uint64_t a3, uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7, uint64_t a8);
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
void qemu_plugin_register_vcpu_syscall_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_syscall_cb_t cb);
void qemu_plugin_register_vcpu_insn_exec_inline(
    struct qemu_plugin_insn* insn, enum qemu_plugin_op op, void* ptr, uint64_t imm);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);
void qemu_plugin_outs(const char* string);
__attribute__((visibility("default"))) int qemu_plugin_version = 1;

enum { line_bits = 5, ways = 4, sets = 16384 / 32 / ways };
enum { page_bits = 12, tlb_ways = 2, tlb_sets = 64 / tlb_ways };

struct cache {
    uint32_t tag[sets][ways]; /* line address + 1; 0: empty */
    uint8_t dirty[sets][ways];
};

static struct cache ic, dc;
static uint32_t tlb[tlb_sets][tlb_ways]; /* page number + 1; 0: empty */
static uint64_t insns, imiss, dload, dstore, drmiss, dwmiss, wback, tlbmiss, syscalls;

/* The counts at the program's first getppid (brick_figures state makes one
 * after its start-up): what follows it is counted apart, within the same
 * run, so no count of a solve can fall below zero the way a difference of
 * two runs can (their addresses, and so their random evictions, differ). */
enum { sys_getppid = 64 }; /* ARM EABI */
static uint64_t mark[9];
static int marked;
static uint32_t rnd = 2463534242u;

/* The profile: per instruction address below prof_code (executions, fetch
 * misses); per data line below prof_code (the program's own tables) and per
 * data page above it (heap, stack) the reads, read misses and TLB misses. */
enum { prof_code = 1 << 23, n_pages = 1 << (32 - page_bits), n_units = (prof_code >> line_bits) + n_pages };
static const char* prof_file;
static uint64_t* prof_exec; /* [prof_code / 4] */
static uint64_t* prof_imiss; /* [prof_code / 4] */
static uint64_t (*prof_data)[3]; /* [n_units] */

/* The profile's unit of a data address, and the address it starts at. */
static uint32_t unit_of(uint32_t addr)
{
    return addr < prof_code ? addr >> line_bits : (prof_code >> line_bits) + (addr >> page_bits);
}
static uint32_t unit_start(uint32_t u)
{
    return u < (prof_code >> line_bits) ? u << line_bits : (u - (prof_code >> line_bits)) << page_bits;
}

static uint32_t next_rnd(void)
{
    rnd ^= rnd << 13;
    rnd ^= rnd >> 17;
    rnd ^= rnd << 5;
    return rnd;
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
        w = (int)(next_rnd() % ways);
    if (c->dirty[s][w])
        wback++;
    c->tag[s][w] = line + 1;
    c->dirty[s][w] = 0;
}

/* The translation of the page of addr; returns 1 on a miss (a walk). */
static int translate(uint32_t addr)
{
    const uint32_t page = addr >> page_bits;
    uint32_t* t = tlb[page % tlb_sets];
    for (int w = 0; w < tlb_ways; w++)
        if (t[w] == page + 1)
            return 0;
    tlbmiss++;
    int w = t[0] == 0 ? 0 : t[1] == 0 ? 1 : (int)(next_rnd() % tlb_ways);
    t[w] = page + 1;
    return 1;
}

/* A fetch from the line of the instruction at the address given as userdata
 * (the first instruction of a TB in that line; the rest of the line's
 * instructions in the TB follow in order). */
static void fetch(unsigned int vcpu, void* ud)
{
    (void)vcpu;
    const uint32_t addr = (uint32_t)(uintptr_t)ud;
    const uint32_t line = addr >> line_bits;
    translate(addr);
    if (find(&ic, line) < 0) {
        imiss++;
        fill(&ic, line);
        if (prof_imiss && addr < prof_code)
            prof_imiss[addr / 4]++;
    }
}

static void access(unsigned int vcpu, qemu_plugin_meminfo_t info, uint64_t vaddr, void* ud)
{
    (void)vcpu;
    (void)ud;
    const uint32_t addr = (uint32_t)vaddr;
    const uint32_t line = addr >> line_bits;
    const int walked = translate(addr);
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
        if (prof_data) {
            uint64_t* pg = prof_data[unit_of(addr)];
            pg[0]++;
            pg[1] += w < 0;
            pg[2] += (uint64_t)walked;
        }
    }
}

static void syscall_made(qemu_plugin_id_t id, unsigned int vcpu, int64_t num, uint64_t a1, uint64_t a2,
    uint64_t a3, uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7, uint64_t a8)
{
    (void)id;
    (void)vcpu;
    (void)a1;
    (void)a2;
    (void)a3;
    (void)a4;
    (void)a5;
    (void)a6;
    (void)a7;
    (void)a8;
    syscalls++;
    if (num == sys_getppid && !marked) {
        const uint64_t now[9] = {insns, imiss, dload, dstore, drmiss, dwmiss, wback, tlbmiss, syscalls};
        memcpy(mark, now, sizeof mark);
        marked = 1;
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
        const uint32_t addr = (uint32_t)qemu_plugin_insn_vaddr(insn);
        const uint32_t line = addr >> line_bits;
        if (line != last)
            qemu_plugin_register_vcpu_insn_exec_cb(
                insn, fetch, QEMU_PLUGIN_CB_NO_REGS, (void*)(uintptr_t)addr);
        last = line;
        if (prof_exec && addr < prof_code)
            qemu_plugin_register_vcpu_insn_exec_inline(
                insn, QEMU_PLUGIN_INLINE_ADD_U64, &prof_exec[addr / 4], 1);
        qemu_plugin_register_vcpu_mem_cb(insn, access, QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_MEM_RW, NULL);
    }
}

static void write_profile(void)
{
    FILE* fp = fopen(prof_file, "w");
    if (!fp) {
        qemu_plugin_outs("cache_plugin: unable to write the profile\n");
        return;
    }
    for (uint32_t a = 0; a < prof_code / 4; a++)
        if (prof_exec[a] || prof_imiss[a])
            fprintf(fp, "i %u %llu %llu\n", a * 4, (unsigned long long)prof_exec[a],
                (unsigned long long)prof_imiss[a]);
    for (uint32_t u = 0; u < n_units; u++)
        if (prof_data[u][0])
            fprintf(fp, "d %u %llu %llu %llu\n", unit_start(u), (unsigned long long)prof_data[u][0],
                (unsigned long long)prof_data[u][1], (unsigned long long)prof_data[u][2]);
    fclose(fp);
}

/* One line of counts, each less its base. */
static void print_counts(const char* prefix, const uint64_t base[9])
{
    const uint64_t c[9] = {insns, imiss, dload, dstore, drmiss, dwmiss, wback, tlbmiss, syscalls};
    unsigned long long v[9];
    for (int i = 0; i < 9; i++)
        v[i] = (unsigned long long)(c[i] - base[i]);
    char buf[360];
    snprintf(buf, sizeof buf,
        "%sinsns: %llu  imiss: %llu  dload: %llu  dstore: %llu  drmiss: %llu  dwmiss: %llu  wback: %llu"
        "  tlbmiss: %llu  syscalls: %llu\n",
        prefix, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    qemu_plugin_outs(buf);
}

/* The whole run's counts and, after a mark, last, the counts since it. */
static void done(qemu_plugin_id_t id, void* p)
{
    (void)id;
    (void)p;
    static const uint64_t zero[9];
    if (prof_file)
        write_profile();
    print_counts("", zero);
    if (marked)
        print_counts("after start-up: ", mark);
}

__attribute__((visibility("default"))) int qemu_plugin_install(
    qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv)
{
    (void)info;
    for (int i = 0; i < argc; i++)
        if (strncmp(argv[i], "profile=", 8) == 0) {
            prof_file = argv[i] + 8;
            prof_exec = calloc(prof_code / 4, sizeof *prof_exec);
            prof_imiss = calloc(prof_code / 4, sizeof *prof_imiss);
            prof_data = calloc(n_units, sizeof *prof_data);
            if (!prof_exec || !prof_imiss || !prof_data)
                return -1;
        } else {
            return -1; /* an argument this model does not know */
        }
    qemu_plugin_register_vcpu_tb_trans_cb(id, trans);
    qemu_plugin_register_vcpu_syscall_cb(id, syscall_made);
    qemu_plugin_register_atexit_cb(id, done, NULL);
    return 0;
}
