/*
 * Compares, searches and recases UTF-8 text one character at a time without regard to case. Next
 * decodes a character, giving a byte that is not valid UTF-8 a value above every code point, and
 * Fold lowers it through a table searched by Mapped; comparison, LIKE and REPLACE then work on the
 * folded values. CollateCompare first tries cheaper steps on raw bytes and decodes only when two
 * texts differ beyond ASCII. Upper and lower case run through MapText, which encodes again with
 * Append. Nothing here keeps state between calls: the tables are constant and positions are passed
 * along as byte offsets.
 */
#include "fusion/sqlite/dialect/collation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace kest::fusion::sqlite {

namespace {

// A run of code points first, first + stride, ... last whose case partner lies `delta` away.
struct CaseRun {
  // Both ends belong to the run. With stride 2 only every second code point has the mapping:
  // {0x100, 0x12E, 1, 2} turns U+0100 into U+0101 and leaves U+0101, already lower case, as it is.
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::int32_t stride;
};

// The simple (one to one) lower- and upper-case mappings of the Unicode character database
// (version 14) beyond ASCII, as runs.
// clang-format off
constexpr CaseRun kLowerRuns[] = {
    {0xC0, 0xD6, 32, 1}, {0xD8, 0xDE, 32, 1}, {0x100, 0x12E, 1, 2}, {0x132, 0x136, 1, 2},
    {0x139, 0x147, 1, 2}, {0x14A, 0x176, 1, 2}, {0x178, 0x178, -121, 1}, {0x179, 0x17D, 1, 2},
    {0x181, 0x181, 210, 1}, {0x182, 0x184, 1, 2}, {0x186, 0x186, 206, 1}, {0x187, 0x187, 1, 1},
    {0x189, 0x18A, 205, 1}, {0x18B, 0x18B, 1, 1}, {0x18E, 0x18E, 79, 1}, {0x18F, 0x18F, 202, 1},
    {0x190, 0x190, 203, 1}, {0x191, 0x191, 1, 1}, {0x193, 0x193, 205, 1}, {0x194, 0x194, 207, 1},
    {0x196, 0x196, 211, 1}, {0x197, 0x197, 209, 1}, {0x198, 0x198, 1, 1}, {0x19C, 0x19C, 211, 1},
    {0x19D, 0x19D, 213, 1}, {0x19F, 0x19F, 214, 1}, {0x1A0, 0x1A4, 1, 2}, {0x1A6, 0x1A6, 218, 1},
    {0x1A7, 0x1A7, 1, 1}, {0x1A9, 0x1A9, 218, 1}, {0x1AC, 0x1AC, 1, 1}, {0x1AE, 0x1AE, 218, 1},
    {0x1AF, 0x1AF, 1, 1}, {0x1B1, 0x1B2, 217, 1}, {0x1B3, 0x1B5, 1, 2}, {0x1B7, 0x1B7, 219, 1},
    {0x1B8, 0x1B8, 1, 1}, {0x1BC, 0x1BC, 1, 1}, {0x1C4, 0x1C4, 2, 1}, {0x1C5, 0x1C5, 1, 1},
    {0x1C7, 0x1C7, 2, 1}, {0x1C8, 0x1C8, 1, 1}, {0x1CA, 0x1CA, 2, 1}, {0x1CB, 0x1DB, 1, 2},
    {0x1DE, 0x1EE, 1, 2}, {0x1F1, 0x1F1, 2, 1}, {0x1F2, 0x1F4, 1, 2}, {0x1F6, 0x1F6, -97, 1},
    {0x1F7, 0x1F7, -56, 1}, {0x1F8, 0x21E, 1, 2}, {0x220, 0x220, -130, 1}, {0x222, 0x232, 1, 2},
    {0x23A, 0x23A, 10795, 1}, {0x23B, 0x23B, 1, 1}, {0x23D, 0x23D, -163, 1},
    {0x23E, 0x23E, 10792, 1}, {0x241, 0x241, 1, 1}, {0x243, 0x243, -195, 1}, {0x244, 0x244, 69, 1},
    {0x245, 0x245, 71, 1}, {0x246, 0x24E, 1, 2}, {0x370, 0x372, 1, 2}, {0x376, 0x376, 1, 1},
    {0x37F, 0x37F, 116, 1}, {0x386, 0x386, 38, 1}, {0x388, 0x38A, 37, 1}, {0x38C, 0x38C, 64, 1},
    {0x38E, 0x38F, 63, 1}, {0x391, 0x3A1, 32, 1}, {0x3A3, 0x3AB, 32, 1}, {0x3CF, 0x3CF, 8, 1},
    {0x3D8, 0x3EE, 1, 2}, {0x3F4, 0x3F4, -60, 1}, {0x3F7, 0x3F7, 1, 1}, {0x3F9, 0x3F9, -7, 1},
    {0x3FA, 0x3FA, 1, 1}, {0x3FD, 0x3FF, -130, 1}, {0x400, 0x40F, 80, 1}, {0x410, 0x42F, 32, 1},
    {0x460, 0x480, 1, 2}, {0x48A, 0x4BE, 1, 2}, {0x4C0, 0x4C0, 15, 1}, {0x4C1, 0x4CD, 1, 2},
    {0x4D0, 0x52E, 1, 2}, {0x531, 0x556, 48, 1}, {0x10A0, 0x10C5, 7264, 1},
    {0x10C7, 0x10C7, 7264, 1}, {0x10CD, 0x10CD, 7264, 1}, {0x13A0, 0x13EF, 38864, 1},
    {0x13F0, 0x13F5, 8, 1}, {0x1C90, 0x1CBA, -3008, 1}, {0x1CBD, 0x1CBF, -3008, 1},
    {0x1E00, 0x1E94, 1, 2}, {0x1E9E, 0x1E9E, -7615, 1}, {0x1EA0, 0x1EFE, 1, 2},
    {0x1F08, 0x1F0F, -8, 1}, {0x1F18, 0x1F1D, -8, 1}, {0x1F28, 0x1F2F, -8, 1},
    {0x1F38, 0x1F3F, -8, 1}, {0x1F48, 0x1F4D, -8, 1}, {0x1F59, 0x1F5F, -8, 2},
    {0x1F68, 0x1F6F, -8, 1}, {0x1F88, 0x1F8F, -8, 1}, {0x1F98, 0x1F9F, -8, 1},
    {0x1FA8, 0x1FAF, -8, 1}, {0x1FB8, 0x1FB9, -8, 1}, {0x1FBA, 0x1FBB, -74, 1},
    {0x1FBC, 0x1FBC, -9, 1}, {0x1FC8, 0x1FCB, -86, 1}, {0x1FCC, 0x1FCC, -9, 1},
    {0x1FD8, 0x1FD9, -8, 1}, {0x1FDA, 0x1FDB, -100, 1}, {0x1FE8, 0x1FE9, -8, 1},
    {0x1FEA, 0x1FEB, -112, 1}, {0x1FEC, 0x1FEC, -7, 1}, {0x1FF8, 0x1FF9, -128, 1},
    {0x1FFA, 0x1FFB, -126, 1}, {0x1FFC, 0x1FFC, -9, 1}, {0x2126, 0x2126, -7517, 1},
    {0x212A, 0x212A, -8383, 1}, {0x212B, 0x212B, -8262, 1}, {0x2132, 0x2132, 28, 1},
    {0x2160, 0x216F, 16, 1}, {0x2183, 0x2183, 1, 1}, {0x24B6, 0x24CF, 26, 1},
    {0x2C00, 0x2C2F, 48, 1}, {0x2C60, 0x2C60, 1, 1}, {0x2C62, 0x2C62, -10743, 1},
    {0x2C63, 0x2C63, -3814, 1}, {0x2C64, 0x2C64, -10727, 1}, {0x2C67, 0x2C6B, 1, 2},
    {0x2C6D, 0x2C6D, -10780, 1}, {0x2C6E, 0x2C6E, -10749, 1}, {0x2C6F, 0x2C6F, -10783, 1},
    {0x2C70, 0x2C70, -10782, 1}, {0x2C72, 0x2C72, 1, 1}, {0x2C75, 0x2C75, 1, 1},
    {0x2C7E, 0x2C7F, -10815, 1}, {0x2C80, 0x2CE2, 1, 2}, {0x2CEB, 0x2CED, 1, 2},
    {0x2CF2, 0x2CF2, 1, 1}, {0xA640, 0xA66C, 1, 2}, {0xA680, 0xA69A, 1, 2}, {0xA722, 0xA72E, 1, 2},
    {0xA732, 0xA76E, 1, 2}, {0xA779, 0xA77B, 1, 2}, {0xA77D, 0xA77D, -35332, 1},
    {0xA77E, 0xA786, 1, 2}, {0xA78B, 0xA78B, 1, 1}, {0xA78D, 0xA78D, -42280, 1},
    {0xA790, 0xA792, 1, 2}, {0xA796, 0xA7A8, 1, 2}, {0xA7AA, 0xA7AA, -42308, 1},
    {0xA7AB, 0xA7AB, -42319, 1}, {0xA7AC, 0xA7AC, -42315, 1}, {0xA7AD, 0xA7AD, -42305, 1},
    {0xA7AE, 0xA7AE, -42308, 1}, {0xA7B0, 0xA7B0, -42258, 1}, {0xA7B1, 0xA7B1, -42282, 1},
    {0xA7B2, 0xA7B2, -42261, 1}, {0xA7B3, 0xA7B3, 928, 1}, {0xA7B4, 0xA7C2, 1, 2},
    {0xA7C4, 0xA7C4, -48, 1}, {0xA7C5, 0xA7C5, -42307, 1}, {0xA7C6, 0xA7C6, -35384, 1},
    {0xA7C7, 0xA7C9, 1, 2}, {0xA7D0, 0xA7D0, 1, 1}, {0xA7D6, 0xA7D8, 1, 2}, {0xA7F5, 0xA7F5, 1, 1},
    {0xFF21, 0xFF3A, 32, 1}, {0x10400, 0x10427, 40, 1}, {0x104B0, 0x104D3, 40, 1},
    {0x10570, 0x1057A, 39, 1}, {0x1057C, 0x1058A, 39, 1}, {0x1058C, 0x10592, 39, 1},
    {0x10594, 0x10595, 39, 1}, {0x10C80, 0x10CB2, 64, 1}, {0x118A0, 0x118BF, 32, 1},
    {0x16E40, 0x16E5F, 32, 1}, {0x1E900, 0x1E921, 34, 1},
};
// Not the mirror image of the lower-case runs: several letters may share one capital, as U+03C2
// and U+03C3 both go to U+03A3. Both tables must stay sorted by `first` with no overlapping runs,
// since Mapped finds a run by binary search.
constexpr CaseRun kUpperRuns[] = {
    {0xB5, 0xB5, 743, 1}, {0xE0, 0xF6, -32, 1}, {0xF8, 0xFE, -32, 1}, {0xFF, 0xFF, 121, 1},
    {0x101, 0x12F, -1, 2}, {0x131, 0x131, -232, 1}, {0x133, 0x137, -1, 2}, {0x13A, 0x148, -1, 2},
    {0x14B, 0x177, -1, 2}, {0x17A, 0x17E, -1, 2}, {0x17F, 0x17F, -300, 1}, {0x180, 0x180, 195, 1},
    {0x183, 0x185, -1, 2}, {0x188, 0x188, -1, 1}, {0x18C, 0x18C, -1, 1}, {0x192, 0x192, -1, 1},
    {0x195, 0x195, 97, 1}, {0x199, 0x199, -1, 1}, {0x19A, 0x19A, 163, 1}, {0x19E, 0x19E, 130, 1},
    {0x1A1, 0x1A5, -1, 2}, {0x1A8, 0x1A8, -1, 1}, {0x1AD, 0x1AD, -1, 1}, {0x1B0, 0x1B0, -1, 1},
    {0x1B4, 0x1B6, -1, 2}, {0x1B9, 0x1B9, -1, 1}, {0x1BD, 0x1BD, -1, 1}, {0x1BF, 0x1BF, 56, 1},
    {0x1C5, 0x1C5, -1, 1}, {0x1C6, 0x1C6, -2, 1}, {0x1C8, 0x1C8, -1, 1}, {0x1C9, 0x1C9, -2, 1},
    {0x1CB, 0x1CB, -1, 1}, {0x1CC, 0x1CC, -2, 1}, {0x1CE, 0x1DC, -1, 2}, {0x1DD, 0x1DD, -79, 1},
    {0x1DF, 0x1EF, -1, 2}, {0x1F2, 0x1F2, -1, 1}, {0x1F3, 0x1F3, -2, 1}, {0x1F5, 0x1F5, -1, 1},
    {0x1F9, 0x21F, -1, 2}, {0x223, 0x233, -1, 2}, {0x23C, 0x23C, -1, 1}, {0x23F, 0x240, 10815, 1},
    {0x242, 0x242, -1, 1}, {0x247, 0x24F, -1, 2}, {0x250, 0x250, 10783, 1},
    {0x251, 0x251, 10780, 1}, {0x252, 0x252, 10782, 1}, {0x253, 0x253, -210, 1},
    {0x254, 0x254, -206, 1}, {0x256, 0x257, -205, 1}, {0x259, 0x259, -202, 1},
    {0x25B, 0x25B, -203, 1}, {0x25C, 0x25C, 42319, 1}, {0x260, 0x260, -205, 1},
    {0x261, 0x261, 42315, 1}, {0x263, 0x263, -207, 1}, {0x265, 0x265, 42280, 1},
    {0x266, 0x266, 42308, 1}, {0x268, 0x268, -209, 1}, {0x269, 0x269, -211, 1},
    {0x26A, 0x26A, 42308, 1}, {0x26B, 0x26B, 10743, 1}, {0x26C, 0x26C, 42305, 1},
    {0x26F, 0x26F, -211, 1}, {0x271, 0x271, 10749, 1}, {0x272, 0x272, -213, 1},
    {0x275, 0x275, -214, 1}, {0x27D, 0x27D, 10727, 1}, {0x280, 0x280, -218, 1},
    {0x282, 0x282, 42307, 1}, {0x283, 0x283, -218, 1}, {0x287, 0x287, 42282, 1},
    {0x288, 0x288, -218, 1}, {0x289, 0x289, -69, 1}, {0x28A, 0x28B, -217, 1},
    {0x28C, 0x28C, -71, 1}, {0x292, 0x292, -219, 1}, {0x29D, 0x29D, 42261, 1},
    {0x29E, 0x29E, 42258, 1}, {0x345, 0x345, 84, 1}, {0x371, 0x373, -1, 2}, {0x377, 0x377, -1, 1},
    {0x37B, 0x37D, 130, 1}, {0x3AC, 0x3AC, -38, 1}, {0x3AD, 0x3AF, -37, 1}, {0x3B1, 0x3C1, -32, 1},
    {0x3C2, 0x3C2, -31, 1}, {0x3C3, 0x3CB, -32, 1}, {0x3CC, 0x3CC, -64, 1}, {0x3CD, 0x3CE, -63, 1},
    {0x3D0, 0x3D0, -62, 1}, {0x3D1, 0x3D1, -57, 1}, {0x3D5, 0x3D5, -47, 1}, {0x3D6, 0x3D6, -54, 1},
    {0x3D7, 0x3D7, -8, 1}, {0x3D9, 0x3EF, -1, 2}, {0x3F0, 0x3F0, -86, 1}, {0x3F1, 0x3F1, -80, 1},
    {0x3F2, 0x3F2, 7, 1}, {0x3F3, 0x3F3, -116, 1}, {0x3F5, 0x3F5, -96, 1}, {0x3F8, 0x3F8, -1, 1},
    {0x3FB, 0x3FB, -1, 1}, {0x430, 0x44F, -32, 1}, {0x450, 0x45F, -80, 1}, {0x461, 0x481, -1, 2},
    {0x48B, 0x4BF, -1, 2}, {0x4C2, 0x4CE, -1, 2}, {0x4CF, 0x4CF, -15, 1}, {0x4D1, 0x52F, -1, 2},
    {0x561, 0x586, -48, 1}, {0x10D0, 0x10FA, 3008, 1}, {0x10FD, 0x10FF, 3008, 1},
    {0x13F8, 0x13FD, -8, 1}, {0x1C80, 0x1C80, -6254, 1}, {0x1C81, 0x1C81, -6253, 1},
    {0x1C82, 0x1C82, -6244, 1}, {0x1C83, 0x1C84, -6242, 1}, {0x1C85, 0x1C85, -6243, 1},
    {0x1C86, 0x1C86, -6236, 1}, {0x1C87, 0x1C87, -6181, 1}, {0x1C88, 0x1C88, 35266, 1},
    {0x1D79, 0x1D79, 35332, 1}, {0x1D7D, 0x1D7D, 3814, 1}, {0x1D8E, 0x1D8E, 35384, 1},
    {0x1E01, 0x1E95, -1, 2}, {0x1E9B, 0x1E9B, -59, 1}, {0x1EA1, 0x1EFF, -1, 2},
    {0x1F00, 0x1F07, 8, 1}, {0x1F10, 0x1F15, 8, 1}, {0x1F20, 0x1F27, 8, 1}, {0x1F30, 0x1F37, 8, 1},
    {0x1F40, 0x1F45, 8, 1}, {0x1F51, 0x1F57, 8, 2}, {0x1F60, 0x1F67, 8, 1}, {0x1F70, 0x1F71, 74, 1},
    {0x1F72, 0x1F75, 86, 1}, {0x1F76, 0x1F77, 100, 1}, {0x1F78, 0x1F79, 128, 1},
    {0x1F7A, 0x1F7B, 112, 1}, {0x1F7C, 0x1F7D, 126, 1}, {0x1FB0, 0x1FB1, 8, 1},
    {0x1FBE, 0x1FBE, -7205, 1}, {0x1FD0, 0x1FD1, 8, 1}, {0x1FE0, 0x1FE1, 8, 1},
    {0x1FE5, 0x1FE5, 7, 1}, {0x214E, 0x214E, -28, 1}, {0x2170, 0x217F, -16, 1},
    {0x2184, 0x2184, -1, 1}, {0x24D0, 0x24E9, -26, 1}, {0x2C30, 0x2C5F, -48, 1},
    {0x2C61, 0x2C61, -1, 1}, {0x2C65, 0x2C65, -10795, 1}, {0x2C66, 0x2C66, -10792, 1},
    {0x2C68, 0x2C6C, -1, 2}, {0x2C73, 0x2C73, -1, 1}, {0x2C76, 0x2C76, -1, 1},
    {0x2C81, 0x2CE3, -1, 2}, {0x2CEC, 0x2CEE, -1, 2}, {0x2CF3, 0x2CF3, -1, 1},
    {0x2D00, 0x2D25, -7264, 1}, {0x2D27, 0x2D27, -7264, 1}, {0x2D2D, 0x2D2D, -7264, 1},
    {0xA641, 0xA66D, -1, 2}, {0xA681, 0xA69B, -1, 2}, {0xA723, 0xA72F, -1, 2},
    {0xA733, 0xA76F, -1, 2}, {0xA77A, 0xA77C, -1, 2}, {0xA77F, 0xA787, -1, 2},
    {0xA78C, 0xA78C, -1, 1}, {0xA791, 0xA793, -1, 2}, {0xA794, 0xA794, 48, 1},
    {0xA797, 0xA7A9, -1, 2}, {0xA7B5, 0xA7C3, -1, 2}, {0xA7C8, 0xA7CA, -1, 2},
    {0xA7D1, 0xA7D1, -1, 1}, {0xA7D7, 0xA7D9, -1, 2}, {0xA7F6, 0xA7F6, -1, 1},
    {0xAB53, 0xAB53, -928, 1}, {0xAB70, 0xABBF, -38864, 1}, {0xFF41, 0xFF5A, -32, 1},
    {0x10428, 0x1044F, -40, 1}, {0x104D8, 0x104FB, -40, 1}, {0x10597, 0x105A1, -39, 1},
    {0x105A3, 0x105B1, -39, 1}, {0x105B3, 0x105B9, -39, 1}, {0x105BB, 0x105BC, -39, 1},
    {0x10CC0, 0x10CF2, -64, 1}, {0x118C0, 0x118DF, -32, 1}, {0x16E60, 0x16E7F, -32, 1},
    {0x1E922, 0x1E943, -34, 1},
};
// clang-format on

// The base letter of each of U+00C0 to U+017F ('.' for none), where the server places a letter
// with an accent in a range of letters.
constexpr std::string_view kBaseLetters =
    "aaaaaaaceeeeiiiidnooooo.ouuuuy.saaaaaaaceeeeiiiidnooooo.ouuuuy.y"
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkklllllll"
    "lllnnnnnnnnnoooooooorrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";

// What a byte that starts no valid UTF-8 sequence stands for: beyond every code point, so that
// it equals nothing but itself.
constexpr char32_t kStrayByte = 0x110000;

// Finds the last run that starts at or before c and applies its delta if c belongs to it. For
// U+0102 in the lower-case runs the search stops at the run starting at 0x132, the step back gives
// the one from 0x100, and the result is U+0103.
template <std::size_t N>
char32_t Mapped(const CaseRun (&runs)[N], char32_t c) {
  const CaseRun* run = std::upper_bound(std::begin(runs), std::end(runs), c,
                                        [](char32_t v, const CaseRun& r) { return v < r.first; });
  // c lies before the first run, so there is no earlier run to step back to.
  if (run == std::begin(runs)) return c;
  --run;
  // c falls in the gap after the run, or between two steps of its stride: it has no partner and
  // stays itself.
  if (c > run->last || (c - run->first) % static_cast<char32_t>(run->stride) != 0) return c;
  // Added as signed numbers because a delta may be negative: 0x178 with -121 gives 0xFF.
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + run->delta);
}

unsigned char AsciiLower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// The one form in which characters are compared here. A character beyond ASCII may fold into ASCII
// (U+212A becomes 'k'), so a byte below 0x80 in one text can equal a longer sequence in the other.
// Stray bytes pass through unchanged.
char32_t Fold(char32_t c) {
  if (c < 0x80) return AsciiLower(static_cast<unsigned char>(c));
  return c < kStrayByte ? Mapped(kLowerRuns, c) : c;
}

// The base letter of a folded letter with an accent, else the letter itself.
char32_t BaseLetter(char32_t folded) {
  // The bounds keep the index within 0 to 191, the 192 letters of the table; any letter outside
  // them is its own base.
  if (folded >= 0xC0 && folded < 0x180) {
    const char base = kBaseLetters[folded - 0xC0];
    if (base != '.') return static_cast<unsigned char>(base);
  }
  return folded;
}

// The code point at `i`, which moves past it.
char32_t Next(std::string_view s, std::size_t& i) {
  // `i` must be less than s.size(). Every path moves `i` on by at least one byte, which is what
  // ends the loops of the callers.
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  // The sequence's length, the bits of its first byte and the least code point it may carry.
  std::size_t length = 0;
  char32_t c = 0;
  char32_t least = 0;
  // The high bits of the first byte give the length. The bytes C3 B6 start with 110, so the length
  // is 2, c starts as 3, and the second byte's six bits make it (3 << 6) | 0x36 = 0xF6.
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07;
    least = 0x10000;
  }
  // Length 0 means a continuation byte, or a first byte of 0xF8 or more; the other test catches a
  // sequence cut off by the end of the text. Only this one byte is consumed, so those after it are
  // decoded on their own.
  if (length == 0 || i + length > s.size()) {
    ++i;
    return kStrayByte + lead;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    // The sequence breaks off here. Moving on by one byte rather than by `length` keeps the
    // character that interrupted it: C3 41 reads as a stray C3 and then 'A'.
    if ((next & 0xC0) != 0x80) {
      ++i;
      return kStrayByte + lead;
    }
    c = (c << 6) | (next & 0x3F);
  }
  // Refuses a code point written longer than it needs (C0 AF would give 0x2F, below the least
  // 0x80), one above U+10FFFF, and the surrogates. Without this, two different byte sequences
  // could decode to the same character.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kStrayByte + lead;
  }
  i += length;
  return c;
}

// The reverse of Next: a stray byte's value gives back that very byte, so text that is not valid
// UTF-8 comes through MapText with those bytes unchanged.
void Append(std::string& out, char32_t c) {
  if (c >= kStrayByte) {
    out += static_cast<char>(c - kStrayByte);
  } else if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Copied with memcpy because `p` may have any alignment. The values serve only to test for
// equality, so the machine's byte order does not matter. Eight bytes must be readable at `p`.
std::uint64_t Load8(const char* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, 8);
  return v;
}

std::uint32_t Load4(const char* p) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

// Only the space character counts as a blank; a tab or line break at the end stays. A text of
// blanks alone becomes empty, and so equals the empty text.
std::string_view WithoutTrailingBlanks(std::string_view s) {
  const auto last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

// Whether folded letter a stands at or before b in a range: by base letter, then by accent.
bool AtOrBefore(char32_t a, char32_t b) {
  // With equal base letters the plain one comes first, as its code is lower. So 'ö' is within
  // [a-p], where 'o' comes before 'p', but not within [a-o], where it stands after the closing
  // 'o'.
  const char32_t base_a = BaseLetter(a), base_b = BaseLetter(b);
  return base_a < base_b || (base_a == base_b && a <= b);
}

// One element of a LIKE pattern.
struct Element {
  enum class Kind { kAnyRun, kOne, kChar, kSet } kind = Kind::kChar;
  char32_t c = 0;               // kChar, folded
  std::size_t set_begin = 0;    // kSet: the set's text, after "[" or "[^"
  std::size_t set_end = 0;      //       up to the "]"
  bool negate = false;
  std::size_t next = 0;         // where the next element starts
};

// Reads the element at byte `p`, which must lie inside the pattern, and says where the next one
// starts. Sets are not decoded here: only their bounds are kept, for InSet to read again.
Element ParseElement(std::string_view pattern, std::size_t p, char32_t escape) {
  Element e;
  char32_t c = Next(pattern, p);
  e.next = p;
  // The escape is compared as written, without folding. As the pattern's last character it has
  // nothing to escape and is read as an ordinary element below.
  if (escape != 0 && c == escape && p < pattern.size()) {
    e.c = Fold(Next(pattern, e.next));
    return e;
  }
  if (c == '%') {
    e.kind = Element::Kind::kAnyRun;
  } else if (c == '_') {
    e.kind = Element::Kind::kOne;
  } else if (c == '[') {
    std::size_t q = p;
    // If no "]" follows, `negate` stays set but has no effect, because the element remains a
    // kChar. Its `next` is still right after the "[", so the "^" is read again as a character of
    // its own.
    if (q < pattern.size() && pattern[q] == '^') {
      e.negate = true;
      ++q;
    }
    const std::size_t begin = q;
    // The first character of a set is itself, even a "]"; an escaped one is always itself.
    while (q < pattern.size() && (pattern[q] != ']' || q == begin)) {
      // In "[]a]" the first "]" sits at `begin` and is passed over, so the set's text is "]a". The
      // escape and the character after it are taken together, so that an escaped "]" does not
      // close the set.
      const char32_t x = Next(pattern, q);
      if (escape != 0 && x == escape && q < pattern.size()) Next(pattern, q);
    }
    if (q < pattern.size()) {
      e.kind = Element::Kind::kSet;
      e.set_begin = begin;
      e.set_end = q;
      e.next = q + 1;
      return e;
    }
    e.c = '[';  // a "[" that no "]" closes stands for itself
  } else {
    e.c = Fold(c);
  }
  return e;
}

// Walks the set's text member by member until one fits. `folded` must already be folded; the
// members are folded as they are read.
bool InSet(std::string_view pattern, const Element& e, char32_t folded, char32_t escape) {
  bool found = false;
  std::size_t q = e.set_begin;
  // Reads one member, resolving an escape, and moves `at` past it.
  auto member = [&](std::size_t& at) {
    char32_t x = Next(pattern, at);
    if (escape != 0 && x == escape && at < e.set_end) x = Next(pattern, at);
    return Fold(x);
  };
  while (q < e.set_end && !found) {
    const char32_t from = member(q);
    // A "-" makes a range only when something follows it inside the set: in "[a-]" it fails this
    // test and the next round reads it as a member itself.
    if (q + 1 < e.set_end && pattern[q] == '-') {
      std::size_t r = q + 1;
      const char32_t to = member(r);
      q = r;
      // A range written backwards, such as [z-a], holds nothing, since no letter stands both after
      // 'z' and before 'a'.
      found = AtOrBefore(from, folded) && AtOrBefore(folded, to);
    } else {
      found = from == folded;
    }
  }
  return found != e.negate;
}

// `c` comes unfolded, as Next gave it. "_" takes any one character, a stray byte included.
bool ElementMatches(std::string_view pattern, const Element& e, char32_t c, char32_t escape) {
  switch (e.kind) {
    case Element::Kind::kOne:
      return true;
    case Element::Kind::kChar:
      return e.c == Fold(c);
    case Element::Kind::kSet:
      return InSet(pattern, e, Fold(c), escape);
    // A run has no fixed length, so LikeMatches deals with it before it gets here.
    case Element::Kind::kAnyRun:
      break;
  }
  return false;
}

template <typename Map>
std::string MapText(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // ASCII skips decoding and encoding. Elsewhere the result may differ in length from the source
    // (U+212A takes three bytes, its lower case 'k' one), so the reserved size is only a first
    // estimate.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out += static_cast<char>(map(static_cast<char32_t>(byte)));
      ++i;
      continue;
    }
    const char32_t c = Next(text, i);
    Append(out, c < kStrayByte ? map(c) : c);
  }
  return out;
}

// The order of two texts without trailing blanks that are equal before byte `i`, where they
// differ inside a character beyond ASCII. Apart from the comparison of ASCII texts, which it
// would slow down by the registers it needs.
[[gnu::noinline]] int CompareBeyondAscii(std::string_view a, std::string_view b, std::size_t i) {
  // Back to where the character starts, which the bytes passed over say alike for both.
  while (i > 0 && ((static_cast<unsigned char>(a[i]) & 0xC0) == 0x80 ||
                   (static_cast<unsigned char>(b[i]) & 0xC0) == 0x80)) {
    // 'ö' (C3 B6) and 'ä' (C3 A4) differ at their second byte; decoding from there would see two
    // stray bytes instead of two letters. The caller must pass an `i` that lies inside both texts.
    --i;
  }
  // Two positions, because characters that fold alike may differ in length: 'k' is one byte and
  // U+212A three.
  std::size_t ia = i, ib = i;
  while (ia < a.size() && ib < b.size()) {
    const char32_t ca = Fold(Next(a, ia));
    const char32_t cb = Fold(Next(b, ib));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // All characters of the shorter text matched, so the one with something left sorts after the
  // other.
  if (ia < a.size()) return 1;
  return ib < b.size() ? -1 : 0;
}

}  // namespace

int CollateCompare(std::string_view a, std::string_view b) {
  // Done before anything else, so that neither the lengths nor the byte runs below see the blanks:
  // 'a  ' and 'a' both become one byte long.
  a = WithoutTrailingBlanks(a);
  b = WithoutTrailingBlanks(b);
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  // The keys an index holds share long runs of the same bytes (an owner and a table name, a
  // code's prefix), and a key looked up mostly meets its own copy: such runs are passed over
  // eight bytes at a time, the last few by a run of eight (or two of four) that ends where the
  // shorter text ends, overlapping what was passed; then byte by byte from the first
  // difference, without folding anything that is equal.
  if (n >= 8) {
    for (; i + 8 <= n; i += 8) {
      if (Load8(a.data() + i) != Load8(b.data() + i)) break;
    }
    // Reached with i + 8 > n only if every full run was equal. For n = 13 the loop passes bytes 0
    // to 7, and this compares bytes 5 to 12. If they differ, `i` stays at 8 and the byte loop
    // finds where.
    if (i + 8 > n && Load8(a.data() + n - 8) == Load8(b.data() + n - 8)) i = n;
  } else if (n >= 4) {
    // For 4 to 7 bytes the two loads together cover everything: with n = 6 they read bytes 0 to 3
    // and 2 to 5.
    if (Load4(a.data()) == Load4(b.data()) && Load4(a.data() + n - 4) == Load4(b.data() + n - 4)) {
      i = n;
    }
  }
  for (; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    // One byte beyond ASCII is enough to leave, even against an ASCII one, as the character it
    // belongs to may fold to an ASCII letter.
    if ((x | y) & 0x80) break;
    const unsigned char fx = AsciiLower(x), fy = AsciiLower(y);
    if (fx != fy) return fx < fy ? -1 : 1;
  }
  // One text is the start of the other, apart from ASCII case. The shorter sorts first; equal
  // lengths mean equal texts.
  if (i == n) return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  return CompareBeyondAscii(a, b, i);
}

// Matches from left to right and, on failure, returns to the last % met. For "aab" and "%ab" the %
// first takes nothing, 'a' matches and then 'a' fails against "b"; the % takes one character and
// "ab" matches the rest. Remembering only the last % is enough: an earlier one taking more could
// not open a match that the later one cannot reach.
bool LikeMatches(std::string_view text, std::string_view pattern, char32_t escape) {
  std::size_t t = 0, p = 0;
  // Where the last % met stands, to try it over one more character when what follows fails.
  std::size_t run_p = std::string_view::npos, run_t = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      const Element e = ParseElement(pattern, p, escape);
      if (e.kind == Element::Kind::kAnyRun) {
        // The run starts out empty: matching goes on after the % at the same character of the
        // text.
        p = run_p = e.next;
        run_t = t;
        continue;
      }
      std::size_t after = t;
      const char32_t c = Next(text, after);
      if (ElementMatches(pattern, e, c, escape)) {
        p = e.next;
        t = after;
        continue;
      }
    }
    // Either the element did not fit or the pattern ended with text left over; without a % before
    // it nothing can be tried again.
    if (run_p == std::string_view::npos) return false;
    p = run_p;
    // Moves by a whole character, so that matching never resumes in the middle of a UTF-8
    // sequence.
    Next(text, run_t);
    t = run_t;
  }
  // The text is used up, so whatever is left of the pattern must match nothing, which only % does:
  // an empty text matches "%" but not "_".
  while (p < pattern.size()) {
    const Element e = ParseElement(pattern, p, escape);
    if (e.kind != Element::Kind::kAnyRun) return false;
    p = e.next;
  }
  return true;
}

// Counts characters, not bytes: 'ö' qualifies with its two bytes. A lone stray byte qualifies too,
// and gives a value of 0x110000 or more.
std::optional<char32_t> OnlyCharacter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t i = 0;
  const char32_t c = Next(text, i);
  if (i != text.size()) return std::nullopt;
  return c;
}

std::string ReplaceText(std::string_view text, std::string_view pattern, std::string_view with) {
  // Each character of the pattern as the collation compares it; each of the text with where
  // it starts.
  std::vector<char32_t> wanted;
  for (std::size_t i = 0; i < pattern.size();) wanted.push_back(Fold(Next(pattern, i)));
  // An empty pattern would match at every position without moving `c` forward, and the loop below
  // would not end.
  if (wanted.empty()) return std::string(text);
  std::vector<char32_t> folded;
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(i);
    folded.push_back(Fold(Next(text, i)));
  }
  // An end mark, so that starts[copied] is valid even when the last match reaches the end of the
  // text.
  starts.push_back(text.size());
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;  // characters of the text already in `out`
  for (std::size_t c = 0; c + wanted.size() <= folded.size();) {
    if (std::equal(wanted.begin(), wanted.end(), folded.begin() + static_cast<std::ptrdiff_t>(c))) {
      // Positions count characters while the text is cut by bytes, hence `starts`; what lies
      // between matches is copied as written, not folded. For "xABy" with "ab" replaced by "-",
      // the match at character 1 appends "x" and "-", and the rest from character 3 gives "x-y".
      out.append(text.substr(starts[copied], starts[c] - starts[copied]));
      out.append(with);
      // Goes on after the match, so matches never overlap and the replacement is not searched:
      // "aaa" with "aa" replaced by "b" gives "ba".
      c += wanted.size();
      copied = c;
    } else {
      ++c;
    }
  }
  out.append(text.substr(starts[copied]));
  return out;
}

// A letter without an entry in the upper-case runs stays as it is; 'ß' is one, as its capital form
// would be two letters.
std::string UpperText(std::string_view text) {
  return MapText(text, [](char32_t c) -> char32_t {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    return Mapped(kUpperRuns, c);
  });
}

// Uses the folding of the comparisons, so that LOWER and the collation agree on which letters are
// the same.
std::string LowerText(std::string_view text) {
  return MapText(text, [](char32_t c) { return Fold(c); });
}

}  // namespace kest::fusion::sqlite
