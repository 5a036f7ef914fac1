// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/guitranslation.h>

#include <util/args.h>
#include <util/logging.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QSettings>

namespace {

// The English catalogue, consulted after every other translator: the
// plural texts ("%n day(s)") need a catalogue to pick their form, so a
// language without its own (the C locale, a code without a file, a
// catalogue not yet translated) still reads "2 days". Owned by the
// application object.
QTranslator* EnglishFallback()
{
    static QPointer<QTranslator> fallback;
    if (!fallback) fallback = new QTranslator(QCoreApplication::instance());
    return fallback;
}

} // namespace

QString GetLangTerritory()
{
    QSettings settings;
    QString lang_territory = QLocale::system().name();
    // A stored value that is not text (a damaged settings file) reads as
    // empty and leaves the system choice in place.
    const QVariant stored = settings.value("language", "");
    const QString lang_territory_qsettings = stored.canConvert<QString>() ? stored.toString() : QString();
    if (!lang_territory_qsettings.isEmpty()) lang_territory = lang_territory_qsettings;
    return QString::fromStdString(GetArg("-lang", lang_territory.toStdString()));
}

void initTranslations(QTranslator& qtTranslatorBase, QTranslator& qtTranslator,
                      QTranslator& translatorBase, QTranslator& translator)
{
    QCoreApplication::removeTranslator(&qtTranslatorBase);
    QCoreApplication::removeTranslator(&qtTranslator);
    QCoreApplication::removeTranslator(&translatorBase);
    QCoreApplication::removeTranslator(&translator);

    // Installed first, so consulted last.
    QTranslator* english = EnglishFallback();
    QCoreApplication::removeTranslator(english);
    if (english->isEmpty()) english->load("en", ":/translations/");
    if (!english->isEmpty()) QCoreApplication::installTranslator(english);

    const QString lang_territory = GetLangTerritory();
    const int underscore = lang_territory.lastIndexOf('_');
    const QString lang = underscore < 0 ? QString() : lang_territory.left(underscore);

    const QString qtPath = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    // load() first empties the translator; one that finds no file stays
    // empty and is not installed.
    if (qtTranslatorBase.load("qt_" + lang, qtPath)) QCoreApplication::installTranslator(&qtTranslatorBase);
    if (qtTranslator.load("qt_" + lang_territory, qtPath)) QCoreApplication::installTranslator(&qtTranslator);
    if (translatorBase.load(lang, ":/translations/")) QCoreApplication::installTranslator(&translatorBase);
    if (translator.load(lang_territory, ":/translations/")) QCoreApplication::installTranslator(&translator);
}

std::string Translate(const char* text)
{
    return QCoreApplication::translate("korvane-core", text).toStdString();
}

void DebugMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Q_UNUSED(context);
    const char* category = (type == QtDebugMsg) ? "qt" : nullptr;
    LogPrint(category, "GUI: %s\n", message.toStdString());
}

void InitMessage(const std::string& message)
{
    LogPrintf("init message: %s\n", message);
}
