// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TABLEMODELUTIL_H
#define VESTRALON_QT_TABLEMODELUTIL_H

// What the read-only node tables (peers, bans) answer alike: header texts
// and item flags.

#include <QModelIndex>
#include <QStringList>
#include <QVariant>

namespace GUIUtil {

// The column's title for the horizontal header's display role, else empty.
inline QVariant ColumnHeader(const QStringList& columns, int section, Qt::Orientation orientation, int role)
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns.size()) {
        return columns[section];
    }
    return QVariant();
}

// Selectable and enabled, never editable; nothing for an invalid index.
inline Qt::ItemFlags ReadOnlyRowFlags(const QModelIndex& index)
{
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

} // namespace GUIUtil

#endif // VESTRALON_QT_TABLEMODELUTIL_H
