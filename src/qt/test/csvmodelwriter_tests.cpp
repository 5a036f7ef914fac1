// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// CSV export: exact bytes of small files, values with quotes, commas and
// line breaks read back by Python's csv module, and the failures that must
// create nothing or report a failed write.

#include <qt/csvmodelwriter.h>
#include <qt/test/util/guitest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
    return f.readAll();
}

struct Col {
    QString title;
    int column;
    int role;
};

// One export of `model` (may be null) with the given columns.
bool Write(const QString& path, const QAbstractItemModel* model, const QList<Col>& cols)
{
    CSVModelWriter writer(path);
    if (model) writer.setModel(model);
    for (const Col& c : cols) writer.addColumn(c.title, c.column, c.role);
    return writer.write();
}

} // namespace

class CSVModelWriterTests : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void exactBytes()
    {
        QStandardItemModel empty(0, 2);
        const QString path = dir.filePath("header.csv");
        QVERIFY(Write(path, &empty, {{"Label", 0, Qt::EditRole}, {"Address", 1, Qt::EditRole}}));
        QCOMPARE(ReadAll(path), QByteArray("\"Label\",\"Address\"\n"));

        // Without a model: the header alone. An existing file is truncated.
        QVERIFY(Write(path, nullptr, {{"Only", 0, Qt::EditRole}}));
        QCOMPARE(ReadAll(path), QByteArray("\"Only\"\n"));

        // One double quote becomes four; numbers and empty values are
        // quoted; a missing cell and another role read as empty.
        QStandardItemModel model(2, 3);
        model.setData(model.index(0, 0), "\"");
        model.setData(model.index(0, 1), 42);
        model.setData(model.index(0, 2), "");
        model.setData(model.index(1, 0), "x");
        model.setData(model.index(1, 0), "tip", Qt::ToolTipRole);
        QVERIFY(Write(path, &model,
                      {{"a\"b", 0, Qt::EditRole}, {"n", 1, Qt::DisplayRole}, {"e", 2, Qt::EditRole},
                       {"t", 0, Qt::ToolTipRole}, {"beyond", 9, Qt::EditRole}}));
        QCOMPARE(ReadAll(path), QByteArray("\"a\"\"b\",\"n\",\"e\",\"t\",\"beyond\"\n"
                                           "\"\"\"\",\"42\",\"\",\"\",\"\"\n"
                                           "\"x\",\"\",\"\",\"tip\",\"\"\n"));
    }

    void readBackByPythonCsv()
    {
        const QStringList values = {
            "plain", "with, comma", "with \"quotes\"", "\"", "\"\"", "line\nbreak", "two\n\nbreaks", ",\",\n",
            "", " spaces ", QString::fromUtf8("Caf\xC3\xA9 \xE2\x80\x89 \xF0\x9F\x98\x80"), "=1+2", "tab\there", "-1.50000000",
        };
        QStandardItemModel model;
        for (int i = 0; i < values.size(); ++i) {
            model.appendRow({new QStandardItem(values[i]), new QStandardItem(values[values.size() - 1 - i])});
        }
        // Rows in the order the view shows them: a sorted proxy.
        QSortFilterProxyModel sorted;
        sorted.setSourceModel(&model);
        sorted.sort(0);
        const QString path = dir.filePath("values.csv");
        QVERIFY(Write(path, &sorted, {{"First, \"one\"", 0, Qt::EditRole}, {"Second", 1, Qt::EditRole}}));

        bool ok = false;
        const QByteArray json = GuiTest::RunPython("csv_read.py", {path}, {}, &ok);
        QVERIFY(ok);
        const QJsonArray rows = QJsonDocument::fromJson(json).array();
        QCOMPARE(rows.size(), values.size() + 1);
        QCOMPARE(rows[0].toArray().toVariantList(), (QVariantList{"First, \"one\"", "Second"}));
        for (int r = 0; r < sorted.rowCount(); ++r) {
            const QVariantList want{sorted.index(r, 0).data().toString(), sorted.index(r, 1).data().toString()};
            QCOMPARE(rows[r + 1].toArray().toVariantList(), want);
        }
    }

    void failuresCreateNothingOrReport()
    {
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), "v");
        const QString missingFolder = dir.filePath("no/such/folder/out.csv");
        // Below a regular file: refused even for root.
        QFile plain(dir.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString underFile = dir.filePath("plain/out.csv");
        for (const QString& path : {missingFolder, underFile, dir.path(), QString()}) {
            QVERIFY2(!Write(path, &model, {{"c", 0, Qt::EditRole}}), qPrintable(path));
        }
        QVERIFY(!QFile::exists(missingFolder));
        QVERIFY(!QDir(dir.filePath("no")).exists());
        QVERIFY(!QFile::exists(underFile));

        // A device that takes nothing (a full disk): the write is reported
        // as failed, not as done.
        if (QFile::exists("/dev/full")) QVERIFY(!Write("/dev/full", &model, {{"c", 0, Qt::EditRole}}));
    }
};

VESTRALON_QTEST_MAIN(CSVModelWriterTests)
#include "csvmodelwriter_tests.moc"
