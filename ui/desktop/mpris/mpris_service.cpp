/*
 * Publishes the player on a D-Bus session bus as an MPRIS2 service, through two adaptors hung on
 * the service object: the root interface forwards Raise and Quit, and the Player interface
 * forwards transport and volume to the MediaPlayerPort. exportOnBus registers the object, takes a
 * snapshot of the player and asks for the bus name without waiting; withdraw gives both back.
 * refresh compares a fresh snapshot with the last published one and sends one PropertiesChanged
 * signal that carries only the Player properties that differ.
 */
#include "mpris_service.h"

#include "desktop_bus.h"
#include "log/lifecycle_log.h"
#include "version.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace qv::ui {

const QString MprisService::kServiceName = QStringLiteral("org.mpris.MediaPlayer2.quorventale");
const QString MprisService::kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

QString statusText(MediaStatus status) {
  return status == MediaStatus::Playing ? QStringLiteral("Playing") : QStringLiteral("Stopped");
}

// Builds a call to the bus daemon itself; it is used for RequestName and ReleaseName.
QDBusMessage busCall(const QString& method, const QVariantList& arguments) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), method);
  call.setArguments(arguments);
  return call;
}

// org.mpris.MediaPlayer2: who we are, and the window.
class RootAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ canQuit)
  Q_PROPERTY(bool CanRaise READ canRaise)
  Q_PROPERTY(bool CanSetFullscreen READ canSetFullscreen)
  Q_PROPERTY(bool Fullscreen READ fullscreen)
  Q_PROPERTY(bool HasTrackList READ hasTrackList)
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(QString DesktopEntry READ desktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

 public:
  // The adaptor is a QObject child of the service, so the service frees it; registerObject with
  // ExportAdaptors is what puts its interface on the bus.
  explicit RootAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), m_service(*service) {}

  bool canQuit() const { return true; }
  bool canRaise() const { return true; }
  bool canSetFullscreen() const { return false; }
  bool fullscreen() const { return false; }
  bool hasTrackList() const { return false; }
  QString identity() const { return QStringLiteral("Quorventale"); }
  // The same id the application passes to setDesktopFileName, so the desktop can match the service
  // to the program's entry.
  QString desktopEntry() const { return QLatin1String(kApplicationId); }
  QStringList supportedUriSchemes() const { return {}; }
  QStringList supportedMimeTypes() const { return {}; }

 public slots:
  void Raise() { m_service.player().raise(); }
  void Quit() { m_service.player().quit(); }

 private:
  MprisService& m_service;
};

// org.mpris.MediaPlayer2.Player: the transport, what plays, the volume. A radio stream has no
// position, so seeking is refused and Pause stops.
class PlayerAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(double Rate READ rate WRITE setRate)
  Q_PROPERTY(double MinimumRate READ rate)
  Q_PROPERTY(double MaximumRate READ rate)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(double Volume READ volume WRITE setVolume)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(bool CanGoNext READ canGoNext)
  Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
  Q_PROPERTY(bool CanPlay READ canPlay)
  Q_PROPERTY(bool CanPause READ canPause)
  Q_PROPERTY(bool CanSeek READ canSeek)
  Q_PROPERTY(bool CanControl READ canControl)

 public:
  explicit PlayerAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), m_service(*service) {}

  QString playbackStatus() const { return statusText(player().status()); }
  // Rate, MinimumRate and MaximumRate all read this getter and writes are ignored, so the rate
  // stays fixed at 1.0.
  double rate() const { return 1.0; }
  void setRate(double) {}
  QVariantMap metadata() const { return m_service.metadata(); }
  // Maps the control's 0..100 to MPRIS's 0.0..1.0; a volume of 75 reads as 0.75.
  double volume() const { return player().volume() / 100.0; }
  void setVolume(double volume) {
    // NaN and infinities are dropped. A finite value is clamped and then rounded: 0.456 becomes
    // 46, and 1.7 becomes 100.
    if (std::isfinite(volume)) {
      player().setVolume(static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100.0)));
      // Announces the new Volume to every client, not only to the one that set it.
      m_service.refresh();
    }
  }
  qlonglong position() const { return 0; }
  bool canGoNext() const { return player().canGoNext(); }
  bool canGoPrevious() const { return player().canGoPrevious(); }
  bool canPlay() const { return player().canPlay(); }
  // Pause stops the stream, so pausing is offered only while playing; refresh sends this value
  // together with PlaybackStatus.
  bool canPause() const { return player().status() == MediaStatus::Playing; }
  bool canSeek() const { return false; }
  bool canControl() const { return true; }

 public slots:
  void Next() { player().next(); }
  void Previous() { player().previous(); }
  void PlayPause() { player().playStop(); }
  void Stop() { player().stop(); }
  // A stream cannot hold its place, so Pause behaves like Stop.
  void Pause() { player().stop(); }
  void Play() {
    // playStop is a toggle, so this check keeps a Play that arrives during playback from stopping
    // it.
    if (player().status() == MediaStatus::Stopped) {
      player().playStop();
    }
  }
  // Seeking and opening URIs are accepted and ignored; CanSeek is false and both URI lists are
  // empty.
  void Seek(qlonglong) {}
  void SetPosition(const QDBusObjectPath&, qlonglong) {}
  void OpenUri(const QString&) {}

 signals:
  void Seeked(qlonglong position);

 private:
  MediaPlayerPort& player() const { return m_service.player(); }
  MprisService& m_service;
};

}  // namespace

MprisService::MprisService(MediaPlayerPort& player, QDBusConnection bus) : m_player(player), m_bus(std::move(bus)) {
  new RootAdaptor(this);
  new PlayerAdaptor(this);
}

// Giving the name and the object back here means neither outlives the service.
MprisService::~MprisService() {
  withdraw();
}

bool MprisService::exportOnBus() {
  // A repeated export neither registers the object again nor asks for the name again.
  if (m_exported) {
    return true;
  }
  if (!m_bus.isConnected()) {
    qCInfo(lcLifecycle) << "media keys: no session bus, so the desktop cannot reach the player";
    return false;
  }
  if (!m_bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
    qCWarning(lcLifecycle) << "media keys: the player cannot be exported on the session bus";
    return false;
  }
  m_exported = true;
  // The snapshot at export time is the baseline, so the first refresh announces only what changed
  // since then.
  m_published = read();
  // DO_NOT_QUEUE: a name another program holds stays its own; ours is then simply not reachable.
  auto* pending = new QDBusPendingCallWatcher(
      m_bus.asyncCall(busCall(QStringLiteral("RequestName"), {kServiceName, 4U}), kDesktopCallTimeoutMs), this);
  // The watcher is a child of the service, so it is freed along with the service if no reply ever
  // comes; otherwise the lambda frees it when the reply arrives.
  connect(pending, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    // Under the D-Bus spec, reply 1 means this connection is now the primary owner. Any other
    // reply is only logged, and the object stays exported.
    if (reply.isError() || reply.value() != 1U) {
      qCInfo(lcLifecycle) << "media keys: the bus name" << kServiceName << "is not ours"
                          << (reply.isError() ? reply.error().message() : QString());
    }
  });
  // Success does not depend on getting the name, because that answer arrives later.
  return true;
}

void MprisService::withdraw() {
  // std::exchange clears the flag and returns its old value, so a second withdraw, or the
  // destructor after an explicit withdraw, does nothing.
  if (!std::exchange(m_exported, false)) {
    return;
  }
  // The release is sent without waiting for a reply; the object is unregistered afterwards.
  m_bus.send(busCall(QStringLiteral("ReleaseName"), {kServiceName}));
  m_bus.unregisterObject(kObjectPath);
}

MprisService::Published MprisService::read() const {
  // The values are listed in the same order as Published's fields, because this is aggregate
  // initialization.
  return {m_player.status(),    m_player.track(),         m_player.volume(),
          m_player.canGoNext(), m_player.canGoPrevious(), m_player.canPlay()};
}

QVariantMap MprisService::metadata() const {
  const MediaTrack track = m_player.track();
  QVariantMap metadata;
  // A serial of 0 means no station has been asked for yet. Only the MPRIS NoTrack id is then
  // returned, with no title or artist.
  if (track.stationSerial == 0) {
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
    return metadata;
  }
  // The track id follows the serial (serial 7 gives /org/quorventale/Station/7), so each new
  // station request is seen as a new track.
  metadata.insert(QStringLiteral("mpris:trackid"),
                  QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/quorventale/Station/") +
                                                      QString::number(track.stationSerial))));
  if (!track.title.isEmpty()) {
    metadata.insert(QStringLiteral("xesam:title"), track.title);
  }
  if (!track.artist.isEmpty()) {
    // MPRIS expects xesam:artist as a list of strings, so the single artist is wrapped in one.
    metadata.insert(QStringLiteral("xesam:artist"), QStringList{track.artist});
  }
  if (!track.album.isEmpty()) {
    metadata.insert(QStringLiteral("xesam:album"), track.album);
  }
  if (!track.artPath.isEmpty()) {
    // The cached logo is turned into a file URL, because artUrl expects a URI rather than a path.
    metadata.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(track.artPath).toString());
  }
  return metadata;
}

void MprisService::refresh() {
  const Published now = read();
  // The snapshot is updated even when nothing is sent. While the service is not exported, it keeps
  // tracking the player silently.
  if (!m_exported || now == m_published) {
    m_published = now;
    return;
  }
  QVariantMap changed;
  if (now.status != m_published.status) {
    changed.insert(QStringLiteral("PlaybackStatus"), statusText(now.status));
    // CanPause depends only on status, so it is announced whenever the status changes.
    changed.insert(QStringLiteral("CanPause"), now.status == MediaStatus::Playing);
  }
  if (now.track != m_published.track) {
    // metadata() reads the track again, so the map sent here matches the current player state.
    changed.insert(QStringLiteral("Metadata"), metadata());
  }
  if (now.volume != m_published.volume) {
    changed.insert(QStringLiteral("Volume"), now.volume / 100.0);
  }
  if (now.canGoNext != m_published.canGoNext) {
    changed.insert(QStringLiteral("CanGoNext"), now.canGoNext);
  }
  if (now.canGoPrevious != m_published.canGoPrevious) {
    changed.insert(QStringLiteral("CanGoPrevious"), now.canGoPrevious);
  }
  if (now.canPlay != m_published.canPlay) {
    changed.insert(QStringLiteral("CanPlay"), now.canPlay);
  }
  m_published = now;
  // This is the standard signal: the interface name, the map of changed values, then an empty list
  // of invalidated names; all changes go out in this one signal.
  QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  signal << kPlayerInterface << changed << QStringList();
  m_bus.send(signal);
}

}  // namespace qv::ui

#include "mpris_service.moc"
