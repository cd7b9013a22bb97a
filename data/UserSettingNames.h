#pragma once
// The names of the values in the user's own settings (platform/core/Settings.h),
// one constant each: the settings file compares names exactly, so every reader
// and writer of a value uses the name from here.

#include "platform/sys/FolderSwap.h"

#include <QString>
#include <QStringList>

namespace kolvu::reg {

// Column layouts of the grids (binary) and the sort choices (integers).
inline QString BuchGrid() {
    return QStringLiteral("BuchGrid");
}
inline QString BuchSort() {
    return QStringLiteral("BuchSort");
}
inline QString KindGrid() {
    return QStringLiteral("KindGrid");
}
inline QString KindSort() {
    return QStringLiteral("KindSort");
}
inline QString ProtokollGrid() {
    return QStringLiteral("ProtokollGrid");
}
// The online lookup of a new copy: 0 as soon as its EAN or ISBN is entered, 1 only on a click.
inline QString BuchabfrageTyp() {
    return QStringLiteral("BuchabfrageTyp");
}

// The user's own connection settings, kept here because they must stay readable
// by that user alone: the proxy password (as typed; it is sent as it is), the
// web service's keys and the lookup's protocol mail.
inline QString ProxyPassword() {
    return QStringLiteral("ProxyPassword");
}
inline QString WebServiceGroup() {
    return QStringLiteral("Webdienst");
}
inline QString LookupMailGroup() {
    return QStringLiteral("Buchabfrage");
}

// The Base64 of the Ed25519 public key that the release packages must be signed
// with. An administrator may give every user the same key in the system-wide
// settings file (/etc/xdg/Marbo/Kolvu.conf), which the user's own file falls back on.
inline QString UpdateGroup() {
    return QStringLiteral("Update");
}
inline QString UpdateKey() {
    return UpdateGroup() + QStringLiteral("/Signaturschluessel");
}

// The backups and restores begun and not yet settled (platform/sys/FolderSwap.h).
inline QString FolderSwapGroup() {
    return sys::swapSettingsGroup();
}

// What the reset of the layouts and choices keeps: the connection settings above, and
// the swaps begun, without which a killed backup or restore could not be settled.
inline QStringList keptOnReset() {
    return {ProxyPassword(), WebServiceGroup(), LookupMailGroup(), UpdateGroup(), FolderSwapGroup()};
}

} // namespace kolvu::reg
