// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include "qt/trafficgraphwidget.h"

#include "qt/clientmodel.h"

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

TrafficGraphWidget::TrafficGraphWidget(QWidget* parent) : QWidget(parent), sampleTimer(new QTimer(this))
{
    connect(sampleTimer, &QTimer::timeout, this, &TrafficGraphWidget::updateRates);
}

void TrafficGraphWidget::setClientModel(ClientModel* model)
{
    clientModel = model;
    if (model) {
        lastBytesIn = model->getTotalBytesRecv();
        lastBytesOut = model->getTotalBytesSent();
    }
}

int TrafficGraphWidget::getSampleInterval() const { return sampleTimer->interval(); }

void TrafficGraphWidget::setGraphRangeMins(int mins)
{
    rangeMinutes = mins;
    sampleTimer->stop();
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
    sampleTimer->start();
}

void TrafficGraphWidget::updateRates()
{
    if (!clientModel) return;

    const quint64 bytesIn = clientModel->getTotalBytesRecv();
    const quint64 bytesOut = clientModel->getTotalBytesSent();
    const float interval = sampleTimer->interval();
    const float rateIn = (bytesIn - lastBytesIn) / 1024.0f * 1000 / interval;
    const float rateOut = (bytesOut - lastBytesOut) / 1024.0f * 1000 / interval;
    samplesIn.push_front(rateIn);
    samplesOut.push_front(rateOut);
    lastBytesIn = bytesIn;
    lastBytesOut = bytesOut;

    while (samplesIn.size() > GRAPH_SAMPLES) samplesIn.pop_back();
    while (samplesOut.size() > GRAPH_SAMPLES) samplesOut.pop_back();

    float peak = 0;
    for (float f : samplesIn) peak = std::max(peak, f);
    for (float f : samplesOut) peak = std::max(peak, f);
    maxRate = peak;
    update();
}

void TrafficGraphWidget::paintPath(QPainterPath& path, const QQueue<float>& samples) const
{
    const int h = height() - YMARGIN * 2;
    const int w = width() - XMARGIN * 2;
    int x = XMARGIN + w;
    path.moveTo(x, YMARGIN + h);
    for (int i = 0; i < samples.size(); ++i) {
        x = XMARGIN + w - w * i / GRAPH_SAMPLES;
        const int y = YMARGIN + h - int(h * samples.at(i) / maxRate);
        path.lineTo(x, y);
    }
    path.lineTo(x, YMARGIN + h);
}

void TrafficGraphWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (maxRate <= 0) return;

    QColor axisCol(Qt::gray);
    const int h = height() - YMARGIN * 2;
    painter.setPen(axisCol);
    painter.drawLine(XMARGIN, YMARGIN + h, width() - XMARGIN, YMARGIN + h);

    // Decimal scale: major lines every power of ten below the peak.
    const int base = int(std::floor(std::log10(maxRate)));
    const float val = std::pow(10.0f, base);
    const QString units = tr("KB/s");
    const auto heightOf = [&](float rate) { return int(YMARGIN + h - h * rate / maxRate); };

    painter.drawText(XMARGIN, heightOf(val) - 2, QString("%1 %2").arg(val).arg(units));
    for (int k = 1; k * val < maxRate; ++k) {
        const int yy = heightOf(k * val);
        painter.drawLine(XMARGIN, yy, width() - XMARGIN, yy);
    }
    // With few major lines, a finer scale a tenth of the size; every tenth
    // of its lines lies on a major one and is left out.
    if (maxRate / val <= 3.0f) {
        axisCol = axisCol.darker();
        painter.setPen(axisCol);
        const float val2 = std::pow(10.0f, base - 1);
        painter.drawText(XMARGIN, heightOf(val2) - 2, QString("%1 %2").arg(val2).arg(units));
        for (int k = 1; k * val2 < maxRate; ++k) {
            if (k % 10 == 0) continue;
            const int yy = heightOf(k * val2);
            painter.drawLine(XMARGIN, yy, width() - XMARGIN, yy);
        }
    }

    if (!samplesIn.isEmpty()) {
        QPainterPath p;
        paintPath(p, samplesIn);
        painter.fillPath(p, QColor(0, 255, 0, 128));
        painter.setPen(Qt::green);
        painter.drawPath(p);
    }
    if (!samplesOut.isEmpty()) {
        QPainterPath p;
        paintPath(p, samplesOut);
        painter.fillPath(p, QColor(255, 0, 0, 128));
        painter.setPen(Qt::red);
        painter.drawPath(p);
    }
}
