/*
 * Saves and restores the best records of stage 3 as one raw image, a header followed by the array,
 * and provides the whole-file read and write that this uses. Saving builds the image in memory and
 * passes it to write_file. Loading reads everything back and tests size, identity, settings and
 * progress in that order before it touches the caller's records.
 */
#include "tablegen/checkpoint.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace tablegen {

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool read_file(const std::string& path, std::vector<unsigned char>& out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char buf[65536];
    size_t n;
    out.clear();
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return true;
}

bool write_file(const std::string& path, const void* data, size_t n)
{
    std::string tmp = path + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    // The &= does not short-circuit, so fclose runs even after a failed write or sync. The rename
    // needs every step to succeed; otherwise path keeps its old contents.
    bool ok = fwrite(data, 1, n, f) == n;
    ok &= fflush(f) == 0 && fsync(fileno(f)) == 0;
    ok &= fclose(f) == 0;
    return ok && rename(tmp.c_str(), path.c_str()) == 0;
}

namespace {

constexpr char magic[8] = {'t', 'q', 'x', 'g', 'e', 'n', '3', 0};
constexpr uint32_t format = 2; // the first files hold their pass count (16) here

// Written as raw bytes in the machine's own byte order: 8 + 4 + 5 * 4 + 8 = 40 bytes, with no
// padding between fields.
struct header {
    char magic[8];
    uint32_t format;
    int32_t passes, done, half, records, record_size;
    uint64_t made_from;
};

header header_of(const checkpoint& c, int done, size_t records)
{
    header h;
    memcpy(h.magic, magic, sizeof magic);
    h.format = format;
    h.passes = c.passes;
    h.done = done;
    h.half = c.half;
    h.records = int32_t(records);
    h.record_size = int32_t(sizeof(best_t));
    h.made_from = c.made_from;
    return h;
}

} // namespace

int checkpoint::load(std::vector<best_t>& best) const
{
    std::vector<unsigned char> b;
    if (!read_file(path, b))
        return 0;
    // The 0 for done is a filler, since progress is range-checked below and not compared.
    header h, want = header_of(*this, 0, best.size());
    size_t body = sizeof(best_t) * best.size();
    if (b.size() < sizeof h) {
        printf("stage 3: %s is too short for a checkpoint, starting over\n", path.c_str());
        return 0;
    }
    memcpy(&h, b.data(), sizeof h);
    if (memcmp(h.magic, magic, sizeof magic) != 0 || h.format != format) {
        printf("stage 3: %s is not a checkpoint of this generator, starting over\n", path.c_str());
        return 0;
    }
    if (h.passes != want.passes || h.half != want.half || h.records != want.records
        || h.record_size != want.record_size || h.made_from != want.made_from) {
        printf("stage 3: %s was made from other inputs or settings, starting over\n", path.c_str());
        return 0;
    }
    // done == passes is accepted: all passes are then held. The exact size match keeps the copy
    // below within b.
    if (h.done < 1 || h.done > h.passes || b.size() != sizeof h + body) {
        printf("stage 3: %s is damaged, starting over\n", path.c_str());
        return 0;
    }
    memcpy(best.data(), b.data() + sizeof h, body);
    return h.done;
}

bool checkpoint::save(int done, const std::vector<best_t>& best) const
{
    header h = header_of(*this, done, best.size());
    std::vector<unsigned char> b(sizeof h + sizeof(best_t) * best.size());
    memcpy(b.data(), &h, sizeof h);
    memcpy(b.data() + sizeof h, best.data(), sizeof(best_t) * best.size());
    return write_file(path, b.data(), b.size());
}

} // namespace tablegen
