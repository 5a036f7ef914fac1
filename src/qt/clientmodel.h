// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_CLIENTMODEL_H
#define VESTRALON_QT_CLIENTMODEL_H

// The GUI's one view of the node: the chain, the memory pool, the
// connections and the build. It turns uiInterface notifications, raised on
// node threads, into signals on the GUI thread (every handler posts a queued
// call and touches nothing else but the atomics below), caches the best
// header's height and time (-1 until known) so views need not take cs_main,
// forwards tip notifications at most once per 250 ms per kind during initial
// download (a dropped one is sent when its interval ends, so the views always
// end on the latest tip), and polls the pool and the traffic totals every
// 250 ms.
//
// Create after node initialisation succeeded; delete before the node shuts
// down. Everything but the handlers runs on the GUI thread. Getters that
// read chain state wait for cs_main; updateTimer waits for the pool's lock;
// none takes two locks at once.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <boost/signals2/connection.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class BanTableModel;
class CBlockIndex;
class OptionsModel;
class PeerTableModel;
class QTimer;

enum BlockSource { BLOCK_SOURCE_NONE, BLOCK_SOURCE_REINDEX, BLOCK_SOURCE_DISK, BLOCK_SOURCE_NETWORK };

enum NumConnections {
    CONNECTIONS_NONE = 0,
    CONNECTIONS_IN = (1U << 0),
    CONNECTIONS_OUT = (1U << 1),
    CONNECTIONS_ALL = (CONNECTIONS_IN | CONNECTIONS_OUT),
};

class ClientModel : public QObject
{
    Q_OBJECT

public:
    explicit ClientModel(OptionsModel* optionsModel, QObject* parent = nullptr);
    ~ClientModel() override;

    OptionsModel* getOptionsModel() { return optionsModel; }
    PeerTableModel* getPeerTableModel() { return peerTableModel; }
    BanTableModel* getBanTableModel() { return banTableModel; }

    // flags 1 inbound, 2 outbound, 3 all; any other value counts nothing.
    int getNumConnections(unsigned int flags = CONNECTIONS_ALL) const;
    int getNumBlocks() const;
    int getHeaderTipHeight() const;
    int64_t getHeaderTipTime() const;
    long getMempoolSize() const;
    size_t getMempoolDynamicUsage() const;
    quint64 getTotalBytesRecv() const;
    quint64 getTotalBytesSent() const;
    // A null tip means the active chain's tip (read under cs_main). Where
    // the chain parameters carry no transaction statistics, the share comes
    // from heights (HeightProgress against the cached header tip).
    double getVerificationProgress(const CBlockIndex* tip) const;

    // The share of the chain a tip at `tipHeight` holds when the header
    // tip is at `headerHeight` with block time `headerTime`: a header tip
    // 24 or more target spacings old counts the blocks that age stands for
    // as still to come. A header tip below the tip (or unknown, -1) is taken
    // to be the tip itself. 1.0 only at the header tip of a current header
    // chain; within 0..1.
    static double HeightProgress(int tipHeight, int64_t tipTime, int headerHeight, int64_t headerTime, int64_t now,
                                 int64_t spacing);
    QDateTime getLastBlockDate() const;
    bool inInitialBlockDownload() const;
    enum BlockSource getBlockSource() const;
    void setNetworkActive(bool active);
    bool getNetworkActive() const;
    QString getStatusBarWarnings() const;
    QString formatFullVersion() const;
    QString formatSubVersion() const;
    bool isReleaseVersion() const;
    QString formatClientStartupTime() const;
    QString dataDir() const;

    // The millisecond clock of the tip throttle, GetTimeMillis by default.
    // A test seam: set before the notifications it should time, restore
    // with nullptr. Process-wide, not for use while the node runs.
    using MillisClock = int64_t (*)();
    static void SetThrottleClock(MillisClock clock);

    // Used by the tip handler (and so reachable from node threads).
    mutable std::atomic<int> cachedHeaderTipHeight;
    mutable std::atomic<int64_t> cachedHeaderTipTime;

    // The throttle of the block-tip (header false) and header-tip handlers;
    // runs on the raising node thread and only posts.
    void tipChanged(bool initialSync, const CBlockIndex* index, bool header);

private:
    OptionsModel* optionsModel;
    PeerTableModel* peerTableModel;
    BanTableModel* banTableModel;
    QTimer* pollTimer;
    std::vector<boost::signals2::connection> coreConnections;

    // The newest tip of each kind (index 1: headers) that the throttle
    // dropped and that no later emission has overtaken; guarded by
    // pendingTipMutex, which is held only to read or replace it and to post.
    struct PendingTip {
        bool set = false;
        int height = 0;
        QDateTime blockDate;
        double progress = 0.0;
    };
    mutable std::mutex pendingTipMutex;
    PendingTip pendingTip[2];
    // Single-shot, GUI thread: each sends its kind's pending tip when the
    // throttle interval that dropped it ends.
    QTimer* pendingTipTimer[2];

    double progressFor(const CBlockIndex* tip, int headerHeight, int64_t headerTime) const;
    void sendPendingTip(bool header);

    // Fills both header caches from pindexBestHeader under cs_main.
    void loadHeaderTipCache() const;
    void subscribeToCoreSignals();
    void unsubscribeFromCoreSignals();

Q_SIGNALS:
    void numConnectionsChanged(int count);
    void numBlocksChanged(int count, const QDateTime& blockDate, double nVerificationProgress, bool header);
    void mempoolSizeChanged(long count, size_t mempoolSizeInBytes);
    void networkActiveChanged(bool networkActive);
    void alertsChanged(const QString& warnings);
    void bytesChanged(quint64 totalBytesIn, quint64 totalBytesOut);
    void message(const QString& title, const QString& message, unsigned int style);
    void showProgress(const QString& title, int nProgress);

public Q_SLOTS:
    void updateTimer();
    void updateNumConnections(int numConnections);
    void updateNetworkActive(bool networkActive);
    void updateAlert();
    void updateBanlist();

private Q_SLOTS:
    // Queued from the tip handler after it stored a dropped tip.
    void armPendingTip(bool header, int delayMs);
};

#endif // VESTRALON_QT_CLIENTMODEL_H
