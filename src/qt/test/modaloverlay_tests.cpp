// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The synchronisation overlay: the rate and time-left estimate from its
// samples (on an injected clock), the 500 s window, the sample cap, the
// answers to a standing, backward or same-millisecond progress (never inf
// or nan), the header estimate, and showing, hiding and parking.

#include <qt/modaloverlay.h>
#include <qt/test/util/guitest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

int64_t g_ms = 1700000000000;
int64_t FakeMillis() { return g_ms; }

QString Text(ModalOverlay& o, const char* name) { return o.findChild<QLabel*>(name)->text(); }

} // namespace

class ModalOverlayTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ModalOverlay::SetClock(FakeMillis); }
    void cleanupTestCase() { ModalOverlay::SetClock(nullptr); }

    void estimates()
    {
        // Each row: tips as (ms after the previous one, progress); the labels
        // after the last one.
        const struct {
            std::vector<std::pair<int64_t, double>> tips;
            const char* perHour;
            const char* timeLeft;
        } rows[] = {
            {{{0, 0.25}, {1000, 0.5}}, "90000.00%", "2 second(s)"},
            // The first sample more than 500 s old is used, not the oldest
            // (one exactly 500 s old is still inside the window).
            {{{0, 0.0}, {100000, 0.05}, {300000, 0.1}, {100000, 0.2}, {400000, 0.3}}, "112.50%", "37 minute(s)"},
            // Standing still: 0 per hour, no finite time left.
            {{{0, 0.4}, {60000, 0.4}}, "0.00%", "Unknown..."},
            // Going backwards (a reindex restarting): no time left either.
            {{{0, 0.6}, {60000, 0.3}}, "-1800.00%", "Unknown..."},
            // Two samples of one millisecond: no rate at all.
            {{{0, 0.1}, {0, 0.2}}, "calculating...", "Unknown..."},
        };
        for (const auto& row : rows) {
            ModalOverlay o(nullptr);
            for (const auto& tip : row.tips) {
                g_ms += tip.first;
                o.tipUpdate(10, QDateTime::fromMSecsSinceEpoch(g_ms), tip.second);
            }
            QCOMPARE(Text(o, "progressIncreasePerH"), QString(row.perHour));
            QCOMPARE(Text(o, "expectedTimeLeft"), QString(row.timeLeft));
            QVERIFY(!Text(o, "progressIncreasePerH").contains("inf"));
            QVERIFY(!Text(o, "progressIncreasePerH").contains("nan"));
        }
    }

    void oneSampleAndTheProgressLabels()
    {
        ModalOverlay o(nullptr);
        o.tipUpdate(5, QDateTime::fromSecsSinceEpoch(1500000000), 0.123456);
        QCOMPARE(Text(o, "percentageProgress"), QString("12.35%"));
        QCOMPARE(o.findChild<QProgressBar*>("progressBar")->value(), 12);
        QCOMPARE(Text(o, "progressIncreasePerH"), QString("calculating..."));
        QCOMPARE(Text(o, "expectedTimeLeft"), QString("calculating..."));
        QCOMPARE(Text(o, "newestBlockDate"), QDateTime::fromSecsSinceEpoch(1500000000).toString());
        QCOMPARE(Text(o, "numberOfBlocksLeft"), QString("Unknown..."));
    }

    void sampleCap()
    {
        ModalOverlay o(nullptr);
        for (int i = 0; i < 5001; ++i) {
            g_ms += 10;
            o.tipUpdate(i, QDateTime::fromMSecsSinceEpoch(g_ms), i / 10000.0);
        }
        QCOMPARE(o.samples().size(), ModalOverlay::MAX_SAMPLES);
        QCOMPARE(o.samples().front().second, 5000 / 10000.0);
        QCOMPARE(o.samples().back().second, 1 / 10000.0);
    }

    void headerEstimate()
    {
        // Regression test: 60 s spacing. A header 23 spacings old is
        // trusted; 24 or more, or a tip above it, gives the syncing text.
        const struct {
            int64_t headerAgeSecs;
            int tip;
            const char* left;
        } rows[] = {
            {23 * 60, 90, "10"},
            {24 * 60, 90, "Unknown. Syncing Headers (100)..."},
            {0, 101, "Unknown. Syncing Headers (100)..."},
            {0, 100, "0"},
        };
        for (const auto& row : rows) {
            ModalOverlay o(nullptr);
            o.setKnownBestHeight(100, QDateTime::fromMSecsSinceEpoch(g_ms - row.headerAgeSecs * 1000));
            o.setKnownBestHeight(50, QDateTime::fromMSecsSinceEpoch(g_ms)); // lower: ignored
            o.tipUpdate(row.tip, QDateTime::fromMSecsSinceEpoch(g_ms), 0.5);
            QCOMPARE(Text(o, "numberOfBlocksLeft"), QString(row.left));
            if (QString(row.left).startsWith("Unknown")) QCOMPARE(Text(o, "expectedTimeLeft"), QString("Unknown..."));
        }
    }

    void showHideAndParking()
    {
        QWidget parent;
        parent.resize(400, 300);
        ModalOverlay o(&parent);
        parent.show();
        QVERIFY(!o.isLayerVisible());
        o.showHide(false, false);
        QVERIFY(o.isLayerVisible());
        QVERIFY(o.isVisible());

        o.findChild<QPushButton*>("closeButton")->click();
        QVERIFY(!o.isLayerVisible());
        o.showHide(false, false); // the user closed it: no automatic showing
        QVERIFY(!o.isLayerVisible());
        o.showHide(false, true);
        QVERIFY(o.isLayerVisible());
        o.toggleVisibility();
        QVERIFY(!o.isLayerVisible());

        // Hidden: a resize parks it just below, sized like the parent.
        QTest::qWait(350); // the slide ends
        parent.resize(500, 320);
        QCOMPARE(o.size(), QSize(500, 320));
        QCOMPARE(o.pos(), QPoint(0, 320));

        // A new sibling does not cover it.
        QWidget* sibling = new QWidget(&parent);
        sibling->show();
        QCOMPARE(parent.children().last(), static_cast<QObject*>(&o));
    }
};

#include "modaloverlay_tests.moc"

VESTRALON_QTEST_MAIN(ModalOverlayTests)
