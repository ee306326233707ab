/*
 * Pure placement and hit-testing for the popup: its corner position, and which side edge a pointer
 * is on.
 */
#include "desktop/popup_geometry.h"

namespace qv::ui {

QPoint popupPosition(const QRect& workArea, QSize popupSize) {
  return {workArea.x() + workArea.width() - popupSize.width() - kPopupMargin,
          workArea.y() + workArea.height() - popupSize.height() - kPopupMargin};
}

frame::ResizeZone popupZone(QPoint pointer, int clientWidth) {
  if (pointer.x() < kPopupEdge) {
    return frame::ResizeZone::Left;
  }
  // For a width of 300, x 0 to 7 is Left and x 293 and up is Right.
  if (pointer.x() > clientWidth - kPopupEdge) {
    return frame::ResizeZone::Right;
  }
  return frame::ResizeZone::None;
}

}  // namespace qv::ui
