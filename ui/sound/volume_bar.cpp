/*
 * Turns left presses and drags on the two stacked volume images into volume changes. Both widgets'
 * events come to eventFilter; the pointer's x goes through the volume rules to a volume and a
 * bright-bar width; the controller gets the volume and the bright bar takes the width. m_dragging
 * joins press, move and release.
 */
#include "sound/volume_bar.h"

#include "playback_controller.h"
#include "volume_rules.h"

#include <QMouseEvent>
#include <QWidget>

namespace qv::ui {

VolumeBarPointer::VolumeBarPointer(QWidget* emptyBar, QWidget* fullBar, playback::PlaybackController& volume,
                                   QObject* parent)
    : QObject(parent), m_fullBar(fullBar), m_volume(volume) {
  // Only the bright bar is kept; the dark one is just watched.
  emptyBar->installEventFilter(this);
  fullBar->installEventFilter(this);
}

bool VolumeBarPointer::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A double-click counts as a press, so each of two fast clicks sets the volume.
    case QEvent::MouseButtonDblClick: {
      const auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() != Qt::LeftButton) {
        return false;
      }
      m_dragging = true;
      const playback::VolumeBarPointer bar = playback::volumeBarPress(static_cast<int>(press->position().x()));
      // An unchanged volume is not reported again; the bright bar still shows it.
      m_volume.setVolume(bar.position);
      // Only the width follows the pointer; the height stays.
      m_fullBar->resize(bar.brightWidth, m_fullBar->height());
      return true;
    }
    case QEvent::MouseMove: {
      if (!m_dragging) {
        return false;
      }
      const auto* move = static_cast<QMouseEvent*>(event);
      const playback::VolumeBarPointer bar = playback::volumeBarDrag(static_cast<int>(move->position().x()));
      m_volume.setVolume(bar.position);
      m_fullBar->resize(bar.brightWidth, m_fullBar->height());
      m_fullBar->setToolTip(bar.hint);
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        m_dragging = false;
      }
      // Releases of any button are swallowed; only the left button ends the drag.
      return true;
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace qv::ui
