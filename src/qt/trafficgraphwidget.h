// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TRAFFICGRAPHWIDGET_H
#define VESTRALON_QT_TRAFFICGRAPHWIDGET_H

#include <QQueue>
#include <QWidget>

class ClientModel;
class QPaintEvent;
class QColor;
class QPainter;
class QTimer;

// The node's incoming (green) and outgoing (red) transfer rates in KB/s
// (1 KB = 1024 bytes) as two filled curves over the chosen range, newest at
// the right. The range always holds GRAPH_SAMPLES samples per direction:
// the sampling period is range minutes × 75 ms. Idle until a range is set;
// then it samples while it exists, also when hidden. GUI thread only.
class TrafficGraphWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int GRAPH_SAMPLES = 800;

    explicit TrafficGraphWidget(QWidget* parent = nullptr);

    // Not owned; may be null (the graph then stays black and takes no
    // samples). The current byte totals become the base of the next sample.
    void setClientModel(ClientModel* model);
    int getGraphRangeMins() const { return rangeMinutes; }

    // For the owner's tests and tooltips: the stored rates, newest first.
    const QQueue<float>& getSamplesIn() const { return samplesIn; }
    const QQueue<float>& getSamplesOut() const { return samplesOut; }
    float getMaxRate() const { return maxRate; }
    int getSampleInterval() const;

public Q_SLOTS:
    // Sets the range (the debug window offers 5 to 1440 minutes) and starts
    // again from no samples.
    void setGraphRangeMins(int mins);
    // Drops every sample and restarts sampling from the current totals.
    void clear();
    // Takes one sample; run by the timer.
    void updateRates();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // One direction's samples as a filled, outlined area; nothing when empty.
    void paintCurve(QPainter& painter, const QQueue<float>& samples, const QColor& fill, const QColor& outline) const;

    QTimer* sampleTimer;
    float maxRate = 0;
    int rangeMinutes = 0;
    QQueue<float> samplesIn;
    QQueue<float> samplesOut;
    quint64 lastBytesIn = 0;
    quint64 lastBytesOut = 0;
    ClientModel* clientModel = nullptr;
};

#endif // VESTRALON_QT_TRAFFICGRAPHWIDGET_H
