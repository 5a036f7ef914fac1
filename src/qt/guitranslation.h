// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_GUITRANSLATION_H
#define VESTRALON_QT_GUITRANSLATION_H

// The GUI's side of the node's text and logging services: the language
// choice and the installed translators, the answer to the node's
// translation hook, and the routing of Qt's own diagnostics and of start-up
// progress messages into debug.log. The program entry installs them, in
// this order: initTranslations (once with the main network's settings, once
// after the network is known), Translate on translationInterface,
// DebugMessageHandler with qInstallMessageHandler, InitMessage on
// uiInterface's init-message signal.

#include <QString>
#include <QTranslator>
#include <QtGlobal>

#include <string>

// The user's language code, such as "de_DE": the system locale's name,
// replaced by the stored GUI setting "language" when that is not empty
// (QSettings of the application's current organisation and name), replaced
// in turn by -lang when given. The code is not checked: one without a
// translation file simply loads nothing.
QString GetLangTerritory();

// Removes the four translators from the application, then loads and
// installs each whose file is found: the Qt base translator ("qt_" + lang,
// lang being the code cut before its last underscore, empty without one)
// and the Qt translator ("qt_" + code) from Qt's translations folder, the
// application base translator (lang) and the application translator (code)
// from ":/translations/". Qt consults the last installed first, so the most
// specific file wins. Below all four lies the English catalogue, loaded
// once and owned by the application, so that a text no other file
// translates, plural forms included, reads in English. Call on the GUI
// thread, before any node thread translates; calling again replaces all
// four. The translators must outlive the application's use of them.
void initTranslations(QTranslator& qtTranslatorBase, QTranslator& qtTranslator,
                      QTranslator& translatorBase, QTranslator& translator);

// The node's translation hook: `text` translated in the context
// "korvane-core", as UTF-8; the text itself when no translator knows it.
// Callable from any thread (it only reads the installed translators).
std::string Translate(const char* text);

// Qt's message handler: writes "GUI: <message>\n" to the log; debug
// messages only when the log category "qt" is accepted, every other type
// always. Runs on the thread that produced the message.
void DebugMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Writes "init message: <message>\n" to the log, always.
void InitMessage(const std::string& message);

#endif // VESTRALON_QT_GUITRANSLATION_H
