/*
 * Builds the station list panel in code and wires its widgets either to operations of the station
 * list or out to the panel's own signals. The left column holds the recent list and, below a
 * bottom-edge splitter, the tag check list; the right column holds the search box and the station
 * view over a rows model of the same station list. Every filter or edit ends in a rebuild of the
 * station list, which comes back through onRebuilt to refill the tags and scroll to the current
 * station.
 */
#include "station_list_panel.h"

#include "interface_texts.h"
#include "pane_splitter.h"
#include "station_row_delegate.h"
#include "station_rows_model.h"
#include "stations/station_list.h"
#include "stations_list_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>

#include <utility>

namespace qv::ui {
namespace {

// Language-file lines of the panel's texts.
constexpr int kSearchLine = 5;
constexpr int kRecentLine = 6;
constexpr int kTagsLine = 7;
constexpr int kEditLine = 21;
constexpr int kDeleteLine = 22;
constexpr int kDeleteAllLine = 23;

constexpr int kSmallRowHeight = 15;

// The style sheet selects controls by these names, and the volume wheel finds StationsList and
// ListsListBox by them, so renaming one breaks both.
template <typename Widget>
Widget* named(Widget* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// The question text is a format string with the station's name as its one string argument; the
// English text has no place for it.
QString formatWithName(const QString& format, const QString& name) {
  QString out;
  bool used = false;
  // Example: "Delete %s? 100%%" with "Jazz" gives "Delete Jazz? 100%"; a second %s stays as
  // written, and a % at the very end is copied as is.
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] == QLatin1Char('%') && i + 1 < format.size()) {
      if (format[i + 1] == QLatin1Char('%')) {
        out += QLatin1Char('%');
        ++i;
        continue;
      }
      if (format[i + 1] == QLatin1Char('s') && !used) {
        out += name;
        used = true;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

bool askYesNo(QWidget* parent, const QString& question) {
  // Any answer other than Yes counts as No.
  return QMessageBox::question(parent, QString(), question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

StationListPanel::StationListPanel(stations::StationList& stations, QWidget* parent)
    : QWidget(parent), m_stations(stations), m_confirm([this](const QString& q) { return askYesNo(this, q); }) {
  setObjectName(QStringLiteral("StationListPanel"));
  // Every rule names its control: a sheet reaches the dialogs its widget parents, which keep the
  // platform's look.
  setStyleSheet(
      QStringLiteral("QListView#StationsList, QListWidget#ListsListBox, QListWidget#TagsListBox"
                     " { background: #4E4E4E; border: none; }"
                     " QLineEdit#SearchEdit { background: #313131; border: none; }"
                     " QLabel#lRecent, QLabel#lTags { color: #BBDDFF; font-family: 'Segoe UI'; font-size: 12px; }"));
  // Splitter3 takes PLLeftPanel, and createMenus connects to StationsList, so both panels must
  // exist first.
  createLeftPanel();
  Splitter3 = named(new PaneSplitter(PLLeftPanel, PaneSplitter::Edge::Left, this), "Splitter3");
  createRightPanel();
  createMenus();

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(PLLeftPanel);
  layout->addWidget(Splitter3);
  // The right panel takes the spare width; the left one has a fixed width.
  layout->addWidget(PLRightPanel, 1);

  connect(&m_stations, &stations::StationList::rebuilt, this, &StationListPanel::onRebuilt);
  // The built-in texts stand until a language is applied; localize writes to the menu actions, so
  // it follows createMenus.
  localize(&qv::i18n::builtInText);
  fillTagsListBox();
}

void StationListPanel::createLeftPanel() {
  PLLeftPanel = named(new QWidget(this), "PLLeftPanel");
  PLLeftPanel->setFixedWidth(106);
  PLLeftTopPanel = named(new QWidget(PLLeftPanel), "PLLeftTopPanel");
  lRecent = named(new QLabel(PLLeftTopPanel), "lRecent");
  ListsListBox = named(new QListWidget(PLLeftTopPanel), "ListsListBox");
  ListsListBox->setUniformItemSizes(true);
  ListsListBox->setContextMenuPolicy(Qt::CustomContextMenu);
  lTags = named(new QLabel(PLLeftTopPanel), "lTags");
  auto* topLayout = new QVBoxLayout(PLLeftTopPanel);
  topLayout->setContentsMargins(0, 3, 0, 0);
  topLayout->setSpacing(0);
  topLayout->addWidget(lRecent);
  topLayout->addSpacing(3);
  topLayout->addWidget(ListsListBox, 1);
  topLayout->addSpacing(6);
  topLayout->addWidget(lTags);
  lRecent->setContentsMargins(5, 0, 0, 0);
  lTags->setContentsMargins(5, 0, 0, 0);

  TagsListBox = named(new QListWidget(PLLeftPanel), "TagsListBox");
  TagsListBox->setFixedHeight(38);
  TagsListBox->setUniformItemSizes(true);
  Splitter4 = named(new PaneSplitter(TagsListBox, PaneSplitter::Edge::Bottom, PLLeftPanel), "Splitter4");
  auto* leftLayout = new QVBoxLayout(PLLeftPanel);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(0);
  leftLayout->addWidget(PLLeftTopPanel, 1);
  leftLayout->addWidget(Splitter4);
  leftLayout->addWidget(TagsListBox);

  // itemChanged also fires when fillTagsListBox creates checked items, which is why that refill
  // blocks signals.
  connect(TagsListBox, &QListWidget::itemChanged, this, &StationListPanel::TagsListBoxClickCheck);
  connect(ListsListBox, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { emit recentPlaylistActivated(ListsListBox->row(item)); });
}

void StationListPanel::createRightPanel() {
  PLRightPanel = named(new QWidget(this), "PLRightPanel");
  SearchEdit = named(new QLineEdit(PLRightPanel), "SearchEdit");
  SearchEdit->setFixedHeight(21);
  StationsList = named(new StationsListView(PLRightPanel), "StationsList");
  // The model and the delegate are parented to the view, which owns them.
  m_rows = new StationRowsModel(m_stations, StationsList);
  StationsList->setModel(m_rows);
  StationsList->setItemDelegate(new StationRowDelegate(StationsList));

  m_menuRow = new QHBoxLayout;
  m_menuRow->setContentsMargins(6, 3, 4, 0);
  m_menuRow->setSpacing(6);
  m_menuRow->addWidget(SearchEdit, 1, Qt::AlignBottom);
  auto* layout = new QVBoxLayout(PLRightPanel);
  layout->setContentsMargins(3, 0, 0, 0);
  layout->setSpacing(6);
  layout->addLayout(m_menuRow);
  layout->addWidget(StationsList, 1);

  connect(SearchEdit, &QLineEdit::textChanged, this, &StationListPanel::FilterPL);
  // A double-click asks for the stream to stop at once; Enter does not.
  connect(StationsList, &StationsListView::doubleClicked, this, [this] { emit playRequested(selectedRow(), true); });
  connect(StationsList, &StationsListView::enterPressed, this, [this] { emit playRequested(selectedRow(), false); });
  connect(StationsList, &StationsListView::deletePressed, this, &StationListPanel::deleteByKey);
  connect(StationsList, &StationsListView::rowDropped, this, &StationListPanel::moveSelectedTo);
}

void StationListPanel::createMenus() {
  StationsPopup = named(new QMenu(this), "StationsPopup");
  // The actions are made without text; localize fills them by index: Edit, Delete here, Delete and
  // Delete all below.
  StationsPopup->addAction(QString(), this, &StationListPanel::editStation);
  StationsPopup->addAction(QString(), this, &StationListPanel::Delete1Click);
  // Unlike the recent list below, this point is passed to popup without mapping.
  connect(StationsList, &StationsListView::contextMenuRequested, StationsPopup,
          [this](const QPoint& at) { StationsPopup->popup(at); });

  RecentPLPopup = named(new QMenu(this), "RecentPLPopup");
  RecentPLPopup->addAction(QString(), this, &StationListPanel::deleteRecentRequested);
  RecentPLPopup->addAction(QString(), this, &StationListPanel::deleteAllRecentRequested);
  connect(ListsListBox, &QListWidget::customContextMenuRequested, RecentPLPopup,
          [this](const QPoint& at) { RecentPLPopup->popup(ListsListBox->viewport()->mapToGlobal(at)); });
}

void StationListPanel::setConfirm(Confirm confirm) {
  m_confirm = std::move(confirm);
}

void StationListPanel::localize(const TextOfLine& text) {
  lRecent->setText(text(kRecentLine));
  lTags->setText(text(kTagsLine));
  SearchEdit->setPlaceholderText(text(kSearchLine));
  StationsPopup->actions()[0]->setText(text(kEditLine));
  StationsPopup->actions()[1]->setText(text(kDeleteLine));
  RecentPLPopup->actions()[0]->setText(text(kDeleteLine));
  RecentPLPopup->actions()[1]->setText(text(kDeleteAllLine));
}

void StationListPanel::setMenuButton(QWidget* button) {
  // Index 0 puts the button left of SearchEdit, at the top, while the search box sits at the
  // bottom.
  m_menuRow->insertWidget(0, button, 0, Qt::AlignTop);
}

int StationListPanel::selectedRow() const {
  return StationsList->selectedRow();
}

void StationListPanel::FilterPL() {
  m_stations.FilterPL(SearchEdit->text());
}

void StationListPanel::TagsListBoxClickCheck(QListWidgetItem* item) {
  // The check is stored before filtering, so the filter sees it.
  m_stations.setTagChecked(TagsListBox->row(item), item->checkState() == Qt::Checked);
  // A rebuild without a filter refills this list; that must not happen inside its own signal.
  m_handlingTagCheck = true;
  FilterPL();
  m_handlingTagCheck = false;
}

void StationListPanel::fillTagsListBox() {
  // Without the blocker each new item's check state would re-enter TagsListBoxClickCheck.
  const QSignalBlocker blocker(TagsListBox);
  TagsListBox->clear();
  for (const stations::TagItem& tag : m_stations.tags()) {
    auto* item = new QListWidgetItem(tag.text, TagsListBox);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(tag.checked ? Qt::Checked : Qt::Unchecked);
    item->setSizeHint(QSize(0, kSmallRowHeight));
  }
}

void StationListPanel::onRebuilt() {
  // The tag list is refilled only when no filter is active; a filtered rebuild leaves it as it is.
  if (!m_stations.FilterActive()) {
    if (m_handlingTagCheck) {
      // Queued, so the refill runs after TagsListBoxClickCheck returns and the item whose
      // itemChanged is still being handled is not deleted under it.
      QMetaObject::invokeMethod(this, &StationListPanel::fillTagsListBox, Qt::QueuedConnection);
    } else {
      fillTagsListBox();
    }
  }
  // A CurrentStation of -1 or past the model's rows gives an invalid index, and nothing scrolls.
  const QModelIndex current = m_rows->index(m_stations.CurrentStation, 0);
  if (current.isValid()) {
    StationsList->scrollTo(current, QAbstractItemView::PositionAtTop);
  }
}

void StationListPanel::removeSelectedStation(int row) {
  // `row` is a view row; playIndexOfRow maps it to the index removeStation takes. When nothing is
  // removed the selection stays.
  if (!m_stations.removeStation(m_stations.playIndexOfRow(row))) {
    return;
  }
  // The row above takes the selection; after removing row 0 none is set here.
  if (row > 0) {
    StationsList->selectRow(row - 1);
  }
}

void StationListPanel::Delete1Click() {
  const int row = selectedRow();
  // A null entry covers -1 (no selection); then no question is asked and menuDeleteAnswered is not
  // emitted.
  const stations::StationEntry* entry = m_stations.activeStation(row);
  if (!entry) {
    return;
  }
  if (m_confirm(formatWithName(qv::l_delconfirm, entry->Name))) {
    removeSelectedStation(row);
  }
  // Emitted after Yes and after No alike.
  emit menuDeleteAnswered();
}

void StationListPanel::deleteByKey() {
  // The question comes before the selection is checked; a Yes with no selected row removes
  // nothing.
  if (m_confirm(QStringLiteral("Delete?"))) {
    const int row = selectedRow();
    if (row >= 0) {
      removeSelectedStation(row);
    }
  }
}

void StationListPanel::editStation() {
  const int row = selectedRow();
  if (const stations::StationEntry* entry = m_stations.activeStation(row)) {
    // The editor gets the play index, not the view row, so the edit reaches the right entry while
    // a filter hides rows.
    emit editStationRequested(m_stations.playIndexOfRow(row), *entry);
  }
}

void StationListPanel::moveSelectedTo(int to) {
  const int from = selectedRow();
  // When moveStation refuses, the selection stays where it was; otherwise it follows the row to
  // `to`.
  if (from < 0 || !m_stations.moveStation(from, to)) {
    return;
  }
  StationsList->selectRow(to);
}

}  // namespace qv::ui
