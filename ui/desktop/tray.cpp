/*
 * Builds the tray icon and its context menu and turns their use into signals. The constructor adds
 * the actions in menu order with built-in captions, which setTexts replaces. The Stations submenu
 * is emptied when the list changes while it is closed, and refilled from m_stations on
 * aboutToShow. m_markedIndex carries the chevron across refills. Visibility and tray availability
 * are answered by QSystemTrayIcon, unless a test callback replaces the availability answer.
 */
#include "desktop/tray.h"

#include "interface_texts.h"
#include "menu_text.h"
#include "skin.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include <algorithm>
#include <utility>

namespace qv::ui {

TrayTexts TrayTexts::builtIn() {
  using qv::i18n::builtInText;
  // Seven captions, in the struct's member order: restore, previous, play, next, mute, stations,
  // exit.
  return {builtInText(1),  builtInText(24), builtInText(25), builtInText(28),
          builtInText(29), builtInText(31), builtInText(32)};
}

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent), TrayIcon1(new QSystemTrayIcon(applicationIcon(), this)), TrayPopup(new QMenu) {
  TrayPopup->setObjectName(QStringLiteral("TrayPopup"));
  Restore1 = TrayPopup->addAction(QString(), this, &TrayIcon::restoreChosen);
  TrayPopup->addSeparator();
  Previous1 = TrayPopup->addAction(QString(), this, &TrayIcon::previousChosen);
  PlayStop1 = TrayPopup->addAction(QString(), this, &TrayIcon::playStopChosen);
  Next1 = TrayPopup->addAction(QString(), this, &TrayIcon::nextChosen);
  TrayPopup->addSeparator();
  Mute1 = TrayPopup->addAction(QString(), this, &TrayIcon::muteChosen);
  Stations1 = TrayPopup->addMenu(QString());
  Stations1->setObjectName(QStringLiteral("Stations1"));
  // Filled only when about to show, so a long list costs nothing until the submenu is opened.
  connect(Stations1, &QMenu::aboutToShow, this, &TrayIcon::fillStationsMenu);
  // The Exit entry, wired to exitChosen.
  Stations2 = TrayPopup->addAction(QString(), this, &TrayIcon::exitChosen);
  setTexts(TrayTexts::builtIn());

  TrayIcon1->setContextMenu(TrayPopup);
  // Trigger and DoubleClick become clicked and doubleClicked; every other activation reason emits
  // nothing.
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) {
      emit clicked();
    } else if (reason == QSystemTrayIcon::DoubleClick) {
      emit doubleClicked();
    }
  });
}

// The menu has no parent widget, so it is ours to delete.
TrayIcon::~TrayIcon() {
  // The icon is detached from the menu before the menu is deleted.
  TrayIcon1->setContextMenu(nullptr);
  delete TrayPopup;
}

void TrayIcon::setTexts(const TrayTexts& texts) {
  Restore1->setText(texts.restore);
  Previous1->setText(texts.previous);
  PlayStop1->setText(texts.play);
  Next1->setText(texts.next);
  Mute1->setText(texts.mute);
  Stations1->setTitle(texts.stations);
  // The caption of the long-list entry: the stations caption followed by an ellipsis.
  m_wholeListText = texts.stations + QStringLiteral("\u2026");
  Stations2->setText(texts.exit);
}

void TrayIcon::setStationList(const qv::stations::StationList* stations) {
  m_stations = stations;
  stationsChanged();
}

void TrayIcon::stationsChanged() {
  // An open submenu is refilled at once, so it never shows entries that are out of date.
  if (Stations1->isVisible()) {
    fillStationsMenu();
  } else {
    Stations1->clear();  // its entries may name stations that moved; made again when it opens
  }
}

void TrayIcon::addStationItem(int index) {
  // `index` must lie within allStations. Captions number from 1, so index 0 is shown as "1. Name".
  const qv::stations::StationEntry& entry = m_stations->allStations()[static_cast<std::size_t>(index)];
  QAction* item = Stations1->addAction(menuTextOf(QString::number(index + 1) + QLatin1String(". ") + entry.Name));
  // The data marks the action as a station item for markStation; separators and the whole-list
  // entry carry none.
  item->setData(index);
  connect(item, &QAction::triggered, this, [this, index] { emit stationChosen(index); });
}

void TrayIcon::fillStationsMenu() {
  Stations1->clear();
  if (!m_stations) {
    return;
  }
  const int count = static_cast<int>(m_stations->allStations().size());
  if (count <= kMaxStationItems) {
    for (int index = 0; index < count; ++index) {
      addStationItem(index);
    }
    // Rebuilt items have no icons, so the chevron is put back on the remembered index.
    markStation(m_markedIndex);
    return;
  }

  // The stations around the current one, then the first ones the filter shows (without those
  // already listed), in all at most kMaxStationItems; the whole list is one entry away.
  const int current = m_markedIndex >= 0 && m_markedIndex < count
                          ? m_markedIndex
                          : std::max(0, m_stations->playIndexOfRow(m_stations->CurrentStation));
  // A window of 21 (2 × kAroundCurrent + 1) kept inside the list. With 100 stations: current 50
  // gives 40 to 60, current 3 gives 0 to 20, and current 95 gives 79 to 99.
  const int first = std::max(0, std::min(current - kAroundCurrent, count - (2 * kAroundCurrent + 1)));
  const int last = std::min(count - 1, first + 2 * kAroundCurrent);
  for (int index = first; index <= last; ++index) {
    addStationItem(index);
  }
  int listed = last - first + 1;
  bool separated = false;
  const int shown = m_stations->activeCount();
  // Tops the menu up to 40 items with rows of the filter, in order, skipping those already in the
  // window. Only the first such item gets a separator before it.
  for (int row = 0; row < shown && listed < kMaxStationItems; ++row) {
    const int index = m_stations->playIndexOfRow(row);
    if (index >= first && index <= last) {
      continue;
    }
    if (!std::exchange(separated, true)) {
      Stations1->addSeparator();
    }
    addStationItem(index);
    ++listed;
  }
  Stations1->addSeparator();
  // The whole-list entry carries no data, so markStation never marks it.
  Stations1->addAction(m_wholeListText, this, &TrayIcon::stationListChosen);
  markStation(m_markedIndex);
}

void TrayIcon::markStation(int index) {
  // Works on the items that exist now. With the submenu empty, it only records the index for the
  // next fill.
  m_markedIndex = index;
  const QIcon chevron = resourceIcon(QStringLiteral("MenuChevron"));
  for (QAction* item : Stations1->actions()) {
    const bool isStation = item->data().isValid();
    item->setIcon(isStation && item->data().toInt() == index ? chevron : QIcon());
  }
}

void TrayIcon::show() {
  TrayIcon1->show();
}

void TrayIcon::hide() {
  TrayIcon1->hide();
}

bool TrayIcon::isVisible() const {
  return TrayIcon1->isVisible();
}

bool TrayIcon::isAvailable() const {
  // A test callback, when set, replaces the desktop's answer.
  return m_available ? m_available() : QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace qv::ui
