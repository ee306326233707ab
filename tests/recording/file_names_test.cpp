// Names of recorded files: the pattern, the split of a title, and names every file system takes.
#include "file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::recording {
namespace {

struct StemCase {
  std::string name;
  std::string input;
  std::string expected;
};

class SafeStem : public ::testing::TestWithParam<StemCase> {};

// Each row runs safeFileStem on its input and compares the whole result with the expected stem.
TEST_P(SafeStem, IsSafeOnLinuxAndWindows) {
  EXPECT_EQ(safeFileStem(GetParam().input), GetParam().expected);
}

// The control-character row passes an explicit length of 14 so the trailing NUL is part of the
// input; tab, newline, DEL and NUL each become "_", giving "tab_here_new__". In "../../etc/passwd"
// every "/" and only the leading dot become "_". Device names get a "_" in front whatever their
// case or extension, while "CONCERT" is left alone. Each byte of an invalid UTF-8 sequence becomes
// one "_".
INSTANTIATE_TEST_SUITE_P(
    Names, SafeStem,
    ::testing::Values(StemCase{"plain", "Radio - Artist - Title", "Radio - Artist - Title"},
                      StemCase{"reserved_characters", "a*b?c:d/e\\f|g\"h<i>j", "a_b_c_d_e_f_g_h_i_j"},
                      StemCase{"control_characters", std::string("tab\there\nnew\x7f\0", 14), "tab_here_new__"},
                      StemCase{"trailing_dots_and_blanks", "  Title... . ", "Title"},
                      StemCase{"leading_dot", ".hidden", "_hidden"},
                      StemCase{"path_traversal", "../../etc/passwd", "_._.._etc_passwd"},
                      StemCase{"only_dots", "...", "_"}, StemCase{"empty", "", "_"},
                      StemCase{"device_name", "CON", "_CON"},
                      StemCase{"device_name_any_case_with_extension", "nul.txt", "_nul.txt"},
                      StemCase{"device_name_com", "com1", "_com1"}, StemCase{"not_a_device_name", "CONCERT", "CONCERT"},
                      StemCase{"invalid_utf8", std::string("caf\xe9 \xc3\xa9t\xc3\xa9 \xed\xa0\x80"), "caf_ été ___"},
                      StemCase{"utf8_kept", "Sigur Rós – Hoppípolla ♫", "Sigur Rós – Hoppípolla ♫"}),
    [](const auto& row) { return row.param.name; });

TEST(SafeStemLength, CutsLongNamesBetweenCharactersWithinTheByteLimit) {
  const std::string ascii(300, 'a');
  // 300 one-byte characters are simply cut to kMaxStemBytes.
  EXPECT_EQ(safeFileStem(ascii), std::string(kMaxStemBytes, 'a'));
  // Two-byte characters: never half of one, and never more than the limit.
  std::string accents;
  for (int i = 0; i < 150; ++i) {
    accents += "é";
  }
  // One byte for "x" plus whole two-byte characters gives an odd length, so the expected cut stops
  // one byte short of the limit instead of splitting an "é".
  const std::string cut = safeFileStem("x" + accents);
  EXPECT_LE(cut.size(), kMaxStemBytes);
  EXPECT_EQ(cut.size(), kMaxStemBytes - 1);
  EXPECT_EQ(cut.substr(cut.size() - 2), "é");
  // A cut that leaves a trailing dot or blank loses it too.
  EXPECT_EQ(safeFileStem(std::string(kMaxStemBytes - 1, 'b') + ". tail"), std::string(kMaxStemBytes - 1, 'b'));
  // A device name made longer by its "_" still fits.
  EXPECT_EQ(safeFileStem("CON." + std::string(300, 'c')).size(), kMaxStemBytes);
}

TEST(Pattern, FillsTheFieldsAndDropsTheSeparatorsOfEmptyOnes) {
  std::tm time{};
  // tm_year counts from 1900 and tm_mon from zero, so this is 2026-12-31 23:05:09.
  time.tm_year = 126;
  time.tm_mon = 11;
  time.tm_mday = 31;
  time.tm_hour = 23;
  time.tm_min = 5;
  time.tm_sec = 9;
  const SongTitle both{"Artist", "Title"};
  const SongTitle titleOnly{"", "Title"};
  EXPECT_EQ(expandPattern(kDefaultNamePattern, "Radio", both, time), "Radio - Artist - Title");
  EXPECT_EQ(expandPattern(kDefaultNamePattern, "Radio", titleOnly, time), "Radio - Title");
  // With an empty artist, the field and the " - " after it both disappear, leaving "Title".
  EXPECT_EQ(expandPattern("{artist} - {title}", "Radio", titleOnly, time), "Title");
  EXPECT_EQ(expandPattern(kUntitledNamePattern, "Radio", SongTitle{}, time), "Radio - 2026-12-31 23-05-09");
  // Unknown fields and an unclosed brace are copied as written.
  EXPECT_EQ(expandPattern("{date}_{time} {nonsense} {title", "R", both, time), "2026-12-31_23-05-09 {nonsense} {title");
}

TEST(Pattern, SplitsArtistAndTitleAndKnowsUntitledSongs) {
  // Only the first " - " splits, after trimming; a later " - " stays in the title, and a hyphen
  // without blanks does not split at all.
  EXPECT_EQ(splitTitle(" Artist - Title - Part 2 ").artist, "Artist");
  EXPECT_EQ(splitTitle(" Artist - Title - Part 2 ").title, "Title - Part 2");
  EXPECT_EQ(splitTitle("No separator-here").artist, "");
  EXPECT_EQ(splitTitle("No separator-here").title, "No separator-here");
  // An empty title, a bare separator, or the station name in another case or with blanks counts as
  // untitled.
  EXPECT_TRUE(isUntitled("", "Radio"));
  EXPECT_TRUE(isUntitled(" - ", "Radio"));
  EXPECT_TRUE(isUntitled("RADIO ", "Radio"));
  EXPECT_FALSE(isUntitled("Radio Song", "Radio"));
  EXPECT_FALSE(isUntitled("Ёлка", "Radio"));
}

}  // namespace
}  // namespace qv::recording
