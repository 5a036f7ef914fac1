// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/trafficgraphwidget.h>

#include <qt/clientmodel.h>

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// Space kept free on every side of the plot.
constexpr int XMARGIN = 10;
constexpr int YMARGIN = 10;
} // namespace

// The timer is a child of the widget and dies with it. It is only connected here; clear() starts
// it.
TrafficGraphWidget::TrafficGraphWidget(QWidget* parent) : QWidget(parent), sampleTimer(new QTimer(this))
{
    connect(sampleTimer, &QTimer::timeout, this, &TrafficGraphWidget::updateRates);
}

void TrafficGraphWidget::setClientModel(ClientModel* model)
{
    clientModel = model;
    if (model) {
        // Without this base the first sample would count the whole total so far as one interval's
        // traffic.
        lastBytesIn = model->getTotalBytesRecv();
        lastBytesOut = model->getTotalBytesSent();
    }
}

int TrafficGraphWidget::getSampleInterval() const { return sampleTimer->interval(); }

void TrafficGraphWidget::setGraphRangeMins(int mins)
{
    rangeMinutes = mins;
    sampleTimer->stop();
    // 5 minutes give 300000 / 800 = 375 ms per sample, 1440 minutes give 108000 ms.
    sampleTimer->setInterval(mins * 60 * 1000 / GRAPH_SAMPLES);
    clear();
}

void TrafficGraphWidget::clear()
{
    sampleTimer->stop();
    samplesIn.clear();
    samplesOut.clear();
    maxRate = 0;
    if (clientModel) {
        lastBytesIn = clientModel->getTotalBytesRecv();
        lastBytesOut = clientModel->getTotalBytesSent();
    }
    // Starting after the totals are read lets the first sample cover one full interval.
    sampleTimer->start();
}

void TrafficGraphWidget::updateRates()
{
    if (!clientModel) return;

    // Each total is read once and serves as both this sample's end and the next one's base, so no
    // bytes fall between two samples.
    const quint64 bytesIn = clientModel->getTotalBytesRecv();
    const quint64 bytesOut = clientModel->getTotalBytesSent();
    const float interval = sampleTimer->interval();
    // Bytes per interval become KB/s: 38400 bytes in 375 ms are 37.5 KB, hence 100 KB/s.
    const float rateIn = (bytesIn - lastBytesIn) / 1024.0f * 1000 / interval;
    const float rateOut = (bytesOut - lastBytesOut) / 1024.0f * 1000 / interval;
    samplesIn.push_front(rateIn);
    samplesOut.push_front(rateOut);
    lastBytesIn = bytesIn;
    lastBytesOut = bytesOut;

    while (samplesIn.size() > GRAPH_SAMPLES) samplesIn.pop_back();
    while (samplesOut.size() > GRAPH_SAMPLES) samplesOut.pop_back();

    // Searched afresh over both directions, which share one scale, so the scale shrinks again once
    // an old peak drops out.
    float peak = 0;
    for (float f : samplesIn) peak = std::max(peak, f);
    for (float f : samplesOut) peak = std::max(peak, f);
    maxRate = peak;
    update();
}

// Divides by maxRate, so it must be above zero; paintEvent returns early otherwise.
void TrafficGraphWidget::paintCurve(QPainter& painter, const QQueue<float>& samples, const QColor& fill,
                                    const QColor& outline) const
{
    if (samples.isEmpty()) return;
    QPainterPath path;
    const int h = height() - YMARGIN * 2;
    const int w = width() - XMARGIN * 2;
    int x = XMARGIN + w;
    // Starting and ending on the base line makes the fill reach down to the axis.
    path.moveTo(x, YMARGIN + h);
    for (int i = 0; i < samples.size(); ++i) {
        // Index 0, the newest, lies at the right edge; with w = 400, sample 200 lies 100 pixels
        // left of it. A short history fills only the right part.
        x = XMARGIN + w - w * i / GRAPH_SAMPLES;
        const int y = YMARGIN + h - int(h * samples.at(i) / maxRate);
        path.lineTo(x, y);
    }
    path.lineTo(x, YMARGIN + h);
    painter.fillPath(path, fill);
    painter.setPen(outline);
    painter.drawPath(path);
}

void TrafficGraphWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // With no traffic in range only the background shows; the logarithm and divisions below need a
    // positive peak.
    if (maxRate <= 0) return;

    QColor axisCol(Qt::gray);
    const int h = height() - YMARGIN * 2;
    painter.setPen(axisCol);
    painter.drawLine(XMARGIN, YMARGIN + h, width() - XMARGIN, YMARGIN + h);

    // Decimal scale: major lines every power of ten below the peak.
    const int base = int(std::floor(std::log10(maxRate)));
    // A peak of 250 gives base 2 and lines at 100 and 200; floor also handles peaks below 1, where
    // 0.5 gives 0.1.
    const float val = std::pow(10.0f, base);
    const QString units = tr("KB/s");
    const auto heightOf = [&](float rate) { return int(YMARGIN + h - h * rate / maxRate); };
    // A label at the first step and a line at every multiple below the peak,
    // leaving out every tenth when a major line already holds its place.
    const auto drawScale = [&](float step, bool skipTenths) {
        painter.drawText(XMARGIN, heightOf(step) - 2, QString("%1 %2").arg(step).arg(units));
        for (int k = 1; k * step < maxRate; ++k) {
            if (skipTenths && k % 10 == 0) continue;
            const int yy = heightOf(k * step);
            painter.drawLine(XMARGIN, yy, width() - XMARGIN, yy);
        }
    };

    drawScale(val, false);
    // With few major lines, a finer scale a tenth of the size.
    if (maxRate / val <= 3.0f) {
        // At a peak of 250 the ratio is 2.5, so darker lines follow every 10 KB/s up to 240,
        // except at 100 and 200.
        axisCol = axisCol.darker();
        painter.setPen(axisCol);
        drawScale(std::pow(10.0f, base - 1), true);
    }

    // Outgoing traffic is drawn over incoming traffic.
    paintCurve(painter, samplesIn, QColor(0, 255, 0, 128), Qt::green);
    paintCurve(painter, samplesOut, QColor(255, 0, 0, 128), Qt::red);
}
