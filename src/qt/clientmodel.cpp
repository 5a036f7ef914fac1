// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/clientmodel.h>

#include <common/chainparams.h>
#include <net/net.h>
#include <node/chain.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <qt/bantablemodel.h>
#include <qt/guiutil.h>
#include <qt/optionsmodel.h>
#include <qt/peertablemodel.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/time.h>
#include <util/ui_interface.h>
#include <util/warnings.h>

#include <QDebug>
#include <QTimer>

#include <boost/bind/bind.hpp>

namespace {

std::atomic<int64_t> nLastHeaderTipUpdateNotification{0};
std::atomic<int64_t> nLastBlockTipUpdateNotification{0};
std::atomic<ClientModel::MillisClock> g_throttle_clock{nullptr};

const int64_t nClientStartupTime = GetTime();

// Handlers of uiInterface: they run on the raising thread and only post.
void ShowProgress(ClientModel* model, const std::string& title, int nProgress)
{
    QMetaObject::invokeMethod(model, "showProgress", Qt::QueuedConnection,
                              Q_ARG(QString, QString::fromStdString(title)), Q_ARG(int, nProgress));
}

void NotifyNumConnectionsChanged(ClientModel* model, int newNumConnections)
{
    QMetaObject::invokeMethod(model, "updateNumConnections", Qt::QueuedConnection, Q_ARG(int, newNumConnections));
}

void NotifyNetworkActiveChanged(ClientModel* model, bool networkActive)
{
    QMetaObject::invokeMethod(model, "updateNetworkActive", Qt::QueuedConnection, Q_ARG(bool, networkActive));
}

void NotifyAlertChanged(ClientModel* model)
{
    qDebug() << "NotifyAlertChanged";
    QMetaObject::invokeMethod(model, "updateAlert", Qt::QueuedConnection);
}

void BannedListChanged(ClientModel* model)
{
    qDebug() << QString("%1: Requesting update for peer banlist").arg("BannedListChanged");
    QMetaObject::invokeMethod(model, "updateBanlist", Qt::QueuedConnection);
}

void BlockTipChanged(ClientModel* model, bool initialSync, const CBlockIndex* pIndex, bool fHeader)
{
    int64_t now = 0;
    if (initialSync) {
        const ClientModel::MillisClock clock = g_throttle_clock.load(std::memory_order_relaxed);
        now = clock ? clock() : GetTimeMillis();
    }
    std::atomic<int64_t>& nLastUpdateNotification =
        fHeader ? nLastHeaderTipUpdateNotification : nLastBlockTipUpdateNotification;

    if (fHeader) {
        // Cached for every header, also the ones the throttle drops.
        model->cachedHeaderTipHeight = pIndex->nHeight;
        model->cachedHeaderTipTime = pIndex->GetBlockTime();
    }
    if (!initialSync || now - nLastUpdateNotification.load(std::memory_order_relaxed) > 250) {
        QMetaObject::invokeMethod(model, "numBlocksChanged", Qt::QueuedConnection, Q_ARG(int, pIndex->nHeight),
                                  Q_ARG(QDateTime, QDateTime::fromSecsSinceEpoch(pIndex->GetBlockTime())),
                                  Q_ARG(double, model->getVerificationProgress(pIndex)), Q_ARG(bool, fHeader));
        nLastUpdateNotification.store(now, std::memory_order_relaxed);
    }
}

} // namespace

ClientModel::ClientModel(OptionsModel* optionsModelIn, QObject* parent)
    : QObject(parent), cachedHeaderTipHeight(-1), cachedHeaderTipTime(-1), optionsModel(optionsModelIn),
      peerTableModel(nullptr), banTableModel(nullptr), pollTimer(nullptr)
{
    peerTableModel = new PeerTableModel(this);
    banTableModel = new BanTableModel(this);
    pollTimer = new QTimer(this);
    connect(pollTimer, &QTimer::timeout, this, &ClientModel::updateTimer);
    pollTimer->start(250);
    subscribeToCoreSignals();
}

ClientModel::~ClientModel() { unsubscribeFromCoreSignals(); }

void ClientModel::SetThrottleClock(MillisClock clock) { g_throttle_clock.store(clock); }

int ClientModel::getNumConnections(unsigned int flags) const
{
    CConnman::NumConnections connections = CConnman::CONNECTIONS_NONE;
    if (flags == CONNECTIONS_IN) connections = CConnman::CONNECTIONS_IN;
    else if (flags == CONNECTIONS_OUT) connections = CConnman::CONNECTIONS_OUT;
    else if (flags == CONNECTIONS_ALL) connections = CConnman::CONNECTIONS_ALL;
    if (g_connman) return int(g_connman->GetNodeCount(connections));
    return 0;
}

int ClientModel::getNumBlocks() const
{
    LOCK(cs_main);
    return chainActive.Height();
}

void ClientModel::loadHeaderTipCache() const
{
    // Not known yet: no header notification has come since the start.
    LOCK(cs_main);
    if (pindexBestHeader) {
        cachedHeaderTipHeight = pindexBestHeader->nHeight;
        cachedHeaderTipTime = pindexBestHeader->GetBlockTime();
    }
}

int ClientModel::getHeaderTipHeight() const
{
    if (cachedHeaderTipHeight == -1) loadHeaderTipCache();
    return cachedHeaderTipHeight;
}

int64_t ClientModel::getHeaderTipTime() const
{
    if (cachedHeaderTipTime == -1) loadHeaderTipCache();
    return cachedHeaderTipTime;
}

long ClientModel::getMempoolSize() const { return long(mempool.size()); }

size_t ClientModel::getMempoolDynamicUsage() const { return mempool.DynamicMemoryUsage(); }

quint64 ClientModel::getTotalBytesRecv() const { return g_connman ? g_connman->GetTotalBytesRecv() : 0; }

quint64 ClientModel::getTotalBytesSent() const { return g_connman ? g_connman->GetTotalBytesSent() : 0; }

QDateTime ClientModel::getLastBlockDate() const
{
    LOCK(cs_main);
    if (chainActive.Tip()) return QDateTime::fromSecsSinceEpoch(chainActive.Tip()->GetBlockTime());
    return QDateTime::fromSecsSinceEpoch(Params().GenesisBlock().GetBlockTime());
}

double ClientModel::getVerificationProgress(const CBlockIndex* tipIn) const
{
    const CBlockIndex* tip = tipIn;
    if (!tip) {
        LOCK(cs_main);
        tip = chainActive.Tip();
    }
    if (!tip) return 0.0;
    return GuessVerificationProgress(Params().TxData(), tip);
}

void ClientModel::updateTimer()
{
    Q_EMIT mempoolSizeChanged(getMempoolSize(), getMempoolDynamicUsage());
    Q_EMIT bytesChanged(getTotalBytesRecv(), getTotalBytesSent());
}

void ClientModel::updateNumConnections(int numConnections) { Q_EMIT numConnectionsChanged(numConnections); }

void ClientModel::updateNetworkActive(bool networkActive) { Q_EMIT networkActiveChanged(networkActive); }

void ClientModel::updateAlert() { Q_EMIT alertsChanged(getStatusBarWarnings()); }

void ClientModel::updateBanlist() { banTableModel->refresh(); }

bool ClientModel::inInitialBlockDownload() const { return IsInitialBlockDownload(); }

enum BlockSource ClientModel::getBlockSource() const
{
    if (fReindex) return BLOCK_SOURCE_REINDEX;
    if (fImporting) return BLOCK_SOURCE_DISK;
    if (getNumConnections(CONNECTIONS_ALL) > 0) return BLOCK_SOURCE_NETWORK;
    return BLOCK_SOURCE_NONE;
}

void ClientModel::setNetworkActive(bool active)
{
    if (g_connman) g_connman->SetNetworkActive(active);
}

bool ClientModel::getNetworkActive() const { return g_connman ? g_connman->GetNetworkActive() : false; }

QString ClientModel::getStatusBarWarnings() const { return QString::fromStdString(GetWarnings("gui")); }

QString ClientModel::formatFullVersion() const { return QString::fromStdString(FormatFullVersion()); }

QString ClientModel::formatSubVersion() const { return QString::fromStdString(strSubVersion); }

bool ClientModel::isReleaseVersion() const { return true; }

QString ClientModel::formatClientStartupTime() const { return QDateTime::fromSecsSinceEpoch(nClientStartupTime).toString(); }

QString ClientModel::dataDir() const { return GUIUtil::boostPathToQString(GetDataDir(true)); }

void ClientModel::subscribeToCoreSignals()
{
    using namespace boost::placeholders;
    coreConnections.push_back(uiInterface.ShowProgress.connect(boost::bind(ShowProgress, this, _1, _2)));
    coreConnections.push_back(uiInterface.NotifyNumConnectionsChanged.connect(boost::bind(NotifyNumConnectionsChanged, this, _1)));
    coreConnections.push_back(uiInterface.NotifyNetworkActiveChanged.connect(boost::bind(NotifyNetworkActiveChanged, this, _1)));
    coreConnections.push_back(uiInterface.NotifyAlertChanged.connect(boost::bind(NotifyAlertChanged, this)));
    coreConnections.push_back(uiInterface.BannedListChanged.connect(boost::bind(BannedListChanged, this)));
    coreConnections.push_back(uiInterface.BlockTipUpdated.connect(boost::bind(BlockTipChanged, this, _1, _2, false)));
    coreConnections.push_back(uiInterface.HeaderTipUpdated.connect(boost::bind(BlockTipChanged, this, _1, _2, true)));
}

void ClientModel::unsubscribeFromCoreSignals()
{
    for (boost::signals2::connection& c : coreConnections) c.disconnect();
    coreConnections.clear();
}
