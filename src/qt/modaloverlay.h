// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_MODALOVERLAY_H
#define VESTRALON_QT_MODALOVERLAY_H

// The translucent panel that slides over the main window's central area
// while the node catches up: blocks left, last block time, progress, the
// progress gained per hour and an estimate of the time left. The estimate
// comes from a history of (time, progress) samples kept here, newest first,
// at most MAX_SAMPLES after an update.
//
// A child of the widget it covers; it follows that widget's size through an
// event filter and stays on top of its siblings. GUI thread only.

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

namespace Ui {
class ModalOverlay;
}

class ModalOverlay : public QWidget
{
    Q_OBJECT

public:
    static constexpr size_t MAX_SAMPLES = 5000;
    // The estimate compares the newest sample with the first one older than
    // this (or with the oldest when none is).
    static constexpr int64_t ESTIMATE_WINDOW_MS = 500 * 1000;

    explicit ModalOverlay(QWidget* parent);
    ~ModalOverlay() override;

    bool isLayerVisible() const { return layerVisible; }

    // For tests: the sample history, newest first.
    const std::vector<std::pair<int64_t, double>>& samples() const { return progressSamples; }

    // The clock tipUpdate and the header estimate read, in milliseconds
    // since the epoch (the local clock by default). A test seam: set before
    // the updates it should time, restore with nullptr. Process-wide.
    using MillisClock = int64_t (*)();
    static void SetClock(MillisClock clock);

public Q_SLOTS:
    void tipUpdate(int count, const QDateTime& blockDate, double nVerificationProgress);
    void setKnownBestHeight(int count, const QDateTime& blockDate);
    void showHide(bool hide = false, bool userRequested = false);
    void toggleVisibility();
    void closeClicked();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    bool event(QEvent* ev) override;

private:
    // Moves the focus out of the panel to the page beneath, if the panel
    // holds the window's focus.
    void giveFocusBack();
    // While the panel is shown the widgets beside it, which it covers, are
    // no Tab stops (their own windows, such as the address books, keep
    // theirs); uncovered, they get back the policies they had.
    void coverPage(bool cover);
    // Fills the per-hour and time-left labels from the sample history.
    void updateEstimate(double progress);

    Ui::ModalOverlay* ui;
    int knownHeaderHeight = 0;
    QDateTime knownHeaderDate;
    std::vector<std::pair<int64_t, double>> progressSamples;
    bool layerVisible = false;
    bool closedByUser = false;
    QList<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> covered;
};

#endif // VESTRALON_QT_MODALOVERLAY_H
