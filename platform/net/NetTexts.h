#pragma once
// The web client's and the signature check's texts that users see, by
// string-table id with the German text built in (see platform/core/TextSource.h).

#include <QList>
#include <QString>
#include <QStringList>

namespace kolvu::net {

namespace txt {
constexpr int OnlyHttp = 60957;
constexpr int NoAnswerIn = 60958;
constexpr int NoDataFor = 60959;
constexpr int BadAddress = 60960;
constexpr int Cancelled = 60961;
constexpr int FileNotCreated = 60962;
constexpr int NoWebAccess = 60963;
constexpr int TooLarge = 60964;
constexpr int FileNotWritten = 60965;
constexpr int ConnectionFailed = 60966;
constexpr int ServerError = 60967;
constexpr int NotWhatWasAsked = 60968;
constexpr int FileNotSaved = 60969;
constexpr int NotASignature = 60970;
constexpr int NoKeyBuiltIn = 60971;
constexpr int SignatureNotChecked = 60972;
constexpr int SignatureDoesNotFit = 60973;
constexpr int NoSignature = 60974;
constexpr int FileMissing = 60975;
constexpr int FileTooLarge = 60976;
constexpr int FileNotRead = 60977;
} // namespace txt

// The text of the id with its values filled in.
QString netText(int id, const QStringList& values = {});
// The German text built in (empty for an id the client does not have).
QString builtinNetText(int id);
// The ids it has texts for.
QList<int> netTextIds();

} // namespace kolvu::net
