// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The traffic graph: sample periods per range, rates from a real connection
// manager's byte counters, the 800-sample window, and the painting checked
// on pixels of a rendered image (black ground, the scale's grid rows, the
// two translucent fills with outgoing drawn over incoming).

#include <qt/clientmodel.h>
#include <qt/test/util/guitest.h>
#include <qt/trafficgraphwidget.h>

#include <net/net.h>

#include <QImage>

#include <set>

namespace {

// At a range of 5 minutes a sample spans 375 ms, so 384 bytes make 1 KB/s.
constexpr quint64 BYTES_PER_KBPS = 384;

QImage Render(TrafficGraphWidget& graph)
{
    QImage img(graph.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    graph.render(&img);
    return img;
}

// The rows of column x that are not black, with their colours.
std::map<int, QRgb> LitRows(const QImage& img, int x, int fromY, int toY)
{
    std::map<int, QRgb> rows;
    for (int y = fromY; y <= toY; ++y) {
        const QRgb c = img.pixel(x, y) & 0xFFFFFF;
        if (c != 0) rows[y] = c;
    }
    return rows;
}

bool Near(QRgb c, int r, int g, int b)
{
    return std::abs(qRed(c) - r) <= 3 && std::abs(qGreen(c) - g) <= 3 && std::abs(qBlue(c) - b) <= 3;
}

} // namespace

class TrafficGraphTests : public QObject
{
    Q_OBJECT

    ClientModel* model = nullptr;

    void Traffic(quint64 in, quint64 out)
    {
        g_connman->RecordBytesRecv(in);
        g_connman->RecordBytesSent(out);
    }

private Q_SLOTS:
    void init()
    {
        g_connman.reset(new CConnman(1, 2));
        model = new ClientModel(nullptr);
    }

    void cleanup()
    {
        delete model;
        model = nullptr;
        g_connman.reset();
    }

    void intervals()
    {
        TrafficGraphWidget graph;
        QCOMPARE(graph.getGraphRangeMins(), 0);
        for (auto [mins, ms] : {std::pair{5, 375}, {60, 4500}, {1440, 108000}}) {
            graph.setGraphRangeMins(mins);
            QCOMPARE(graph.getGraphRangeMins(), mins);
            QCOMPARE(graph.getSampleInterval(), ms);
        }
    }

    void sampling()
    {
        TrafficGraphWidget graph;
        Traffic(100000, 100000); // before the model: not counted
        graph.setClientModel(model);
        graph.setGraphRangeMins(5);
        Traffic(1000 * BYTES_PER_KBPS, 100 * BYTES_PER_KBPS);
        graph.updateRates();
        graph.updateRates();
        QCOMPARE(QList<float>(graph.getSamplesIn()), (QList<float>{0, 1000}));
        QCOMPARE(QList<float>(graph.getSamplesOut()), (QList<float>{0, 100}));
        QCOMPARE(graph.getMaxRate(), 1000.0f);

        // 801 samples keep the newest 800; the peak left with the oldest.
        for (int i = 0; i < 799; ++i) graph.updateRates();
        QCOMPARE(graph.getSamplesIn().size(), 800);
        QCOMPARE(graph.getSamplesOut().size(), 800);
        QCOMPARE(graph.getMaxRate(), 0.0f);

        // Clearing drops the samples and starts from the current totals.
        Traffic(5 * BYTES_PER_KBPS, 0);
        graph.updateRates();
        QCOMPARE(graph.getMaxRate(), 5.0f);
        Traffic(7 * BYTES_PER_KBPS, 0);
        graph.clear();
        QVERIFY(graph.getSamplesIn().isEmpty());
        QCOMPARE(graph.getMaxRate(), 0.0f);
        graph.updateRates();
        QCOMPARE(QList<float>(graph.getSamplesIn()), QList<float>{0});

        // Without a model nothing is sampled.
        TrafficGraphWidget idle;
        idle.setGraphRangeMins(5);
        idle.updateRates();
        QVERIFY(idle.getSamplesIn().isEmpty());
    }

    // The grid rows at a column the curves do not reach (one sample only,
    // drawn at the right edge): major lines gray, the finer scale darker.
    void scale_data()
    {
        QTest::addColumn<int>("peak");
        QTest::addColumn<QList<int>>("major");
        QTest::addColumn<QList<int>>("minor");
        // A 200-pixel plot whose base line is row 210.
        QTest::newRow("500: four major lines") << 500 << QList<int>{170, 130, 90, 50} << QList<int>{};
        QList<int> minor;
        for (int k = 1; k < 15; ++k)
            if (k != 10) minor << int(210 - 200.0f * k * 10 / 150);
        QTest::newRow("150: finer scale of 10") << 150 << QList<int>{int(210 - 200.0f * 100 / 150)} << minor;
    }

    void scale()
    {
        QFETCH(int, peak);
        QFETCH(QList<int>, major);
        QFETCH(QList<int>, minor);
        TrafficGraphWidget graph;
        graph.resize(820, 220);
        graph.setClientModel(model);
        graph.setGraphRangeMins(5);
        QVERIFY(Render(graph).pixel(400, 100) == qRgb(0, 0, 0)); // no samples: all black
        Traffic(peak * BYTES_PER_KBPS, 0);
        graph.updateRates();
        const QImage img = Render(graph);
        QCOMPARE(img.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(img.pixel(819, 219), qRgb(0, 0, 0));
        std::map<int, QRgb> expected;
        expected[210] = QColor(Qt::gray).rgb() & 0xFFFFFF; // base line
        for (int y : major) expected[y] = QColor(Qt::gray).rgb() & 0xFFFFFF;
        for (int y : minor) expected[y] = QColor(Qt::gray).darker().rgb() & 0xFFFFFF;
        const std::map<int, QRgb> lit = LitRows(img, 400, 0, 219);
        QCOMPARE(lit, expected);
    }

    void fills()
    {
        TrafficGraphWidget graph;
        graph.resize(820, 220);
        graph.setClientModel(model);
        graph.setGraphRangeMins(5);
        for (int i = 0; i < 800; ++i) {
            Traffic(1000 * BYTES_PER_KBPS, 100 * BYTES_PER_KBPS);
            graph.updateRates();
        }
        const QImage img = Render(graph);
        // Incoming alone: half green over black. Both: half red over that.
        QVERIFY(Near(img.pixel(400, 100), 0, 128, 0));
        QVERIFY(Near(img.pixel(400, 200), 128, 64, 0));
        // A full queue reaches just right of the left margin; outside is black.
        QVERIFY(Near(img.pixel(12, 100), 0, 128, 0));
        QCOMPARE(img.pixel(5, 100), qRgb(0, 0, 0));
        QCOMPARE(img.pixel(400, 5), qRgb(0, 0, 0));
        QCOMPARE(img.pixel(815, 100), qRgb(0, 0, 0));
    }
};

VESTRALON_QTEST_MAIN(TrafficGraphTests)
#include "trafficgraph_tests.moc"
