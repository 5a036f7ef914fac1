// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_QTAPP_H
#define VESTRALON_TEST_HELPERS_QTAPP_H

// For the GoogleTest programs qt_<name>_tests (they link the GUI library):
// one offscreen QApplication for the whole process, made on first use, with
// the compiled-in resources registered and the GUI settings kept in a
// temporary configuration folder of its own, removed at the process's end. Header only: the shared test
// library does not link Qt.

#include <qt/guiresources.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

inline QApplication& QtTestApp()
{
    static int argc = 1;
    static char arg0[] = "vestralon_qt_gtest";
    static char* argv[] = {arg0, nullptr};
    // Removed with its settings when the process ends; the application
    // object itself is never destroyed.
    static std::unique_ptr<QTemporaryDir> config;
    static QApplication* app = [] {
        config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", config->path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", config->path().toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication* a = new QApplication(argc, argv);
        QApplication::setOrganizationName("VestralonTest");
        QApplication::setApplicationName("vestralon-qt-gtest");
        InitGuiResources();
        return a;
    }();
    return *app;
}

// Whether v holds an icon that draws like the resource at path.
inline bool SameIcon(const QVariant& v, const QString& path)
{
    const QIcon icon = qvariant_cast<QIcon>(v);
    if (icon.isNull()) return false;
    return icon.pixmap(16, 16).toImage() == QIcon(path).pixmap(16, 16).toImage();
}

#endif // VESTRALON_TEST_HELPERS_QTAPP_H
