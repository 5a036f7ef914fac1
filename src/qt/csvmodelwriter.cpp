// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/csvmodelwriter.h>

#include <QAbstractItemModel>
#include <QFile>
#include <QTextStream>

namespace {

// One field: in double quotes, each double quote inside doubled; commas and
// line breaks stay as they are, inside the quotes.
void writeValue(QTextStream& f, const QString& value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    f << "\"" << escaped << "\"";
}

void writeSep(QTextStream& f)
{
    f << ",";
}

void writeNewline(QTextStream& f)
{
    f << "\n";
}

} // namespace

CSVModelWriter::CSVModelWriter(const QString& _filename, QObject* parent) : QObject(parent), filename(_filename)
{
}

void CSVModelWriter::setModel(const QAbstractItemModel* _model)
{
    this->model = _model;
}

void CSVModelWriter::addColumn(const QString& title, int column, int role)
{
    columns.append(Column{title, column, role});
}

bool CSVModelWriter::write()
{
    QFile file(filename);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QTextStream out(&file);

    const int numRows = model ? model->rowCount() : 0;

    for (int i = 0; i < columns.size(); ++i) {
        if (i != 0) writeSep(out);
        writeValue(out, columns[i].title);
    }
    writeNewline(out);

    for (int j = 0; j < numRows; ++j) {
        for (int i = 0; i < columns.size(); ++i) {
            if (i != 0) writeSep(out);
            const QVariant data = model->index(j, columns[i].column).data(columns[i].role);
            writeValue(out, data.toString());
        }
        writeNewline(out);
    }

    // The stream's buffer goes to the file before the error is read, so a
    // full disk is reported here rather than lost when the stream is
    // destroyed.
    out.flush();
    file.close();
    return out.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
}
