// Two scans whose first acceptable attempts lie deep in the attempt order,
// for the scan reader's tests. Both are readings of a sensor with a faded
// palette and strong per-facelet noise (a randomised variant of the stand-in
// robot's model), picked for the behaviour below and frozen here. Each line is
// one face, nine triples in position order, centre last.
#pragma once

#include "cube/cube.h"

// A reachable cube. Calibration 0 mixes up red, orange and yellow edge
// facelets with every method; under calibration 1 the hue order (attempt 12)
// exchanges a red and an orange corner facelet, and the red-green ratio of
// method 1 (attempt 13) gets every facelet right. So attempts 0..12 fail the
// piece check and 13 is the first valid one.
constexpr const char* scan_13 = "43 66 186  179 246 234  49 62 158  52 235 105  45 67 149  240 265 183  217 "
                                "286 185  378 96 22  314 33 24\n"
                                "273 28 25  44 56 133  350 140 59  428 99 29  405 92 23  243 287 188  202 "
                                "264 180  322 33 26  46 65 156\n"
                                "44 66 179  59 188 98  60 234 114  308 26 26  393 95 29  364 102 31  66 271 "
                                "102  359 150 59  389 103 24\n"
                                "251 25 28  311 136 51  360 174 61  169 206 189  342 174 57  285 29 25  377 "
                                "108 30  321 26 27  58 253 80\n"
                                "352 101 25  349 149 53  268 34 29  357 90 24  63 209 97  349 190 65  176 "
                                "274 219  38 71 131  198 253 171\n"
                                "235 261 202  55 250 105  56 226 104  52 249 111  261 27 28  40 74 149  319 "
                                "177 48  43 70 173  352 166 56\n";
constexpr const char* scan_13_cube = "14131442 01522440 13302235 05545020 25023541 43330151";

// A cube with edge F-U flipped: all pieces are there but no turn sequence
// reaches it. Calibration 0 mixes up red, orange and yellow with every
// method, and so do methods 0..7 under calibration 1 (white picked by
// saturation alone takes blue facelets, and the red-green and red-blue ratios
// exchange red and orange ones); method 8 (white among the brighter
// half, red and orange by blue-green ratio) reads it right: attempt 20 is the
// first with valid pieces, and every later attempt with valid pieces reads
// this same unsolvable cube.
constexpr const char* scan_20 = "252 185 44  187 148 42  174 18 23  51 230 100  261 175 45  50 242 90  190 "
                                "21 24  244 165 49  219 19 28\n"
                                "52 97 275  289 436 287  167 19 24  214 193 49  171 136 22  57 104 231  312 "
                                "336 249  50 76 227  42 83 246\n"
                                "56 227 95  188 21 23  47 90 218  178 20 24  328 335 275  289 440 247  207 "
                                "19 21  350 454 265  214 114 25\n"
                                "351 427 250  58 110 243  52 81 257  219 139 25  55 227 100  197 18 21  38 "
                                "194 90  47 93 267  57 208 92\n"
                                "50 241 80  195 113 20  277 393 308  349 395 257  180 138 25  56 206 81  243 "
                                "199 46  48 236 93  361 390 335\n"
                                "239 147 22  209 153 28  235 147 50  218 178 51  199 123 22  162 18 22  44 "
                                "87 272  237 134 25  181 171 48\n";
constexpr const char* scan_20_cube = "55035305 14052141 30104404 41123031 32442353 22552012";

// The stand-in robot's sensor model at noise 1 (cube and sensor seed 1000083):
// under calibration 0, method 0 (attempt 0) the hues of red and orange cross
// on a few facelets, and the rank split exchanges them: two red facelets read
// orange and two orange ones red. The corner repair of the piece check leaves
// a valid, solvable cube, but not the one scanned. Attempt 1 (the red-green
// ratio) reads it right.
constexpr const char* scan_ro
    = "207 33 29  336 342 280  37 153 67  292 268 52  255 92 26  42 175 74  278 267 54  "
      "231 35 27  44 84 195\n"
      "274 304 257  223 37 29  41 163 68  285 94 29  216 35 24  333 327 280  290 311 249  "
      "283 98 37  244 40 29\n"
      "250 94 33  240 34 31  46 160 71  230 32 31  223 35 26  47 162 82  286 276 52  "
      "285 268 55  301 282 61\n"
      "249 94 31  39 87 199  34 79 187  321 314 293  33 77 193  42 84 192  275 277 56  "
      "280 101 38  304 111 37\n"
      "261 273 54  49 183 82  246 88 27  254 98 37  299 310 269  33 89 197  34 80 193  "
      "34 82 208  46 177 78\n"
      "46 160 72  280 273 51  207 31 23  279 269 54  32 77 184  324 345 289  300 328 280  "
      "42 169 73  325 351 313\n";
constexpr const char* scan_ro_cube = "15423421 51431553 31411422 30050023 24335000 42120554"; // scanned
constexpr const char* scan_ro_wrong = "15423421 51411553 33431422 30050023 24315000 42120554"; // attempt 0

// The stand-in robot's sensor model at noise 2 with face L badly lit (cube and
// sensor seed 670): under calibration 0 the red-green ratio (attempt 1) and
// the same with white among the brighter half (attempt 7) read the same valid
// cube, not the one scanned; 12 of the 14 fully valid attempts read the one
// scanned, the first of them attempt 25.
constexpr const char* scan_25
    = "274 273 66  266 89 31  293 100 35  323 264 46  312 280 61  57 177 72  26 61 166  "
      "338 386 296  41 96 228\n"
      "286 249 57  42 92 208  277 98 34  40 86 191  222 42 26  266 100 22  50 171 69  "
      "268 93 34  234 39 35\n"
      "34 88 193  246 44 32  252 100 32  214 43 24  290 285 222  54 167 79  254 255 45  "
      "257 104 31  303 116 33\n"
      "273 95 25  292 284 56  34 65 176  40 90 211  36 136 68  315 297 269  48 169 71  "
      "38 72 179  318 309 64\n"
      "47 154 62  329 343 300  219 33 18  276 315 245  206 25 25  51 174 77  257 316 224  "
      "215 31 24  330 303 276\n"
      "13 47 174  109 22 21  179 160 243  25 89 63  105 9 19  147 148 40  156 189 223  "
      "136 151 46  26 95 58\n";
constexpr const char* scan_25_cube = "32233504 30201252 01214532 23005450 54141541 01451343";

// The stand-in robot's sensor model at noise 2 (cube seed 2007934, scanned
// with its first rescan seed): the red-green ratio (methods 1 and 7) reads the
// cube scanned in 6 tries, none repaired; the methods that share a red-orange
// measure (3, 4, 9 and 10) read another cube in 12 tries, each after a corner
// repair. Attempts 1 and 3 differ, so the first two scans are refused; the
// supports tie at 12, and the third scan takes the cube met first, attempt 1's.
constexpr const char* scan_tie = "338 308 308  32 85 212  259 244 60  44 190 70  51 159 70  "
                                 "251 266 53  199 23 31  303 305 56  301 321 256\n"
                                 "35 151 61  57 182 73  259 82 28  320 319 276  45 147 76  "
                                 "34 87 187  265 299 269  50 164 74  222 35 24\n"
                                 "31 85 191  242 43 31  255 213 44  37 74 193  244 45 18  "
                                 "266 88 42  267 99 32  272 308 261  316 285 65\n"
                                 "41 83 190  295 299 258  277 291 275  276 270 56  27 73 201  "
                                 "270 101 29  228 37 21  28 98 202  269 108 39\n"
                                 "296 286 266  234 98 37  203 25 24  237 33 35  28 78 162  "
                                 "298 281 59  287 95 39  56 192 75  52 207 84\n"
                                 "45 148 63  284 91 30  291 262 59  210 22 25  247 90 33  "
                                 "211 41 18  251 214 39  277 303 301  42 86 207\n";
constexpr const char* scan_tie_cube = "05244212 44304504 51251330 50025315 03115234 43213120";

// Facelets from the form above: six groups of eight digits, faces in order.
inline cube cube_of(const char* s)
{
    cube c;
    for (int f = 0; f < 6; f++)
        for (int k = 0; k < 8; k++)
            c.facelet[f][k] = uint8_t(s[9 * f + k] - '0');
    return c;
}

// A worn sensor's scan (noise 3) of the cube "DULFUUDUULRBDRDURUFLBDFLDFLLRFUDDULRRLRRLFFFFDBBBBBBBR"
// (face letters U R F D L B) that no try makes valid. Its first try with
// valid pieces needs a corner repair: a third scan that took that try's
// classification without the repair had two pieces missing.
constexpr const char* scan_repaired_last
    = "37 136 55  246 71 38  23 43 92  322 109 43  178 81 32  51 175 68  262 239 59  224 224 61  53 151 48\n"
      "322 103 49  203 23 32  42 153 61  152 185 57  137 39 15  291 120 45  226 231 204  293 323 283  275 "
      "211 61\n"
      "147 41 35  38 93 168  21 76 139  19 91 149  209 230 62  25 67 159  21 60 135  37 65 119  39 72 133\n"
      "206 184 36  259 276 287  242 82 27  269 279 251  207 217 176  293 323 278  221 198 33  51 188 59  240 "
      "243 202\n"
      "239 296 238  253 293 52  258 102 45  174 56 29  33 65 139  226 226 54  192 182 190  206 55 42  209 40 "
      "50\n"
      "140 47 21  62 175 66  41 114 60  47 135 47  44 145 54  149 24 30  194 45 33  214 67 26  284 97 51\n";
