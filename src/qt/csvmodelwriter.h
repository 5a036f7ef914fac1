// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_CSVMODELWRITER_H
#define VESTRALON_QT_CSVMODELWRITER_H

#include <QList>
#include <QObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QAbstractItemModel;
QT_END_NAMESPACE

// Exports the rows of an item model to a comma-separated file (the format
// is described in doc/csv-export.md): a header line of column titles, then
// one line per row of the model, every field in double quotes. The rows
// are those of the model given, so a filtered or sorted proxy exports what
// the user sees. The model is not owned and must outlive write(). GUI
// thread (it reads the model).
class CSVModelWriter : public QObject
{
    Q_OBJECT

public:
    explicit CSVModelWriter(const QString& filename, QObject* parent = nullptr);

    void setModel(const QAbstractItemModel* model);
    // Exports model column `column` read under `role`, titled `title`;
    // columns are written in the order added.
    void addColumn(const QString& title, int column, int role = Qt::EditRole);

    // Writes the file, truncating an existing one. False when it cannot be
    // opened (nothing is then created) or a write fails (a partial file is
    // then left behind).
    bool write();

private:
    QString filename;
    const QAbstractItemModel* model{nullptr};

    struct Column {
        QString title;
        int column;
        int role;
    };
    QList<Column> columns;
};

#endif // VESTRALON_QT_CSVMODELWRITER_H
