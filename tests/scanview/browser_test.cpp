// A page as a real browser draws it: headless Chromium renders it to a PNG,
// and the pixels at the facelets' centres must be the colours of the readings
// and classes they show, with nothing drawn beyond the page's width or height.
// Without Chromium every test here reports itself skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <zlib.h>

#include "page_util.h"

namespace {

using namespace page_test;

// Tries both names in one directory of PATH before going on to the next, so the order of PATH
// decides which browser is used. An empty result means none was found, and the test then skips
// itself.
std::string find_browser()
{
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // The bound is <= because the last entry has no colon after it. With "/usr/bin:/bin", 13
    // characters, the first pass ends at 8 and the second at 13; from is then 14 and the loop
    // stops.
    for (size_t from = 0; from <= dirs.size();) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos)
            to = dirs.size();
        for (const char* name : {"chromium", "chromium-browser"}) {
            const std::string p = dirs.substr(from, to - from) + "/" + name;
            if (access(p.c_str(), X_OK) == 0)
                return p;
        }
        from = to + 1;
    }
    return "";
}

// An 8-bit RGB or RGBA picture, not interlaced: what the browser writes.
struct picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb; // 3 bytes a pixel, rows top to bottom
    // No bounds check: callers keep x below w and y below h.
    const uint8_t* at(int x, int y) const { return &rgb[3 * (size_t(y) * w + x)]; }
};

// PNG stores its numbers with the high byte first: 00 00 01 2c is 300. The casts come before the
// shifts so that a first byte of 128 or more does not shift into the sign of an int.
uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Collects the header and the compressed data, inflates them, then undoes the row filters in place
// of an image library. On false, why holds the reason and pic may already have its size but no
// usable pixels.
bool read_png(const std::string& bytes, picture& pic, std::string& why)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() < 8 || memcmp(p, "\x89PNG\r\n\x1a\n", 8) != 0) {
        why = "not a PNG";
        return false;
    }
    int depth = 0, type = 0, interlace = 0;
    std::string idat;
    // A chunk is length, kind, data and checksum: 12 bytes around the data. The 13-byte header
    // chunk thus moves at from 8 to 33. The checksum is stepped over, not compared.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t len = be32(p + at);
        const std::string kind(bytes, at + 4, 4);
        if (at + 12 + len > bytes.size())
            break;
        const uint8_t* d = p + at + 8;
        if (kind == "IHDR") {
            pic.w = int(be32(d));
            pic.h = int(be32(d + 4));
            depth = d[8];
            type = d[9];
            interlace = d[12];
        } else if (kind == "IDAT")
            idat.append(reinterpret_cast<const char*>(d), len);
        at += 12 + len;
    }
    // Bytes per pixel: 4 with alpha, 3 without. Any other colour type gives 0 and is refused
    // below.
    const int bpp = type == 6 ? 4 : type == 2 ? 3 : 0;
    if (depth != 8 || !bpp || interlace || pic.w <= 0 || pic.h <= 0) {
        why = "PNG of a kind not read here (depth " + std::to_string(depth) + ", type " + std::to_string(type)
            + ")";
        return false;
    }
    const size_t stride = size_t(pic.w) * bpp;
    // Each row has one filter byte in front of its pixels: an RGB row 4 pixels wide takes 13
    // bytes.
    std::vector<uint8_t> raw((stride + 1) * pic.h);
    uLongf n = raw.size();
    // A stream that inflates to fewer bytes than the header promises still returns Z_OK, so the
    // length is compared as well.
    if (uncompress(raw.data(), &n, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK
        || n != raw.size()) {
        why = "damaged image data";
        return false;
    }
    // The row above the first counts as zeros, which the filters rely on.
    std::vector<uint8_t> prev(stride, 0), row(stride);
    pic.rgb.resize(size_t(pic.w) * pic.h * 3);
    for (int y = 0; y < pic.h; y++) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* src = &raw[y * (stride + 1) + 1];
        for (size_t i = 0; i < stride; i++) {
            // The neighbours are the same channel to the left, above, and above left, already
            // unfiltered; those outside the picture are 0.
            const int a = i >= size_t(bpp) ? row[i - bpp] : 0, b = prev[i],
                      c = i >= size_t(bpp) ? prev[i - bpp] : 0;
            int v = src[i];
            switch (filter) {
            case 1:
                v += a;
                break;
            case 2:
                v += b;
                break;
            case 3:
                v += (a + b) / 2;
                break;
            case 4: {
                // Picks the neighbour nearest to a + b - c, ties going to a, then b. With a 10, b
                // 20, c 12 the distances are 8, 2 and 6, so b is added.
                const int pa = abs(b - c), pb = abs(a - c), pc = abs(a + b - 2 * c);
                v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            }
            // Filter sums wrap at 256: 200 + 100 is stored as 44.
            row[i] = uint8_t(v);
        }
        for (int x = 0; x < pic.w; x++)
            memcpy(&pic.rgb[3 * (size_t(y) * pic.w + x)], &row[size_t(x) * bpp], 3);
        // The finished row becomes the one above; the old buffer is overwritten before it is read.
        prev.swap(row);
    }
    return true;
}

std::string hex_at(const picture& pic, int x, int y)
{
    const uint8_t* p = pic.at(x, y);
    char buf[8];
    snprintf(buf, sizeof buf, "#%02x%02x%02x", p[0], p[1], p[2]);
    return buf;
}

// Within 2 per channel: the browser may round a colour.
bool near(const std::string& a, const std::string& b)
{
    // A missing or malformed colour must count as a mismatch, not be parsed as zeros.
    if (a.size() != 7 || b.size() != 7)
        return false;
    for (int ch = 0; ch < 3; ch++)
        if (abs(int(strtol(a.substr(1 + 2 * ch, 2).c_str(), nullptr, 16))
                - int(strtol(b.substr(1 + 2 * ch, 2).c_str(), nullptr, 16)))
            > 2)
            return false;
    return true;
}

struct browser_case {
    const char* name;
    uint32_t seed;
    int swap_a, swap_b;
};

const browser_case browser_cases[] = {
    {"valid", 3, -1, -1},
    {"no_valid_try", 3, 0, 10},
};

void PrintTo(const browser_case& c, std::ostream* os)
{
    *os << c.name;
}

class Browser : public testing::TestWithParam<browser_case> {
protected:
    test_host::temp_dir dir;
    static void SetUpTestSuite() { solver_ready(); }
};

TEST_P(Browser, FaceletsShowTheirColoursAndNothingIsClipped)
{
    const std::string browser = find_browser();
    if (browser.empty())
        GTEST_SKIP() << "SKIPPED: no chromium to render the page (cmake/install-deps.sh installs it)";
    const browser_case& bc = GetParam();
    sensor_opts o;
    o.swap_a = bc.swap_a;
    o.swap_b = bc.swap_b;
    const fixture fx(random_cube(bc.seed), bc.seed, o);
    ASSERT_TRUE(sensor_write((dir / "scan.txt").c_str(), fx.s));
    ASSERT_EQ(run_tool({"scan.txt"}, dir.path).status, 0);
    const std::string html = slurp(dir / "scan.html");
    const std::string body = tags_with(html, "<body")[0];
    const int pw = int_attr(body, "data-page-width"), ph = int_attr(body, "data-page-height");
    ASSERT_EQ(pw, scanview::page_width);
    ASSERT_GT(ph, 0);

    // A window larger than the page, so whatever spills over shows.
    const int ww = pw + 200, wh = ph + 200;
    const pid_t pid = test_host::spawn(browser,
        {browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--no-first-run",
            "--user-data-dir=" + (dir / "profile"), "--screenshot=" + (dir / "page.png"),
            "--window-size=" + std::to_string(ww) + "," + std::to_string(wh),
            "file://" + (dir / "scan.html")},
        dir.path, dir / "browser.out", dir / "browser.err");
    ASSERT_GT(pid, 0);
    int status = 0;
    // FAIL leaves the test at once, so the browser is stopped first.
    if (!test_host::wait_exit(pid, 120000, status)) {
        test_host::stop(pid);
        FAIL() << "the browser did not finish in 120 s";
    }
    picture pic;
    std::string why;
    ASSERT_TRUE(read_png(slurp(dir / "page.png"), pic, why)) << why << "\n" << slurp(dir / "browser.err");
    // The page's data-px and data-py are used directly as picture coordinates, which holds only if
    // the screenshot has the window's exact size.
    ASSERT_EQ(pic.w, ww);
    ASSERT_EQ(pic.h, wh);

    auto pixel = [&](const std::string& tag) {
        return hex_at(pic, int_attr(tag, "data-px"), int_attr(tag, "data-py"));
    };
    for (int i = 0; i < n_readings; i++) {
        SCOPED_TRACE("reading " + std::to_string(i));
        const std::string raw = tag_of(html, "raw-" + std::to_string(i));
        EXPECT_PRED2(near, pixel(raw), raw_fill(fx.s, i));
        // The calibrated reading, 999 the full channel.
        const std::string cal = tag_of(html, "cal-" + std::to_string(i));
        int v[3];
        ASSERT_EQ(sscanf(attr(cal, "data-rgb").c_str(), "%d,%d,%d", &v[0], &v[1], &v[2]), 3);
        char want[8];
        // Scales 0 to 999 onto 0 to 255, rounding down: 500 becomes 127. Readings above 999 are
        // capped at 255.
        snprintf(want, sizeof want, "#%02x%02x%02x", std::min(v[0] * 255 / 999, 255),
            std::min(v[1] * 255 / 999, 255), std::min(v[2] * 255 / 999, 255));
        EXPECT_PRED2(near, pixel(cal), std::string(want));
        const std::string shown = tag_of(html, "cube-" + std::to_string(i));
        EXPECT_PRED2(near, pixel(shown), std::string(scanview::class_fill(attr(shown, "data-class")[0])));
        // Only without a swap must the classes shown equal the cube's true colours.
        if (bc.swap_a < 0) {
            EXPECT_PRED2(near, pixel(shown), std::string(scanview::class_fill(fx.truth[i])));
        }
    }
    for (int t = 0; t < n_attempts; t++) {
        const std::string cell = tag_of(html, "try-" + std::to_string(t));
        EXPECT_PRED2(near, pixel(cell), attr(cell, "data-fill")) << "try " << t;
    }

    // Nothing beyond the page, and a clear margin inside its right edge: a
    // part cut off by the page's width would reach it.
    int spilt = 0, edge = 0;
    // Both counts want exact white, without the tolerance of near.
    for (int y = 0; y < pic.h; y++)
        for (int x = 0; x < pic.w; x++) {
            const bool white = hex_at(pic, x, y) == "#ffffff";
            if (x >= pw || y >= ph)
                spilt += !white;
            else if (x >= pw - 8)
                edge += !white;
        }
    EXPECT_EQ(spilt, 0) << "pixels drawn beyond the page";
    EXPECT_EQ(edge, 0) << "pixels in the page's right margin";
}

INSTANTIATE_TEST_SUITE_P(Pages, Browser, testing::ValuesIn(browser_cases),
    [](const testing::TestParamInfo<browser_case>& i) { return std::string(i.param.name); });

} // namespace
