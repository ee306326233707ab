/*
 * Tests the station list. replaceAll rebuilds the rows and the tag list, and FilterPL narrows the
 * visible rows by name text and by checked tags. The checks also cover the mapping between rows
 * and play indexes that keeps edits on the station a row shows. Row texts are numbered from 1 in
 * visible order, while play indexes count positions in allStations().
 */
#include "stations/station_list.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using qv::stations::StationEntry;
using qv::stations::StationList;
using qv::stations::TagItem;

// Builds an entry with the given name and tag, a URL made from the name, and the fourth field left
// empty.
StationEntry station(const char* name, const char* tag = "") {
  return {QString::fromUtf8(name), QStringLiteral("http://127.0.0.1/") + QString::fromUtf8(name),
          QString::fromUtf8(tag), QString()};
}

// Collects the visible rows' texts, so under a filter only the shown stations appear, renumbered
// from 1.
QStringList rows(const StationList& list) {
  QStringList texts;
  for (int row = 0; row < list.activeCount(); ++row) {
    texts.append(list.rowText(row));
  }
  return texts;
}

// Returns names in full-list order, whatever filter is set.
QStringList names(const StationList& list) {
  QStringList out;
  for (const StationEntry& entry : list.allStations()) {
    out.append(entry.Name);
  }
  return out;
}

TEST(StationList, RowTextsTagsAndTray) {
  StationList list;
  QSignalSpy rebuilt(&list, &StationList::rebuilt);
  list.replaceAll(
      {station("Rock One", "Rock"), station("Quiet"), station("Jazz FM", "jazz"), station("Rock Two", "rock")});
  // replaceAll emits rebuilt once for the whole list, not once per station.
  EXPECT_EQ(rebuilt.count(), 1);
  EXPECT_EQ(rows(list), QStringList({QStringLiteral("1. Rock One (Rock)"), QStringLiteral("2. Quiet"),
                                     QStringLiteral("3. Jazz FM (jazz)"), QStringLiteral("4. Rock Two (rock)")}));
  // Tags in order of first occurrence, the first spelling kept, the untagged item last, all checked.
  EXPECT_EQ(list.tags(),
            (std::vector<TagItem>{{QStringLiteral("Rock"), true}, {QStringLiteral("jazz"), true}, {QString(), true}}));
}

TEST(StationList, EmptyListHasNoRowsNoTagsAndNoCurrentStation) {
  StationList list;
  // Set to an index before an empty replaceAll, which must reset it to -1.
  list.CurrentStation = 4;
  list.replaceAll({});
  EXPECT_EQ(list.activeCount(), 0);
  EXPECT_TRUE(list.tags().empty());
  EXPECT_EQ(list.CurrentStation, -1);
}

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Rock and rock fold into one tag item, so unchecking index 0 hides both. Jazz's tag holds FM,
    // which shows that the search reads names only.
    list.replaceAll({station("Radio FM", "Rock"), station("Talk"), station("fm classic", "rock"),
                     station("Fm News", "News"), station("Jazz", "Link FM is not searched"), station("Two Words")});
  }
  StationList list;
};

TEST_F(FilterTest, SearchTextMatchesTheNameOnlyWithoutRegardToCase) {
  list.FilterPL(QStringLiteral("fm"));
  EXPECT_TRUE(list.FilterActive());
  EXPECT_EQ(rows(list), QStringList({QStringLiteral("1. Radio FM (Rock)"), QStringLiteral("2. fm classic (rock)"),
                                     QStringLiteral("3. Fm News (News)")}));
  // FilteredStations holds the play indexes of the shown rows, in list order.
  EXPECT_EQ(list.FilteredStations(), (std::vector<int>{0, 2, 3}));

  list.FilterPL(QStringLiteral("Words "));
  EXPECT_EQ(list.activeCount(), 0) << "the text is used as typed: a trailing blank must be in the name";
  list.FilterPL(QStringLiteral("o W"));
  EXPECT_EQ(rows(list), QStringList(QStringLiteral("1. Two Words")));

  list.FilterPL(QString());
  EXPECT_FALSE(list.FilterActive()) << "all tags checked and no text: no filter";
  EXPECT_EQ(list.activeCount(), 6);
}

TEST_F(FilterTest, UncheckedTagsHideTheirStationsAndChecksSurviveFilteredRebuilds) {
  ASSERT_EQ(list.tags().back().text, QString());
  // The untagged item is last in tags(), so its index is size() - 1.
  list.setTagChecked(static_cast<int>(list.tags().size()) - 1, false);  // the untagged item
  list.FilterPL(QString());
  EXPECT_TRUE(list.FilterActive());
  EXPECT_EQ(list.FilteredStations(), (std::vector<int>{0, 2, 3, 4})) << "exactly the untagged stations go";
  EXPECT_FALSE(list.tags().back().checked) << "a filtered rebuild leaves the checks alone";

  list.setTagChecked(0, false);  // Rock also hides rock
  // Rock hides indexes 0 and 2, and the untagged item hides 1 and 5, which leaves 3 and 4 for the
  // text to choose from.
  list.FilterPL(QStringLiteral("n"));
  EXPECT_EQ(list.FilteredStations(), (std::vector<int>{3})) << "Fm News; Jazz's tag holds an n, its name not";

  list.setTagChecked(0, true);
  list.setTagChecked(static_cast<int>(list.tags().size()) - 1, true);
  list.FilterPL(QString());
  EXPECT_FALSE(list.FilterActive());
}

TEST_F(FilterTest, AFilteredRowAlwaysMeansTheStationItShows) {
  list.FilterPL(QStringLiteral("fm"));  // rows: Radio FM (0), fm classic (2), Fm News (3)
  EXPECT_EQ(list.playIndexOfRow(1), 2);
  EXPECT_EQ(list.activeStation(1)->Name, QStringLiteral("fm classic"));
  EXPECT_EQ(list.rowOfPlayIndex(3), 2);
  EXPECT_EQ(list.rowOfPlayIndex(1), -1) << "Talk is not shown";

  // replaceStation takes a play index, not a row: index 2 is shown as row 1, whose text follows
  // the edit while the filter stays.
  ASSERT_TRUE(list.replaceStation(2, station("fm classic 2", "rock")));
  EXPECT_EQ(list.rowText(1), QStringLiteral("2. fm classic 2 (rock)"));

  // The filter stays through the removal: the remaining rows are renumbered and their play indexes
  // shift down to 1 and 2.
  ASSERT_TRUE(list.removeStation(list.playIndexOfRow(0)));  // delete the first visible row
  EXPECT_EQ(names(list), QStringList({QStringLiteral("Talk"), QStringLiteral("fm classic 2"), QStringLiteral("Fm News"),
                                      QStringLiteral("Jazz"), QStringLiteral("Two Words")}));
  EXPECT_EQ(rows(list), QStringList({QStringLiteral("1. fm classic 2 (rock)"), QStringLiteral("2. Fm News (News)")}));

  // Refused while filtered, and the filtered indexes show that nothing moved.
  EXPECT_FALSE(list.moveStation(1, 0)) << "no reordering while filtered";
  EXPECT_EQ(list.FilteredStations(), (std::vector<int>{1, 2}));
}

TEST(StationList, MoveAndDeletePositionsLeaveCurrentStationAlone) {
  StationList list;
  list.replaceAll({station("A"), station("B"), station("C"), station("D"), station("E")});
  // Set to 2, which is C. Neither moves nor removals change it, as the checks below show.
  list.CurrentStation = 2;
  const auto names5 = [](const char* order) {
    QStringList out;
    for (const char* c = order; *c; ++c) {
      out.append(QString(QLatin1Char(*c)));
    }
    return out;
  };
  struct Case {
    int from;
    int to;
    const char* order;
  };
  // Each move applies to the result of the one before it. A move onto its own row is accepted and
  // changes nothing.
  const Case moves[] = {
      {4, 0, "EABCD"},  // last row onto row 1
      {0, 4, "ABCDE"},  // first row below the last row: to the end
      {1, 3, "ACDBE"},
      {2, 2, "ACDBE"},
  };
  for (const Case& c : moves) {
    EXPECT_TRUE(list.moveStation(c.from, c.to));
    EXPECT_EQ(names(list), names5(c.order)) << c.from << " -> " << c.to;
  }
  // 5 is one past the last index, so both calls fail and leave the list as it was.
  EXPECT_FALSE(list.moveStation(0, 5));
  EXPECT_FALSE(list.removeStation(5));

  ASSERT_TRUE(list.removeStation(2));  // the playing station
  EXPECT_EQ(names(list), names5("ACBE"));
  EXPECT_EQ(list.CurrentStation, 2) << "not adjusted: it now names the entry that took its place";
  ASSERT_TRUE(list.removeStation(3));
  EXPECT_EQ(list.CurrentStation, 2);
  list.replaceAll({});
  EXPECT_EQ(list.CurrentStation, -1);
}

}  // namespace
