/*
 * Holds the program-wide texts for reconnection, the sleep timer, the history, the title-bar
 * hints, the output settings and recording. A table ties each text to its language-file line and
 * its built-in English. listeningTexts and applyBuiltInListeningTexts both walk that table, so
 * each text is reached through its entry's pointer rather than by name. The line numbers jump from
 * 87 to 132.
 */
#include "listening_texts.h"

namespace qv {
// Each starts as an empty QString and gets its text only when something writes it through the
// table's pointers, as applyBuiltInListeningTexts does.
QString l_reconnecting, l_sleeptimer, l_sleepoff, l_sleepminutes, l_sleepother, l_sleepprompt, l_history, l_historycopy,
    l_historyweb, l_historyplay, l_historyexport, l_historyclear, l_historyclearconfirm, l_historykeptaside,
    l_setreconnect, l_historysearch, l_hintminimize, l_hintontop, l_hintcompact, l_rateautomatic, l_setlevelling,
    l_setlevellingtarget, l_setcrossfade, l_setdevicedefault, l_setdevice, l_keepsong, l_record, l_recordstop,
    l_recordsaved, l_recordstopped, l_keepbeforetape, l_setrecfolder, l_setrecpattern, l_setrecdropfirst,
    l_settapeminutes, l_recordnotape;
}  // namespace qv

namespace qv::i18n {

namespace {

// clang-format off
const std::array<ListeningText, kListeningTextCount> kTexts{{
    {72, "Reconnecting\u2026 (attempt %1)", &l_reconnecting},
    {73, "Sleep timer", &l_sleeptimer},
    {74, "Off", &l_sleepoff},
    {75, "%1 minutes", &l_sleepminutes},
    {76, "Other time\u2026", &l_sleepother},
    {77, "Minutes until playback stops:", &l_sleepprompt},
    {78, "History", &l_history},
    {79, "Copy title", &l_historycopy},
    {80, "Search the web", &l_historyweb},
    {81, "Play the station", &l_historyplay},
    {82, "Export as CSV\u2026", &l_historyexport},
    {83, "Clear\u2026", &l_historyclear},
    {84, "Clear the whole history?", &l_historyclearconfirm},
    {85, "The history could not be read. It was kept as %1 and a new one was begun.", &l_historykeptaside},
    {86, "Reconnect when a station drops", &l_setreconnect},
    {87, "Search the history", &l_historysearch},
    {132, "Minimize", &l_hintminimize},
    {133, "Always on top", &l_hintontop},
    {134, "Compact mode", &l_hintcompact},
    {135, "Automatic", &l_rateautomatic},
    {136, "Bring every station to one loudness", &l_setlevelling},
    {137, "Loudness (LUFS):", &l_setlevellingtarget},
    {138, "Fade from one station into the next", &l_setcrossfade},
    {139, "System default", &l_setdevicedefault},
    {140, "Output device:", &l_setdevice},
    {141, "Keep this song", &l_keepsong},
    {142, "Record", &l_record},
    {143, "Stop recording", &l_recordstop},
    {144, "Saved: %1", &l_recordsaved},
    {145, "Recording stopped: %1", &l_recordstopped},
    {146, "The song began before the tape; it is kept from the tape's start.", &l_keepbeforetape},
    {147, "Recordings folder:", &l_setrecfolder},
    {148, "File names:", &l_setrecpattern},
    {149, "Leave out the partial first song", &l_setrecdropfirst},
    {150, "Tape (minutes):", &l_settapeminutes},
    {151, "there is no tape of the station playing", &l_recordnotape},
}};
// clang-format on

}  // namespace

// Returns the same static table for the whole run. A caller can match a language file's line
// number against each entry and write through that entry's global.
const std::array<ListeningText, kListeningTextCount>& listeningTexts() {
  return kTexts;
}

void applyBuiltInListeningTexts() {
  // Every entry's global is set, so the dereference holds. The brace list must keep exactly
  // kListeningTextCount entries: a missing one would be zero-filled with a null global. Each pass
  // overwrites whatever text was there before.
  for (const ListeningText& text : kTexts) {
    *text.global = QString::fromUtf8(text.builtIn);
  }
}

}  // namespace qv::i18n
