/*
 * Gives Linux media keys through an MPRIS service built on the player and a D-Bus connection.
 * Registering exports the service on the bus, unregistering withdraws it, and a player change asks
 * it to refresh.
 */
#include "desktop/media_keys.h"

#include "desktop/mpris/mpris_service.h"

namespace qv::ui {

namespace {

class MprisMediaKeys final : public MediaKeys {
 public:
  MprisMediaKeys(MediaPlayerPort& player, QDBusConnection bus) : m_service(player, std::move(bus)) {}

  StageOutcome registerKeys() override { return m_service.exportOnBus() ? StageOutcome::Done : StageOutcome::Failed; }
  StageOutcome unregisterKeys() override {
    m_service.withdraw();
    return StageOutcome::Done;
  }
  void playerChanged() override { m_service.refresh(); }

 private:
  MprisService m_service;
};

}  // namespace

std::unique_ptr<MediaKeys> makeSystemMediaKeys(MediaPlayerPort& player, QWidget&) {
  return std::make_unique<MprisMediaKeys>(player, QDBusConnection::sessionBus());
}

// The connection's name carries the bus address, so each address gets one named connection, which
// Qt returns again on a later call.
std::unique_ptr<MediaKeys> makeMprisMediaKeys(MediaPlayerPort& player, const QString& busAddress) {
  return std::make_unique<MprisMediaKeys>(
      player, QDBusConnection::connectToBus(busAddress, QStringLiteral("qv-media-keys-") + busAddress));
}

}  // namespace qv::ui
