#pragma once

#include <atomic>
#include <string>

//! `record URL --seconds N --dir D [--keep-first]`: plays the station and records it from its tape,
//! one file per title in the stream's own format, printing each file as it is closed. Returns the
//! exit status, or -1 when argv names no record command.
int runRecordCommand(int argc, char** argv, const std::atomic<bool>& interrupted);

//! Where the tool keeps the tape of what it plays: a folder of its own in the system's temporary
//! folder (each process in a folder of its own in there, deleted as it ends).
std::string cliTapeFolder();
