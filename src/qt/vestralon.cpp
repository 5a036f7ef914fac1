// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The program entry of vestralon-qt and its application object.
//
// main runs on the process's first thread, which becomes the GUI thread. It
// decides whether to run at all (help, version, the data-directory chooser,
// the configuration file and the network), builds the GUI objects, and runs
// two event loops: the first while the node starts and works, the second
// while it shuts down. The node's start-up and shutdown run on the core
// thread, in a KorvaneCore worker; the application and the worker talk only
// through queued calls, executed in the order posted.
//
// Exit codes: 0 after help or version, when the chooser is cancelled, and
// after a normal run; 1 when the data directory is missing, the
// configuration file cannot be parsed, the network cannot be selected, the
// node's initialisation failed (after the normal shutdown), or an exception
// reached the fatal-error box.
//
// End of session on Linux: SIGTERM (the handler AppInitBasicSetup installs)
// and the session manager's commit-data request both only request the
// shutdown; the main window's 200 ms poll then ends the first event loop and
// the normal shutdown runs.

#include <qt/clientmodel.h>
#include <qt/guiresources.h>
#include <qt/guitranslation.h>
#include <qt/guiutil.h>
#include <qt/intro.h>
#include <qt/korvanegui.h>
#include <qt/networkstyle.h>
#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#include <qt/shutdownwindow.h>
#include <qt/splashscreen.h>
#ifdef ENABLE_WALLET_VIEWS
#include <qt/walletmodel.h>
#endif
#ifdef ENABLE_PAYMENT_SERVER
#include <qt/paymentserver.h>
#endif
#include <qt/utilitydialog.h>

#include <common/chainparams.h>
#include <compat/display.h>
#include <init/init.h>
#include <util/amount.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/scheduler.h>
#include <util/shutdown.h>
#include <util/ui_interface.h>
#include <util/warnings.h>
#include <wallet/wallet.h>

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSessionManager>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <boost/filesystem.hpp>
#include <boost/thread.hpp>
#include <google/protobuf/stubs/common.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

Q_DECLARE_METATYPE(bool*)
Q_DECLARE_METATYPE(CAmount)

// Runs the node's start-up and shutdown on the core thread.
class KorvaneCore : public QObject
{
    Q_OBJECT
public:
    explicit KorvaneCore() : QObject() {}

public Q_SLOTS:
    void initialize();
    void shutdown();

Q_SIGNALS:
    void initializeResult(int retval);
    void shutdownResult(int retval);
    void runawayException(const QString& message);

private:
    // Logs the exception (null: an unknown one) and reports it to the GUI.
    void handleRunawayException(const std::exception* e);

    // Destroyed with the worker; threads still in the group are detached.
    boost::thread_group threadGroup;
    CScheduler scheduler;
};

// The process's QApplication: owns the GUI's top-level objects, decides when
// they are created and deleted, and receives the outcome of the node's
// initialisation and shutdown.
class KorvaneApplication : public QApplication
{
    Q_OBJECT
public:
    explicit KorvaneApplication(int& argc, char** argv);
    ~KorvaneApplication() override;

    void createPaymentServer();
    void createOptionsModel(bool resetSettings);
    void createWindow(const NetworkStyle* networkStyle);
    void createSplashScreen(const NetworkStyle* networkStyle);
    void parameterSetup();
    void requestInitialize();
    void requestShutdown();

    int getReturnValue() const { return returnValue; }
    WId getMainWinId() const { return window ? window->winId() : 0; }

public Q_SLOTS:
    void initializeResult(int retval);
    void shutdownResult(int retval);
    // Shows the fatal-error box, then ends the process with exit code 1.
    void handleRunawayException(const QString& message);

Q_SIGNALS:
    void requestedInitialize();
    void requestedShutdown();
    void stopThread();
    void splashFinished(QWidget* window);

private:
    void startThread();

    QThread* coreThread = nullptr;
    OptionsModel* optionsModel = nullptr;
    ClientModel* clientModel = nullptr;
    KorvaneGUI* window = nullptr;
    QTimer* pollShutdownTimer = nullptr;
#ifdef ENABLE_PAYMENT_SERVER
    PaymentServer* paymentServer = nullptr;
#endif
#ifdef ENABLE_WALLET_VIEWS
    WalletModel* walletModel = nullptr;
#endif
    int returnValue = 0;
    const PlatformStyle* platformStyle = nullptr;
    std::unique_ptr<QWidget> shutdownWindow;
    // Set by requestShutdown: from then on the second event loop runs, which
    // only shutdownResult may end.
    bool shutdownRequested = false;
};

#include "vestralon.moc"

void KorvaneCore::handleRunawayException(const std::exception* e)
{
    PrintExceptionContinue(e, "Runaway exception");
    Q_EMIT runawayException(QString::fromStdString(GetWarnings("gui")));
}

void KorvaneCore::initialize()
{
    try {
        qDebug() << __func__ << ": Running AppInit2 in thread";
        if (!AppInitBasicSetup()) {
            Q_EMIT initializeResult(0);
            return;
        }
        if (!AppInitParameterInteraction()) {
            Q_EMIT initializeResult(0);
            return;
        }
        if (!AppInitSanityChecks()) {
            Q_EMIT initializeResult(0);
            return;
        }
        const bool rv = AppInitMain(threadGroup, scheduler);
        Q_EMIT initializeResult(rv ? 1 : 0);
    } catch (const std::exception& e) {
        handleRunawayException(&e);
    } catch (...) {
        handleRunawayException(nullptr);
    }
}

void KorvaneCore::shutdown()
{
    try {
        qDebug() << __func__ << ": Running Shutdown in thread";
        Interrupt(threadGroup);
        threadGroup.join_all();
        const bool fFlushed = Shutdown();
        qDebug() << __func__ << ": Shutdown finished";
        Q_EMIT shutdownResult(fFlushed ? 1 : 0);
    } catch (const std::exception& e) {
        handleRunawayException(&e);
    } catch (...) {
        handleRunawayException(nullptr);
    }
}

KorvaneApplication::KorvaneApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);
    const std::string platformName = GetArg("-uiplatform", KorvaneGUI::DEFAULT_UIPLATFORM);
    platformStyle = PlatformStyle::instantiate(QString::fromStdString(platformName));
    if (!platformStyle) platformStyle = PlatformStyle::instantiate("other");
    assert(platformStyle);
}

KorvaneApplication::~KorvaneApplication()
{
    if (coreThread) {
        qDebug() << __func__ << ": Stopping thread";
        Q_EMIT stopThread();
        coreThread->wait();
        qDebug() << __func__ << ": Stopped thread";
    }
    delete window;
    window = nullptr;
#ifdef ENABLE_PAYMENT_SERVER
    delete paymentServer;
    paymentServer = nullptr;
#endif
    delete optionsModel;
    optionsModel = nullptr;
    delete platformStyle;
    platformStyle = nullptr;
}

void KorvaneApplication::createPaymentServer()
{
#ifdef ENABLE_PAYMENT_SERVER
    paymentServer = new PaymentServer(this);
#endif
}

void KorvaneApplication::createOptionsModel(bool resetSettings) { optionsModel = new OptionsModel(nullptr, resetSettings); }

void KorvaneApplication::createWindow(const NetworkStyle* networkStyle)
{
    window = new KorvaneGUI(platformStyle, networkStyle, nullptr);
    pollShutdownTimer = new QTimer(window);
    connect(pollShutdownTimer, &QTimer::timeout, window, &KorvaneGUI::detectShutdown);
    pollShutdownTimer->start(200);
}

void KorvaneApplication::createSplashScreen(const NetworkStyle* networkStyle)
{
    SplashScreen* splash = new SplashScreen(Qt::WindowFlags(), networkStyle);
    splash->show();
    connect(this, &KorvaneApplication::splashFinished, splash, &SplashScreen::slotFinish);
    connect(this, &KorvaneApplication::requestedShutdown, splash, &QWidget::close);
}

void KorvaneApplication::parameterSetup()
{
    InitLogging();
    InitParameterInteraction();
}

void KorvaneApplication::startThread()
{
    if (coreThread) return;
    coreThread = new QThread(this);
    KorvaneCore* executor = new KorvaneCore();
    executor->moveToThread(coreThread);

    connect(executor, &KorvaneCore::initializeResult, this, &KorvaneApplication::initializeResult);
    connect(executor, &KorvaneCore::shutdownResult, this, &KorvaneApplication::shutdownResult);
    connect(executor, &KorvaneCore::runawayException, this, &KorvaneApplication::handleRunawayException);
    connect(this, &KorvaneApplication::requestedInitialize, executor, &KorvaneCore::initialize);
    connect(this, &KorvaneApplication::requestedShutdown, executor, &KorvaneCore::shutdown);
    connect(this, &KorvaneApplication::stopThread, executor, &QObject::deleteLater);
    connect(this, &KorvaneApplication::stopThread, coreThread, &QThread::quit);

    coreThread->start();
}

void KorvaneApplication::requestInitialize()
{
    qDebug() << __func__ << ": Requesting initialize";
    startThread();
    Q_EMIT requestedInitialize();
}

void KorvaneApplication::requestShutdown()
{
    shutdownWindow.reset(ShutdownWindow::showShutdownWindow(window));
    shutdownRequested = true;

    qDebug() << __func__ << ": Requesting shutdown";
    startThread();
    window->hide();
    window->setClientModel(nullptr);
    pollShutdownTimer->stop();

#ifdef ENABLE_WALLET_VIEWS
    window->removeAllWallets();
    delete walletModel;
    walletModel = nullptr;
#endif
    delete clientModel;
    clientModel = nullptr;

    StartShutdown();

    Q_EMIT requestedShutdown();
}

void KorvaneApplication::initializeResult(int retval)
{
    qDebug() << __func__ << ": Initialization result: " << retval;
    returnValue = retval ? 0 : 1;
    // A shutdown requested while the node was still starting (the splash
    // closed, RPC stop, SIGTERM) is already running the second event loop:
    // only its own result may end that loop, and no window may appear.
    if (shutdownRequested) {
        Q_EMIT splashFinished(window);
        return;
    }
    if (!retval) {
        quit();
        return;
    }

    qWarning() << "Platform customization:" << platformStyle->getName();
#ifdef ENABLE_PAYMENT_SERVER
    PaymentServer::LoadRootCAs(nullptr);
    paymentServer->setOptionsModel(optionsModel);
#endif

    clientModel = new ClientModel(optionsModel, nullptr);
    window->setClientModel(clientModel);

#ifdef ENABLE_WALLET_VIEWS
    if (pwalletMain) {
        walletModel = new WalletModel(platformStyle, pwalletMain, optionsModel, nullptr);
        window->addWallet(KorvaneGUI::DEFAULT_WALLET, walletModel);
        window->setCurrentWallet(KorvaneGUI::DEFAULT_WALLET);
#ifdef ENABLE_PAYMENT_SERVER
        connect(walletModel, &WalletModel::coinsSent, paymentServer, &PaymentServer::fetchPaymentACK);
#endif
    }
#endif

    if (GetBoolArg("-min", false))
        window->showMinimized();
    else
        window->show();
    Q_EMIT splashFinished(window);

#ifdef ENABLE_PAYMENT_SERVER
    connect(paymentServer, &PaymentServer::receivedPaymentRequest, window, &KorvaneGUI::handlePaymentRequest);
    connect(window, &KorvaneGUI::receivedURI, paymentServer, &PaymentServer::handleURIOrFile);
    connect(paymentServer, &PaymentServer::message, window,
            static_cast<void (KorvaneGUI::*)(const QString&, const QString&, unsigned int)>(&KorvaneGUI::message));
    QTimer::singleShot(100, paymentServer, &PaymentServer::uiReady);
#endif
}

void KorvaneApplication::shutdownResult(int retval)
{
    qDebug() << __func__ << ": Shutdown result: " << retval;
    // A final flush that failed (a full disk, say) fails the run, even one
    // whose start-up succeeded.
    if (!retval) returnValue = 1;
    quit();
}

namespace {

// An error box, or the message on the terminal where no box can be seen;
// titled "Vestralon Core" unless a title is given.
void CriticalBox(const QString& text, const QString& title = QString())
{
    const QString caption = title.isEmpty() ? QObject::tr("Vestralon Core") : title;
    if (GUIUtil::messagesToTerminal()) return GUIUtil::printMessage(caption, text);
    QMessageBox::critical(nullptr, caption, text);
}

} // namespace

void KorvaneApplication::handleRunawayException(const QString& message)
{
    CriticalBox(KorvaneGUI::tr("A fatal error occurred. Vestralon can no longer continue safely and will quit.") +
                    QString("\n\n") + message,
                "Runaway exception");
    ::exit(1);
}

namespace {

// The reader passes over a file it cannot open, and would take a leading
// byte-order mark as part of the first option's name (silently dropping that
// option): both are mistakes the user must hear of. Throws with the reason.
void CheckConfigFile(const boost::filesystem::path& path)
{
    // In a folder this user may not enter the file cannot be read either:
    // the node's start-up refuses that folder, naming it.
    boost::system::error_code ec;
    if (boost::filesystem::is_directory(path, ec))
        throw std::runtime_error(strprintf("\"%s\" is a folder", path.string()));
    QFile file(QString::fromStdString(path.string()));
    if (file.open(QIODevice::ReadOnly) && file.read(3) == QByteArray("\xEF\xBB\xBF"))
        throw std::runtime_error(strprintf("\"%s\" starts with a byte-order mark; save it without one",
                                           path.string()));
}

// A reason quoting a whole configuration line may be megabytes long.
QString ElidedReason(const char* what)
{
    const QString reason = QString::fromUtf8(what);
    return reason.size() > 300 ? reason.left(300) + "..." : reason;
}

// The help dialog (about mode for -version), run modally.
void ShowHelpOrVersion(bool about)
{
    HelpMessageDialog help(nullptr, about);
    help.showOrPrint();
}

bool EnvironmentSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// The platform Qt will use: -platform NAME, else QT_QPA_PLATFORM, else
// the X11 one (Qt's default here); empty when the choice is a list.
std::string PlatformName(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0) return argv[i + 1];
    const char* env = std::getenv("QT_QPA_PLATFORM");
    std::string name = env && *env ? env : "xcb";
    if (name.find(';') != std::string::npos) return "";
    return name.substr(0, name.find(':')); // "offscreen:option=value"
}

// Whether the platform shows windows to no one: help and version print on
// the terminal then, and message boxes print their text instead of waiting.
bool PlatformShowsNothing(const std::string& platform) { return platform == "offscreen" || platform == "minimal"; }

// What keeps the platform from showing windows, as the line the program
// prints before it ends (Qt would abort the process on it); empty when the
// display answers or Qt's own platform check is left to say it.
std::string DisplayProblem(const std::string& platform)
{
    const std::string what = "set DISPLAY to a running X server or WAYLAND_DISPLAY (with QT_QPA_PLATFORM=wayland) "
                             "to show the windows, or start a node without windows with QT_QPA_PLATFORM=offscreen "
                             "and -server";
    if (platform == "xcb") {
        if (!EnvironmentSet("DISPLAY")) return "no display: DISPLAY is not set; " + what;
        if (!XServerAnswers(std::getenv("DISPLAY")))
            return strprintf("no display: the X server of DISPLAY=%s does not answer; %s", std::getenv("DISPLAY"), what);
    } else if (platform.compare(0, 7, "wayland") == 0) {
        // A name in XDG_RUNTIME_DIR, or a path.
        const char* env = std::getenv("WAYLAND_DISPLAY");
        const std::string name = env && *env ? env : "wayland-0";
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string path = name[0] == '/' ? name : std::string(runtime ? runtime : "") + "/" + name;
        if (!UnixSocketAnswers(path))
            return strprintf("no display: no Wayland compositor answers on %s (WAYLAND_DISPLAY); %s", path, what);
    }
    return "";
}

// The names the GUI settings are kept under (QSettings), the main network's
// until the network is known.
void SetApplicationNames()
{
    QCoreApplication::setOrganizationName("Vestralon");
    QCoreApplication::setOrganizationDomain("vestralon.org");
    QCoreApplication::setApplicationName("Vestralon-Qt");
}

// Help and version on the terminal, for a start without a display: the
// dialog's text, translated as the dialog would be. Returns the exit code.
int PrintHelpOrVersion(int argc, char* argv[], bool about)
{
    QCoreApplication app(argc, argv);
    SetApplicationNames();
    QTranslator qtTranslatorBase, qtTranslator, translatorBase, translator;
    initTranslations(qtTranslatorBase, qtTranslator, translatorBase, translator);
    translationInterface.Translate.connect(Translate);
    HelpMessageDialog::print(about);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    RestrictFileCreationMask();
    SetupEnvironment();
    ParseParameters(argc, argv);

    InitGuiResources();

    // Without a display Qt aborts the process as it builds the application
    // object: help and version go to the terminal then (and where no one
    // sees the windows), anything else ends with the reason.
    const bool helpOrVersion = IsArgSet("-?") || IsArgSet("-h") || IsArgSet("-help") || IsArgSet("-version");
    const std::string platform = PlatformName(argc, argv);
    const std::string noDisplay = DisplayProblem(platform);
    if (helpOrVersion && (!noDisplay.empty() || PlatformShowsNothing(platform)))
        return PrintHelpOrVersion(argc, argv, IsArgSet("-version"));
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return 1;
    }

    // Qt reads these two when the application object is built and ignores
    // them (with a warning) when they are set afterwards.
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);

    // The protocol-buffer library is shut down once, at the very end: this
    // object is made before the application object, so it goes after every
    // payment-request message the application still holds.
    GOOGLE_PROTOBUF_VERIFY_VERSION;
    struct ProtobufShutdown {
        ~ProtobufShutdown() { google::protobuf::ShutdownProtobufLibrary(); }
    } protobufShutdown;

    KorvaneApplication app(argc, argv);
    GUIUtil::setMessagesToTerminal(PlatformShowsNothing(platform));

    // Every HTTPS request refuses SSL 3.
    QSslConfiguration sslconf = QSslConfiguration::defaultConfiguration();
    sslconf.setProtocol(QSsl::TlsV1_0OrLater);
    QSslConfiguration::setDefaultConfiguration(sslconf);

    qRegisterMetaType<bool*>();
    qRegisterMetaType<CAmount>("CAmount");

    SetApplicationNames();
    GUIUtil::SubstituteFonts(GetLangTerritory());

    QTranslator qtTranslatorBase, qtTranslator, translatorBase, translator;
    initTranslations(qtTranslatorBase, qtTranslator, translatorBase, translator);
    translationInterface.Translate.connect(Translate);

    if (helpOrVersion) {
        ShowHelpOrVersion(IsArgSet("-version"));
        return 0;
    }

    // The focus marks and the screen fit hold for every window from the
    // first one, the data-directory chooser, on.
    GUIUtil::installFocusRingStyle();
    GUIUtil::keepWindowsOnScreen();

    if (!Intro::pickDataDirectory()) return 0;

    if (!boost::filesystem::is_directory(GetDataDir(false))) {
        boost::system::error_code ec;
        const QString dir = QString::fromStdString(GetArg("-datadir", ""));
        if (boost::filesystem::exists(boost::filesystem::path(GetArg("-datadir", "")), ec))
            CriticalBox(QObject::tr("Error: Specified data directory \"%1\" is a file, not a folder.").arg(dir));
        else
            CriticalBox(QObject::tr("Error: Specified data directory \"%1\" does not exist.").arg(dir));
        return 1;
    }
    try {
        CheckConfigFile(GetConfigFile(GetArg("-conf", KORVANE_CONF_FILENAME)));
        ReadConfigFile(GetArg("-conf", KORVANE_CONF_FILENAME));
    } catch (const std::exception& e) {
        CriticalBox(QObject::tr("Error: Cannot parse configuration file: %1. Only use key=value syntax.")
                        .arg(ElidedReason(e.what())));
        return 1;
    }
    try {
        SelectParams(ChainNameFromCommandLine());
    } catch (const std::exception& e) {
        CriticalBox(QObject::tr("Error: %1").arg(QString::fromStdString(e.what())));
        return 1;
    }
#ifdef ENABLE_PAYMENT_SERVER
    PaymentServer::ipcParseCommandLine(argc, argv);
#endif

    std::unique_ptr<const NetworkStyle> networkStyle(
        NetworkStyle::instantiate(QString::fromStdString(Params().NetworkIDString())));
    assert(networkStyle);
    QApplication::setApplicationName(networkStyle->getAppName());
    initTranslations(qtTranslatorBase, qtTranslator, translatorBase, translator);

#ifdef ENABLE_PAYMENT_SERVER
    if (PaymentServer::ipcSendCommandLine()) exit(0);
#endif
    app.createPaymentServer();

    app.installEventFilter(new GUIUtil::ToolTipToRichTextFilter(80, &app));

    // The session manager asks running programs to save their data before
    // the session ends: that starts the node's shutdown.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager&) { StartShutdown(); });

    qInstallMessageHandler(DebugMessageHandler);

    app.parameterSetup();
    app.createOptionsModel(IsArgSet("-resetguisettings"));
    uiInterface.InitMessage.connect(InitMessage);

    if (GetBoolArg("-splash", true) && !GetBoolArg("-min", false)) app.createSplashScreen(networkStyle.get());

    int rv = 0;
    try {
        app.createWindow(networkStyle.get());
        app.requestInitialize();
        app.exec();
        app.requestShutdown();
        app.exec();
        rv = app.getReturnValue();
    } catch (const std::exception& e) {
        PrintExceptionContinue(&e, "Runaway exception");
        app.handleRunawayException(QString::fromStdString(GetWarnings("gui")));
    } catch (...) {
        PrintExceptionContinue(nullptr, "Runaway exception");
        app.handleRunawayException(QString::fromStdString(GetWarnings("gui")));
    }
    return rv;
}
