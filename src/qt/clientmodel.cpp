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

#include <algorithm>

namespace {

// Carries the node's state and notifications to the window as Qt signals. Handlers connected to
// uiInterface post queued calls, so the Qt signals fire on the model's thread. Tip changes first
// pass a throttle: during initial download it lets one of each kind through per interval and holds
// the newest of the others for a single-shot timer. The held tips are guarded by a mutex; the last
// emission times and cached header tip are read without it. Pool size and traffic totals are
// polled by a timer, while the getters ask the node directly, in part under cs_main.
std::atomic<int64_t> nLastHeaderTipUpdateNotification{0};
// Both times are process-wide, so several models would share one throttle. Zero means no recent
// emission: against the real clock the next tip then passes at once.
std::atomic<int64_t> nLastBlockTipUpdateNotification{0};
// Null selects the real clock; ThrottleNow() makes the choice on each call.
std::atomic<ClientModel::MillisClock> g_throttle_clock{nullptr};

// Tip notifications during initial download: at most one per this many
// milliseconds per kind (a gap of exactly this much is dropped).
constexpr int64_t TIP_THROTTLE_MS = 250;
// A header tip younger than this many target spacings is current.
constexpr int64_t HEADERS_CURRENT_SPACINGS = 24;

// Set during static initialisation, so it marks the start of the process and not the creation of a
// model.
const int64_t nClientStartupTime = GetTime();

// Handlers of uiInterface: they run on the raising thread and only post.
void ShowProgress(ClientModel* model, const std::string& title, int nProgress)
{
    // The method is looked up by name at run time, so renaming it needs a change here too. The
    // title is converted to a QString first, because the queued call outlives the caller's string.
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
    // Unlike the handlers above, this works on the raising thread: the index entry is read there
    // and the throttle decides before anything is posted.
    model->tipChanged(initialSync, pIndex, fHeader);
}

int64_t ThrottleNow()
{
    const ClientModel::MillisClock clock = g_throttle_clock.load(std::memory_order_relaxed);
    return clock ? clock() : GetTimeMillis();
}

} // namespace

void ClientModel::tipChanged(bool initialSync, const CBlockIndex* pIndex, bool fHeader)
{
    // Outside initial download the time is 0 and is stored as such below, so the first tip of a
    // later initial download is not held back.
    const int64_t now = initialSync ? ThrottleNow() : 0;
    std::atomic<int64_t>& nLastUpdateNotification =
        fHeader ? nLastHeaderTipUpdateNotification : nLastBlockTipUpdateNotification;

    if (fHeader) {
        // Cached for every header, also the ones the throttle drops.
        cachedHeaderTipHeight = pIndex->nHeight;
        // Stored before the progress is computed below, which reads these caches and so already
        // counts the new header.
        cachedHeaderTipTime = pIndex->GetBlockTime();
    }
    const int height = pIndex->nHeight;
    const QDateTime blockDate = QDateTime::fromSecsSinceEpoch(pIndex->GetBlockTime());
    const double progress = getVerificationProgress(pIndex);
    // With the last emission at 1000 and now at 1100 this is 100, so the tip is held; at 1251 it
    // is 251 and the tip passes.
    const int64_t sinceLast = now - nLastUpdateNotification.load(std::memory_order_relaxed);

    // Held across the posting as well, so that a direct emission and sendPendingTip() cannot
    // interleave and deliver an older tip after a newer one.
    std::lock_guard<std::mutex> lock(pendingTipMutex);
    PendingTip& pending = pendingTip[fHeader];
    if (!initialSync || sinceLast > TIP_THROTTLE_MS) {
        // This emission is newer than anything held back.
        pending.set = false;
        QMetaObject::invokeMethod(this, "numBlocksChanged", Qt::QueuedConnection, Q_ARG(int, height),
                                  Q_ARG(QDateTime, blockDate), Q_ARG(double, progress), Q_ARG(bool, fHeader));
        nLastUpdateNotification.store(now, std::memory_order_relaxed);
        return;
    }
    // Dropped: hold it as the newest of its kind, to go out when this
    // interval ends unless a later tip gets through first.
    const bool armed = pending.set;
    // Replaces an older held tip: of tips at 1100, 1150 and 1200 only the last goes out.
    pending = PendingTip{true, height, blockDate, progress};
    // Only the first held tip of an interval asks for the timer; later ones just replace the
    // values it will send.
    if (!armed) {
        // 100 ms after the last emission the delay is 251 - 100 = 151 ms, the first moment at
        // which the gap exceeds the limit. The upper bound matters when the clock was set back and
        // sinceLast is negative.
        const int delayMs = int(std::clamp<int64_t>(TIP_THROTTLE_MS + 1 - sinceLast, 1, TIP_THROTTLE_MS + 1));
        // A QTimer must be started from its own thread, hence the queued call instead of a direct
        // start.
        QMetaObject::invokeMethod(this, "armPendingTip", Qt::QueuedConnection, Q_ARG(bool, fHeader),
                                  Q_ARG(int, delayMs));
    }
}

void ClientModel::armPendingTip(bool header, int delayMs)
{
    // The timer may still run for an earlier held tip that a direct emission has since replaced.
    // It is left alone and sends whatever is pending when it fires.
    if (!pendingTipTimer[header]->isActive()) pendingTipTimer[header]->start(delayMs);
}

void ClientModel::sendPendingTip(bool header)
{
    std::lock_guard<std::mutex> lock(pendingTipMutex);
    PendingTip& pending = pendingTip[header];
    // A tip that got through after the timer was armed has cleared this, and sending the held one
    // would take the display back.
    if (!pending.set) return;
    pending.set = false;
    // Queued like every other emission, so it cannot overtake one posted
    // before it; and it opens a new interval of the throttle.
    QMetaObject::invokeMethod(this, "numBlocksChanged", Qt::QueuedConnection, Q_ARG(int, pending.height),
                              Q_ARG(QDateTime, pending.blockDate), Q_ARG(double, pending.progress),
                              Q_ARG(bool, header));
    (header ? nLastHeaderTipUpdateNotification : nLastBlockTipUpdateNotification)
        .store(ThrottleNow(), std::memory_order_relaxed);
}

// The -1 values mark the header caches as not loaded yet. Tables and timers get this object as
// parent, so Qt deletes them with it.
ClientModel::ClientModel(OptionsModel* optionsModelIn, QObject* parent)
    : QObject(parent), cachedHeaderTipHeight(-1), cachedHeaderTipTime(-1), optionsModel(optionsModelIn),
      peerTableModel(nullptr), banTableModel(nullptr), pollTimer(nullptr), pendingTipTimer{nullptr, nullptr}
{
    peerTableModel = new PeerTableModel(this);
    banTableModel = new BanTableModel(this);
    pollTimer = new QTimer(this);
    connect(pollTimer, &QTimer::timeout, this, &ClientModel::updateTimer);
    pollTimer->start(250);
    for (bool header : {false, true}) {
        pendingTipTimer[header] = new QTimer(this);
        pendingTipTimer[header]->setSingleShot(true);
        connect(pendingTipTimer[header], &QTimer::timeout, this, [this, header] { sendPendingTip(header); });
    }
    // Comes last because node threads may call the handlers as soon as they are connected, and the
    // queued calls rely on the tables and timers made above.
    subscribeToCoreSignals();
}

// The connections hold a raw pointer to this object, so they are cut before its members and
// children are destroyed.
ClientModel::~ClientModel() { unsubscribeFromCoreSignals(); }

void ClientModel::SetThrottleClock(MillisClock clock) { g_throttle_clock.store(clock); }

int ClientModel::getNumConnections(unsigned int flags) const
{
    // Flags other than the three handled below leave this at none. Without a connection manager
    // the count is 0.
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
    // With no best header the caches stay at -1, so the next getter call tries again.
    if (pindexBestHeader) {
        cachedHeaderTipHeight = pindexBestHeader->nHeight;
        cachedHeaderTipTime = pindexBestHeader->GetBlockTime();
    }
}

int ClientModel::getHeaderTipHeight() const
{
    // cs_main is taken only while the cache is unset; later calls return the cached value without
    // waiting for the node.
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
    // An empty chain has no tip, so the genesis block's time stands in for it.
    if (chainActive.Tip()) return QDateTime::fromSecsSinceEpoch(chainActive.Tip()->GetBlockTime());
    return QDateTime::fromSecsSinceEpoch(Params().GenesisBlock().GetBlockTime());
}

// A null argument means the active tip and may take cs_main, also through the header getters. With
// a tip given, only cached header values are used, which may still be -1. Without any tip the
// result is 0.0.
double ClientModel::getVerificationProgress(const CBlockIndex* tipIn) const
{
    const CBlockIndex* tip = tipIn;
    if (!tip) {
        LOCK(cs_main);
        tip = chainActive.Tip();
    }
    if (!tip) return 0.0;
    if (!tipIn) return progressFor(tip, getHeaderTipHeight(), getHeaderTipTime());
    // From a node thread (the tip handler): the caches only, no lock.
    return progressFor(tip, cachedHeaderTipHeight, cachedHeaderTipTime);
}

double ClientModel::progressFor(const CBlockIndex* tip, int headerHeight, int64_t headerTime) const
{
    const ChainTxData& data = Params().TxData();
    if (data.nTxCount != 0 || data.dTxRate != 0.0) return GuessVerificationProgress(data, tip);
    // Without transaction statistics the estimate above is 1.0 for any tip;
    // heights tell how far the chain is instead.
    return HeightProgress(tip->nHeight, tip->GetBlockTime(), headerHeight, headerTime, GetTime(),
                          Params().GetConsensus().nPowTargetSpacing);
}

// Tip height divided by the expected height, which is the header height plus blocks estimated from
// the header's age. With tip 1000, header 2000 and a header 100 spacings old: 1000 / 2100, about
// 0.48.
double ClientModel::HeightProgress(int tipHeight, int64_t tipTime, int headerHeight, int64_t headerTime, int64_t now,
                                   int64_t spacing)
{
    if (tipHeight < 0) return 0.0;
    // Covers a header cache that is unset (-1) or behind the block tip; the tip then serves as its
    // own header, so the total is never below the tip height.
    if (headerHeight < tipHeight) {
        headerHeight = tipHeight;
        headerTime = tipTime;
    }
    // The header label and the overlay count a header tip as current below
    // 24 spacings of age; beyond that its age stands for missing blocks.
    int64_t missing = spacing > 0 ? (now - headerTime) / spacing : 0;
    // At a spacing of 60 s, an age of 1439 s divides to 23 and counts as nothing, while 1440 s
    // gives 24 missing blocks. Header times ahead of the clock give zero or less and end up here
    // too.
    if (missing < HEADERS_CURRENT_SPACINGS) missing = 0;
    const double total = double(headerHeight) + double(missing);
    if (total <= 0) return 1.0; // the genesis block, and it is current
    return std::min(1.0, double(tipHeight) / total);
}

// Emits on every tick whether or not anything changed, with current totals and not differences.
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
    // The order matters: both flags can be set during a reindex, which is then reported as such.
    // Connections count only when neither flag is set.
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
    // Both tip signals share one handler; the bound last argument tells a block from a header and
    // so selects the throttle slot.
    coreConnections.push_back(uiInterface.BlockTipUpdated.connect(boost::bind(BlockTipChanged, this, _1, _2, false)));
    coreConnections.push_back(uiInterface.HeaderTipUpdated.connect(boost::bind(BlockTipChanged, this, _1, _2, true)));
}

void ClientModel::unsubscribeFromCoreSignals()
{
    for (boost::signals2::connection& c : coreConnections) c.disconnect();
    // Leaves nothing for a repeated call to disconnect.
    coreConnections.clear();
}
