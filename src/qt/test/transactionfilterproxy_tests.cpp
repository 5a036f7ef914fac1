// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The history filter over a small source model that answers the history
// table's roles: every filter alone and their order, the search text found
// anywhere in an address or a label in either case, the amount taken by its
// absolute value, conflicted rows hidden while abandoned ones stay, both
// date ends inclusive, and the row limit capping only the reported count.

#include <qt/test/util/guitest.h>

#include <qt/transactionfilterproxy.h>
#include <qt/transactionrecord.h>
#include <qt/transactiontablemodel.h>
#include <util/amount.h>

#include <QStandardItemModel>

Q_DECLARE_METATYPE(std::function<void(TransactionFilterProxy&)>)

namespace {

struct Row {
    int type;
    qint64 time;
    bool watchOnly;
    QString address;
    QString label;
    qint64 amount;
    int status;
};

const qint64 T0 = 1798761600; // 2027-01-01 00:00:00 UTC

QList<Row> Rows()
{
    using R = TransactionRecord;
    using S = TransactionRecordStatus;
    return {
        {R::ReceivedWithAddress, T0, false, "mAbcdEFgh", "Rent from MoRITZ", 150000000, S::Confirmed},       // 0
        {R::SentToAddress, T0 + 3600, false, "mXyz", "", -100000000, S::Confirming},                           // 1
        {R::SentToAddress, T0 + 7200, true, "mWatch", "cold store", -50000000, S::Unconfirmed},                 // 2
        {R::Mined, T0 + 86400, false, "mMine", "", 2300000000, S::Immature},                                    // 3
        {R::PaymentToSelf, T0 + 2 * 86400, false, "", "", -100000, S::Conflicted},                              // 4
        {R::SentToAddress, T0 + 3 * 86400, false, "mAband", "", -20000000, S::Abandoned},                       // 5
        {R::ReceivedFromOther, T0 + 4 * 86400, true, "Alice", "", 99999999, S::Confirmed},                      // 6
    };
}

// A source model whose column 0 answers the history roles.
QStandardItemModel* Source(QObject* parent)
{
    QStandardItemModel* m = new QStandardItemModel(0, 1, parent);
    for (const Row& r : Rows()) {
        QStandardItem* it = new QStandardItem();
        it->setData(r.type, TransactionTableModel::TypeRole);
        it->setData(QDateTime::fromTime_t((uint)r.time), TransactionTableModel::DateRole);
        it->setData(r.watchOnly, TransactionTableModel::WatchonlyRole);
        it->setData(r.address, TransactionTableModel::AddressRole);
        it->setData(r.label, TransactionTableModel::LabelRole);
        it->setData(r.amount, TransactionTableModel::AmountRole);
        it->setData(r.status, TransactionTableModel::StatusRole);
        m->appendRow(it);
    }
    return m;
}

// The source rows the proxy accepts, in source order.
QList<int> Accepted(const TransactionFilterProxy& proxy)
{
    QList<int> rows;
    for (int i = 0; i < proxy.rowCount(); i++) rows << proxy.mapToSource(proxy.index(i, 0)).row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

class TransactionFilterProxyTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filters_data()
    {
        QTest::addColumn<std::function<void(TransactionFilterProxy&)>>("setup");
        QTest::addColumn<QList<int>>("expected");
        using P = TransactionFilterProxy;
        using R = TransactionRecord;
        auto add = [](const char* name, std::function<void(P&)> f, QList<int> rows) {
            QTest::newRow(name) << f << rows;
        };
        add("defaults accept every row", [](P&) {}, {0, 1, 2, 3, 4, 5, 6});
        // Two letters in lower case inside an upper-case label.
        add("search inside a label, any case", [](P& p) { p.setAddressPrefix("ri"); }, {0});
        add("search inside an address", [](P& p) { p.setAddressPrefix("CDef"); }, {0});
        add("search in a label of a watch-only row", [](P& p) { p.setAddressPrefix("STORE"); }, {2});
        add("empty search accepts all", [](P& p) { p.setAddressPrefix(""); }, {0, 1, 2, 3, 4, 5, 6});
        // One coin: -1 coin passes by its absolute value, 0.99999999 does not.
        add("minimum amount by absolute value", [](P& p) { p.setMinAmount(DORNIELS_PER_COIN); }, {0, 1, 3});
        add("type mask 0 rejects all", [](P& p) { p.setTypeFilter(0); }, {});
        add("type mask of sends",
            [](P& p) { p.setTypeFilter(P::TYPE(R::SentToAddress) | P::TYPE(R::SentToOther)); }, {1, 2, 5});
        add("only watch-only", [](P& p) { p.setWatchOnlyFilter(P::WatchOnlyFilter_Yes); }, {2, 6});
        add("no watch-only", [](P& p) { p.setWatchOnlyFilter(P::WatchOnlyFilter_No); }, {0, 1, 3, 4, 5});
        add("inactive hidden: conflicted goes, abandoned stays", [](P& p) { p.setShowInactive(false); },
            {0, 1, 2, 3, 5, 6});
        // Both ends inclusive.
        add("date range inclusive",
            [](P& p) { p.setDateRange(QDateTime::fromTime_t(T0 + 3600), QDateTime::fromTime_t(T0 + 86400)); },
            {1, 2, 3});
        add("date range empty", [](P& p) { p.setDateRange(QDateTime::fromTime_t(T0 + 1), QDateTime::fromTime_t(T0 + 2)); },
            {});
        add("filters combine",
            [](P& p) {
                p.setWatchOnlyFilter(P::WatchOnlyFilter_No);
                p.setMinAmount(50000000);
                p.setShowInactive(false);
            },
            {0, 1, 3});
    }

    void filters()
    {
        QFETCH(std::function<void(TransactionFilterProxy&)>, setup);
        QFETCH(QList<int>, expected);
        TransactionFilterProxy proxy;
        proxy.setSourceModel(Source(&proxy));
        setup(proxy);
        QCOMPARE(Accepted(proxy), expected);
    }

    void defaultsAndConstants()
    {
        QCOMPARE(TransactionFilterProxy::MIN_DATE.toTime_t(), 0u);
        QCOMPARE(TransactionFilterProxy::MAX_DATE.toTime_t(), 4294967295u);
        QCOMPARE(TransactionFilterProxy::ALL_TYPES, 0xFFFFFFFFu);
        QCOMPARE(TransactionFilterProxy::TYPE(TransactionRecord::PaymentToSelf), 64u);
    }

    void limitCapsOnlyTheCount()
    {
        TransactionFilterProxy proxy;
        QStandardItemModel* src = Source(&proxy);
        // Twelve accepted rows in all.
        for (int i = 0; i < 5; i++) src->appendRow(src->item(0)->clone());
        proxy.setSourceModel(src);
        QCOMPARE(proxy.rowCount(), 12);
        proxy.setLimit(5);
        QCOMPARE(proxy.rowCount(), 5);
        // The rows past the limit still exist in the proxy.
        QVERIFY(proxy.mapFromSource(src->index(11, 0)).isValid());
        proxy.setLimit(-1);
        QCOMPARE(proxy.rowCount(), 12);
        // The limit only caps: fewer accepted rows report their own count.
        proxy.setLimit(5);
        proxy.setTypeFilter(TransactionFilterProxy::TYPE(TransactionRecord::Mined));
        QCOMPARE(proxy.rowCount(), 1);
    }

    void newestFirstWithLimit()
    {
        // The overview's use: date column sorted descending, five rows.
        TransactionFilterProxy proxy;
        QStandardItemModel* src = Source(&proxy);
        for (int i = 0; i < src->rowCount(); i++)
            src->item(i)->setData((qint64)src->item(i)->data(TransactionTableModel::DateRole).toDateTime().toTime_t(),
                                  Qt::EditRole);
        proxy.setSourceModel(src);
        proxy.setLimit(5);
        proxy.setSortRole(Qt::EditRole);
        proxy.setShowInactive(false);
        proxy.sort(0, Qt::DescendingOrder);
        QList<int> rows;
        for (int i = 0; i < proxy.rowCount(); i++) rows << proxy.mapToSource(proxy.index(i, 0)).row();
        QCOMPARE(rows, (QList<int>{6, 5, 3, 2, 1}));
    }
};

VESTRALON_QTEST_MAIN(TransactionFilterProxyTests)
#include "transactionfilterproxy_tests.moc"
