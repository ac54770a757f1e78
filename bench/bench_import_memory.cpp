// Peak memory of importing a file holding one 100 MB value, for every import format (CSV, TSV,
// JSON, XML, binary), against the file's size (target: peak <= 3 x the file). Each import runs
// in a child process of its own under /usr/bin/time -v, whose "Maximum resident set size" is the
// peak; a child that only starts up gives the baseline taken off.
// Run: build/bench/bench_import_memory [megabytes]
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

#include "datamodule/ResultExport.h"
#include "datamodule/ResultImport.h"
#include "db/MemTable.h"

namespace {

// The child: imports `path` into an empty result of one text field and says how many records.
int importChild(const QString& path)
{
    const db::Result<ResultExport::ImportFile> file = ResultExport::LoadImportFile(path, "\\t");
    if (!file.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(file.error().message));
        return 1;
    }
    db::FieldDefs f;
    f << db::FieldDef{"v", db::FieldType::WideMemo, db::FieldDef::kUnlimited};
    auto into = std::make_shared<db::MemTable>(f);
    ResultImport import(into, file.value().table,
                        file.value().text ? ResultImport::Source::Text
                                          : ResultImport::Source::Dataset);
    while (import.run(1000, {}) == ResultImport::State::Running) {
    }
    std::printf("%d\n", import.added());
    return import.added() == 1 ? 0 : 1;
}

// Peak resident set of the child run with `args`, in bytes; -1 when it failed.
qint64 peakOf(const QStringList& args)
{
    QProcess p;
    p.start("/usr/bin/time", QStringList{"-v", QCoreApplication::applicationFilePath()} + args);
    p.waitForFinished(-1);
    const QString report = QString::fromUtf8(p.readAllStandardError());
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", qPrintable(report));
        return -1;
    }
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Maximum resident set size \\(kbytes\\): (\\d+)"))
            .match(report);
    return m.hasMatch() ? m.captured(1).toLongLong() * 1024 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == "--import")
        return importChild(args[1]);
    if (args.size() == 1 && args[0] == "--baseline")
        return 0;
    const int megabytes = args.isEmpty() ? 100 : std::max(1, args[0].toInt());

    QTemporaryDir dir;
    db::FieldDefs f;
    f << db::FieldDef{"v", db::FieldType::WideMemo, db::FieldDef::kUnlimited};
    QList<QString> paths;
    {
        db::MemTable t(f);
        QByteArray value(qsizetype(megabytes) << 20, 'x');
        // A few characters every format writes in its own way.
        for (qsizetype i = 0; i < value.size(); i += 4096)
            value[i] = i % 3 ? '"' : '\n';
        t.beginRow();
        t.addText(value.constData(), value.size());
        t.endRow();
        QList<GridCopy::Column> columns{{"v", 0}};
        for (const char* name :
             {"value.csv", "value.tsv", "value.json", "value.xml", "value.bin"}) {
            const QString path = dir.filePath(name);
            ResultExport::Progress progress;
            if (!ResultExport::ExportToFile(t, columns, {}, false, path, progress).ok())
                return 1;
            paths << path;
        }
    }
    const qint64 baseline = peakOf({"--baseline"});
    std::printf("one value of %d MB; baseline of a child %.1f MB\n\n", megabytes,
                double(baseline) / 1e6);
    std::printf("%-12s %10s %12s %14s %10s\n", "file", "size MB", "peak MB", "peak-base MB",
                "x file");
    for (const QString& path : std::as_const(paths)) {
        const qint64 size = QFile(path).size();
        const qint64 peak = peakOf({"--import", path});
        if (peak < 0)
            return 1;
        std::printf("%-12s %10.1f %12.1f %14.1f %9.2fx   (target <= 3x)\n",
                    qPrintable(QFileInfo(path).fileName()), double(size) / 1e6, double(peak) / 1e6,
                    double(peak - baseline) / 1e6, double(peak - baseline) / double(size));
    }
    return 0;
}
