#pragma once
// The report engine's texts that users see (its windows, printing, the
// template reader's faults), by string-table id with the German text built in.
// The program's string table supplies them once it is there, so a language
// file translates them. "#1#", "#2#", "#3#" are filled literally.

#include <QList>
#include <QString>

namespace kolvu::report {

namespace txt {
constexpr int PreviewTitle = 60700; // "Vorschau - #1#"
constexpr int FirstPage = 60701;
constexpr int PreviousPage = 60702;
constexpr int NextPage = 60703;
constexpr int LastPage = 60704;
constexpr int PageWidth = 60705;
constexpr int WholePage = 60706;
constexpr int PageSetup = 60707;
constexpr int Print = 60708;
constexpr int SavePdf = 60709;
constexpr int Close = 60710;
constexpr int OfPages = 60711; // " von #1# "
constexpr int PdfFilter = 60712;
constexpr int NoPages = 60713;
constexpr int PrinterRefused = 60714;
constexpr int NoDefaultPrinter = 60715;
constexpr int EditorTitle = 60716; // "Vorlage bearbeiten - #1#"
constexpr int VariableMark = 60717;
constexpr int NamesLabel = 60718;
constexpr int Check = 60719;
constexpr int Preview = 60720;
constexpr int Save = 60721;
constexpr int TemplateFine = 60722;
constexpr int SaveWithError = 60723;
constexpr int NoSaveFolder = 60724;
constexpr int NotSaved = 60725;
constexpr int Saved = 60726;
constexpr int CloseUnsaved = 60727;
constexpr int AtLineColumn = 60728; // "Zeile #1#, Spalte #2#: #3#"
constexpr int XmlEndsEarly = 60729;
constexpr int XmlNotWellFormed = 60730;
constexpr int XmlUnexpected = 60731;
constexpr int XmlFault = 60732;
constexpr int FileNotWritten = 60733;
constexpr int PdfNotMade = 60734;
constexpr int XmlTagMismatch = 60735;
} // namespace txt

// The text of the id with its values filled in.
QString reportText(int id, const QStringList& values = {});
QString reportText(int id, const QString& first, const QString& second = {});
// The German text built in (empty for an id the engine does not have).
QString builtinReportText(int id);
// The ids it has texts for.
QList<int> reportTextIds();

} // namespace kolvu::report
