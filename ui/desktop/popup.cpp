/*
 * Builds and runs the popup mini player. The constructor lays out the icon, three image buttons
 * and the track label at fixed positions. FormCreate must run afterwards: it loads their resting
 * images and reads the saved width. Each show places the window at its screen's work-area corner.
 * Clicks on the icon go through the event filter. The window's own mouse handlers resize it
 * sideways, using the window system's resize where it is available and otherwise tracking the drag
 * in m_resizing with the pointer and bounds saved at the press.
 */
#include "desktop/popup.h"

#include "colours.h"
#include "desktop/popup_geometry.h"
#include "image_button.h"
#include "log/lifecycle_log.h"
#include "settings/read_group.h"
#include "settings/settings_key.h"
#include "skin.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

// Starts null; anything reading it must check for that.
TPopupForm* PopupForm = nullptr;

namespace settings = qv::settings;
using qv::ui::ImageButton;
using qv::ui::frame::ResizeZone;

// A top-level window with no parent and no frame that stays above others. Its height is fixed, so
// only the width can change, from kMinimumWidth upward.
TPopupForm::TPopupForm(settings::SettingsBackend& backend, const qv::ui::Skin& skin)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_settings(backend) {
  setObjectName(QStringLiteral("PopupForm"));
  // The taskbar names the window by it (with Minimize to Tray off it has a button of its own).
  setWindowTitle(QStringLiteral("Quorventale"));
  setAttribute(Qt::WA_StyledBackground);
  setMouseTracking(true);
  setMinimumWidth(kMinimumWidth);
  setFixedHeight(kHeight);
  // The fallback width for now; FormCreate may replace it with the saved one.
  resize(settings::fallback::PopupFormWidth, kHeight);
  createControls(skin);
}

void TPopupForm::createControls(const qv::ui::Skin& skin) {
  AppImage = new QLabel(this);
  AppImage->setObjectName(QStringLiteral("AppImage"));
  // Fixed pixel layout: the 16x16 icon at x 8, the 24x24 buttons at x 30, 61 and 92 (31 apart),
  // and the label at x 123, the same value as kMinimumWidth.
  AppImage->setGeometry(8, 10, 16, 16);
  // The press and release on the icon are handled in eventFilter rather than by the label.
  AppImage->installEventFilter(this);

  // Makes one image button at x `left`, with the form as its parent argument. Its click is
  // forwarded as the given signal of this form.
  const auto button = [&](const char* name, int left, const char* normal, const char* highlighted,
                          void (TPopupForm::*clicked)()) {
    auto* image = new ImageButton(skin, this);
    image->setObjectName(QLatin1String(name));
    image->setGeometry(left, 6, 24, 24);
    // Always the highlighted image on enter: unlike the main window, no availability test.
    image->setHoverRules([highlighted] { return QString::fromLatin1(highlighted); },
                         [normal] { return QString::fromLatin1(normal); });
    connect(image, &ImageButton::clicked, this, clicked);
    return image;
  };
  PreviousImage = button("PreviousImage", 30, "PngPrevious_2", "PngPrevious_1", &TPopupForm::previousClicked);
  PlayImage = button("PlayImage", 61, "PngPlay_2", "PngPlay_1", &TPopupForm::playStopClicked);
  NextImage = button("NextImage", 92, "PngNext_2", "PngNext_1", &TPopupForm::nextClicked);
  // Play or Stop after the stream's state at the moment of the event.
  const auto playImage = [this](const char* play, const char* stop) {
    // With no callback set, m_streamActive is empty and the Play image is used.
    return [this, play, stop] { return QString::fromLatin1(m_streamActive && m_streamActive() ? stop : play); };
  };
  // Set again for PlayImage, so that both its hover images follow the stream's state at the moment
  // of the event.
  PlayImage->setHoverRules(playImage("PngPlay_1", "PngStop_1"), playImage("PngPlay_2", "PngStop_2"));

  TrackLabel = new QLabel(this);
  TrackLabel->setObjectName(QStringLiteral("TrackLabel"));
  TrackLabel->move(123, 11);
  QFont font = TrackLabel->font();
  font.setPointSize(9);
  TrackLabel->setFont(font);
  // 9-point text in the label colour, through the palette's WindowText role.
  QPalette palette = TrackLabel->palette();
  palette.setColor(QPalette::WindowText, qv::ui::colours::kLabelText);
  TrackLabel->setPalette(palette);
  // The popup's edges resize it, also where the label reaches them.
  TrackLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The images set here are the resting ("_2") ones, the same names the hover rules return on leave.
void TPopupForm::FormCreate() {
  qv::logStage("popup P1");
  AppImage->setPixmap(qv::ui::applicationIcon().pixmap(16, 16));
  PreviousImage->setImage(QStringLiteral("PngPrevious_2"));
  PlayImage->setImage(QStringLiteral("PngPlay_2"));
  NextImage->setImage(QStringLiteral("PngNext_2"));
  // Without an open settings key the width stays as the constructor set it.
  settings::SettingsKey key(m_settings);
  if (key.isOpen()) {
    // Group "P1" applies the saved width through readAndApply; the last callback puts back the
    // fallback width.
    settings::readGroup(
        "P1", {settings::readAndApply(key, settings::PopupFormWidth, [this](int width) { resize(width, kHeight); })},
        [this] { resize(settings::fallback::PopupFormWidth, kHeight); });
  }
}

TPopupForm::~TPopupForm() = default;

void TPopupForm::showPlaying(bool playing) {
  // Sets only the resting image; while the pointer is over the button, its hover rules decide.
  PlayImage->setImage(QLatin1String(playing ? "PngStop_2" : "PngPlay_2"));
}

void TPopupForm::setTrackText(const QString& text) {
  TrackLabel->setText(text);
  // The label is fitted to its text and can reach past the window's right edge, where the parent
  // widget clips it.
  TrackLabel->adjustSize();
}

void TPopupForm::showEvent(QShowEvent* event) {
  // Set on every show; WA_StyledBackground makes the window paint this colour.
  setStyleSheet(QStringLiteral("TPopupForm { background: %1; }").arg(qv::ui::colours::kWindow.name()));
  // screen() can be null, so the primary screen stands in. With neither, the position is left as
  // it was.
  if (const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen()) {
    // For a work area of 0,0 1920x1040 and a size of 300x34, the window goes to (1610, 996).
    move(qv::ui::popupPosition(shownOn->availableGeometry(), size()));
  }
  QWidget::showEvent(event);
}

bool TPopupForm::eventFilter(QObject* watched, QEvent* event) {
  // Both press and release on the icon are consumed. A right press opens the tray menu at the
  // pointer. Only a left release still inside the icon restores, so a press dragged off the icon
  // does nothing.
  if (watched == AppImage) {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() == Qt::RightButton && m_trayMenu) {
        m_trayMenu->popup(press->globalPosition().toPoint());
      }
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* release = static_cast<QMouseEvent*>(event);
      if (release->button() == Qt::LeftButton && AppImage->rect().contains(release->position().toPoint())) {
        emit restoreRequested();
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TPopupForm::mousePressEvent(QMouseEvent* event) {
  const ResizeZone zone = qv::ui::popupZone(event->position().toPoint(), width());
  // Other buttons, and presses away from the 8-pixel side edges, go on to QWidget.
  if (event->button() != Qt::LeftButton || zone == ResizeZone::None) {
    QWidget::mousePressEvent(event);
    return;
  }
  const Qt::Edges edges = qv::ui::frame::edgesOf(zone);
  // When startSystemResize returns false, the form tracks the drag itself from the press point and
  // the geometry at that moment.
  if (windowHandle() && windowHandle()->startSystemResize(edges)) {
    return;
  }
  m_resizing = edges;
  m_resizeStartPointer = event->globalPosition().toPoint();
  m_resizeStartBounds = geometry();
}

void TPopupForm::mouseMoveEvent(QMouseEvent* event) {
  if (m_resizing) {
    // The geometry comes from the start bounds and the whole pointer offset since the press, with
    // kMinimumWidth by kHeight as the minimum size.
    setGeometry(qv::ui::frame::resized(m_resizeStartBounds, m_resizing,
                                       event->globalPosition().toPoint() - m_resizeStartPointer,
                                       QSize(kMinimumWidth, kHeight)));
    return;
  }
  // When no drag is running, only the cursor follows the zone, showing where a press would resize.
  const ResizeZone zone = qv::ui::popupZone(event->position().toPoint(), width());
  if (zone == ResizeZone::None) {
    unsetCursor();
  } else {
    setCursor(qv::ui::frame::cursorOf(zone));
  }
}

void TPopupForm::mouseReleaseEvent(QMouseEvent* event) {
  // Any button's release ends the form's own resize.
  m_resizing = {};
  QWidget::mouseReleaseEvent(event);
}

void TPopupForm::leaveEvent(QEvent* event) {
  // During a drag the resize cursor stays even when the pointer leaves the window.
  if (!m_resizing) {
    unsetCursor();
  }
  QWidget::leaveEvent(event);
}
