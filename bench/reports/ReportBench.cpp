// The report engine on a school library's inventory: 50,000 copies (about
// 1,000 pages) laid out and written as PDF, beside a floor that draws the same
// text rows with QPdfWriter directly; 1,000 EAN-13 labels; the preview's first
// page. Goals: the list within 2x of its floor, the labels under 3 s, the
// preview's first page within 2 s, resident memory under 300 MB.

#include "bench/BenchSupport.h"
#include "platform/report/Layout.h"
#include "platform/report/Painter.h"
#include "platform/report/Template.h"
#include "platform/report/ui/ReportWindows.h"
#include "reports/ListPrinting.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <sys/resource.h>

namespace {

// Joins the compile-time template folder with a file name, so "Inventarliste.vrx" becomes that
// folder followed by "/Inventarliste.vrx".
QString templatePath(const char* name) {
    return QStringLiteral(KOLVU_TEMPLATE_SOURCE_DIR "/") + QLatin1String(name);
}

// Loads a template or ends the program through qFatal with the loader's message, so no benchmark
// ever runs on a template that failed to load.
kolvu::report::Template loadTemplate(const char* name) {
    kolvu::report::Template tpl;
    kolvu::report::TemplateError error;
    if (!kolvu::report::loadTemplateFile(templatePath(name), &tpl, &error)) {
        qFatal("%s", qPrintable(error.text()));
    }
    return tpl;
}

// The inventory list's columns as the query gives them, with varied titles.
const kolvu::report::ReportData& inventory() {
    // The lambda runs once, on the first call, and every later call and every benchmark shares the
    // same 50,000 rows; whichever benchmark calls first pays for building them.
    static const kolvu::report::ReportData data = [] {
        static const char* const words[] = {"Der",         "kleine", "Drache",     "Kokosnuss", "und",
                                            "das",         "große",  "Abenteuer",  "im",        "Wald",
                                            "Schule",      "der",    "magischen",  "Tiere",     "Pippi",
                                            "Langstrumpf", "Räuber", "Hotzenplotz"};
        std::vector<std::vector<QVariant>> rows;
        rows.reserve(50000);
        for (int i = 0; i < 50000; ++i) {
            QString title;
            // Titles have 2 to 7 words: for i = 1, n = 2 + 7 % 6 = 3, and the words at 13, 0 and 5
            // give "Tiere Der das " before the number 1.
            const int n = 2 + (i * 7) % 6;
            for (int w = 0; w < n; ++w) {
                title += QLatin1String(words[(i * 13 + w * 5) % 18]) + QLatin1Char(' ');
            }
            title += QString::number(i % 97);
            // Every ninth copy (i = 0, 9, 18, ...) is lent and gets a reader and a class; the
            // others leave both columns as null QVariants.
            const bool lent = i % 9 == 0;
            // Barcodes are "20000010" plus i padded to five digits, 13 characters in all; i = 42
            // gives "2000001000042", and since i stays below 100,000 each barcode is distinct.
            rows.push_back({qint64(i + 1), title, QStringLiteral("Autor%1, Vorname").arg(i % 400),
                            QStringLiteral("20000010%1").arg(i % 100000, 5, 10, QLatin1Char('0')),
                            lent ? QVariant(QStringLiteral("Leser%1, Kind").arg(i % 3000)) : QVariant(),
                            lent ? QVariant(QStringLiteral("%1a").arg(1 + i % 4)) : QVariant()});
        }
        // The six column names line up with the six values pushed for each row.
        return kolvu::report::ReportData({QStringLiteral("Inventarnummer"), QStringLiteral("Titel"),
                                          QStringLiteral("Autorname"), QStringLiteral("Barcode"),
                                          QStringLiteral("Kindname"), QStringLiteral("Klasse")},
                                         std::move(rows));
    }();
    return data;
}

// The static folder lives until the program ends, so every run overwrites the same bench.pdf.
QString scratchPdf() {
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("bench.pdf"));
}

void BM_InventoryListToPdf(benchmark::State& state) {
    // Loading stays outside the loop, so only layout and PDF writing are timed.
    const kolvu::report::Template tpl = loadTemplate("Inventarliste.vrx");
    int pages = 0;
    for (auto _ : state) {
        // Layout is redone in each iteration and counts toward the time; pages keeps the last
        // iteration's count for the counter.
        const kolvu::report::PageModel model = kolvu::report::layoutReport(tpl, inventory(), {});
        pages = model.pageCount();
        if (!kolvu::report::writePdf(model, scratchPdf())) {
            state.SkipWithError("PDF not written");
        }
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_InventoryListToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows as text drawn straight onto a QPdfWriter: fixed row height, no
// template, no expressions, 50 rows a page.
void BM_InventoryFloorQPdfWriter(benchmark::State& state) {
    const kolvu::report::ReportData& data = inventory();
    for (auto _ : state) {
        // A new writer in each iteration, so opening and finishing the file are timed too; the
        // painter, declared after it, is destroyed first and ends the painting.
        QPdfWriter writer(scratchPdf());
        writer.setResolution(1200);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        // One painter unit becomes 1/kUnitsPerMm of a millimetre: 1200 / 25.4 device pixels per
        // millimetre, divided by kUnitsPerMm.
        painter.scale(1200 / 25.4 / kolvu::report::kUnitsPerMm, 1200 / 25.4 / kolvu::report::kUnitsPerMm);
        kolvu::report::FontSpec font;
        font.size = 8;
        painter.setFont(kolvu::report::qtFont(font));
        // Each pair is a column's left edge and width, multiplied by 100 when drawn; only the
        // first five row values are drawn, so Klasse never appears.
        const double columns[][2] = {{12, 15}, {28, 70}, {99, 38}, {138, 24}, {163, 37}};
        for (int r = 0; r < data.rowCount(); ++r) {
            // A new page comes before rows 50, 100, ...; row 0 uses the page the writer starts
            // with.
            if (r > 0 && r % 50 == 0) {
                writer.newPage();
            }
            // Rows step 4.8 down from 27: row 123 is the 24th on its page, so y = 27 + 23 × 4.8 =
            // 137.4 and its box starts at 13,740.
            const double y = 27 + (r % 50) * 4.8;
            const auto& row = data.row(r);
            const QString texts[] = {row[0].toString(), row[1].toString(), row[2].toString(),
                                     row[3].toString(), row[4].toString()};
            for (int c = 0; c < 5; ++c) {
                const QRectF box(columns[c][0] * 100, y * 100, columns[c][1] * 100, 460);
                // Only the title column wraps, inside its width of 70; every box keeps the fixed
                // height 460.
                painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | (c == 1 ? Qt::TextWordWrap : 0),
                                 texts[c]);
            }
        }
    }
}
BENCHMARK(BM_InventoryFloorQPdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

// The template and the thousand rows are built once; each iteration times layout and writing only.
void BM_ThousandLabelsToPdf(benchmark::State& state) {
    const kolvu::report::Template tpl = loadTemplate("BuchCodes.vrx");
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < 1000; ++i) {
        // labelCode(1000) to labelCode(1999) give one code per label.
        rows.push_back({kolvu::labelCode(1000 + i)});
    }
    const kolvu::report::ReportData data({QStringLiteral("Barcode")}, std::move(rows));
    for (auto _ : state) {
        const kolvu::report::PageModel model = kolvu::report::layoutReport(tpl, data, {});
        if (!kolvu::report::writePdf(model, scratchPdf())) {
            state.SkipWithError("PDF not written");
        }
    }
}
BENCHMARK(BM_ThousandLabelsToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// From the rows to the preview's first page drawn: the layout of all pages
// (for "Seite n von N"), the window, and its first page painted.
void BM_PreviewFirstPage(benchmark::State& state) {
    const kolvu::report::Template tpl = loadTemplate("Inventarliste.vrx");
    for (auto _ : state) {
        // Layout of all pages is inside the timed loop, before the dialog exists.
        kolvu::report::PageModel model = kolvu::report::layoutReport(tpl, inventory(), {});
        kolvu::report::PreviewDialog dialog(std::move(model), {}, QStringLiteral("Inventarliste"));
        dialog.show();
        // grab() paints the shown dialog into a pixmap, and DoNotOptimize keeps the image from
        // being discarded.
        const QImage shot = dialog.grab().toImage();
        benchmark::DoNotOptimize(shot.constBits());
    }
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when QApplication is built, so it is set before that; a platform
    // already chosen in the environment is kept, and offscreen lets the dialog paint without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Bench options are taken out of argc/argv before Qt sees them; a false return ends the
    // program with code 2.
    if (!kolvu::bench::takeBenchOptions(&argc, argv)) {
        return 2;
    }
    QApplication app(argc, argv);
    if (const int code = kolvu::bench::runWithSummary(&argc, argv); code != 0) {
        return code;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is divided by 1024, read as kilobytes as Linux reports it, to give megabytes.
    printf("peak resident memory: %.0f MB (goal: under 300 MB)\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
