#pragma once
// The part of the engine configuration that Dravel changes: the network control
// directory, NET_DIR in the section [DRIVERS.PARADOX.INIT] of the machine-wide file.
// Dravel links none of the program's code, so it edits the file itself, following
// the layout the engine reads (see platform/db/EngineConfig.h).

#include <QByteArray>
#include <QString>

namespace dravel {

// The longest directory the configuration entry holds.
inline constexpr int kMaxDirectoryLength = 127;

// $KOLVU_ENGINE_CONFIG_SYSTEM, else /etc/kolvu/kolvu-engine.ini.
QString machineConfigPath();

// The directory stored when none is given: the machine's data folder for the program.
QString defaultDirectory();

// Why a directory cannot be stored; empty when it can.
QString directoryProblem(const QString& directory);

// The configuration text with NET_DIR set to directory. Every other line stays
// as it was, byte for byte; the section is added when it is missing.
QByteArray withNetDir(const QByteArray& config, const QString& directory);

} // namespace dravel
