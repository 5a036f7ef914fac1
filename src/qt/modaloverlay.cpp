// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/modaloverlay.h>
#include "ui_modaloverlay.h"

#include <qt/guiutil.h>

#include <common/chainparams.h>

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QResizeEvent>

#include <cmath>

namespace {

int64_t LocalMillis() { return QDateTime::currentMSecsSinceEpoch(); }

ModalOverlay::MillisClock g_clock = LocalMillis;

} // namespace

void ModalOverlay::SetClock(MillisClock clock) { g_clock = clock ? clock : LocalMillis; }

ModalOverlay::ModalOverlay(QWidget* parent) : QWidget(parent), ui(new Ui::ModalOverlay)
{
    ui->setupUi(this);
    // On a small screen at a large scale the texts and the progress scroll
    // (Tab to Hide brings it into view).
    GUIUtil::makeScrollable(ui->contentWidget);
    connect(ui->closeButton, &QPushButton::clicked, this, &ModalOverlay::closeClicked);
    if (parent) {
        parent->installEventFilter(this);
        raise();
    }
    progressSamples.clear();
    setVisible(false);
}

ModalOverlay::~ModalOverlay() { delete ui; }

bool ModalOverlay::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == parent()) {
        if (ev->type() == QEvent::Resize) {
            QResizeEvent* rev = static_cast<QResizeEvent*>(ev);
            resize(rev->size());
            if (!layerVisible) setGeometry(0, height(), width(), height());
        } else if (ev->type() == QEvent::ChildAdded) {
            raise();
        }
    }
    return QWidget::eventFilter(obj, ev);
}

bool ModalOverlay::event(QEvent* ev)
{
    if (ev->type() == QEvent::ParentAboutToChange) {
        if (parent()) parent()->removeEventFilter(this);
    } else if (ev->type() == QEvent::ParentChange) {
        if (parent()) {
            parent()->installEventFilter(this);
            raise();
        }
    }
    return QWidget::event(ev);
}

void ModalOverlay::setKnownBestHeight(int count, const QDateTime& blockDate)
{
    if (count > knownHeaderHeight) {
        knownHeaderHeight = count;
        knownHeaderDate = blockDate;
    }
}

void ModalOverlay::updateEstimate(double progress)
{
    const int64_t now = progressSamples.front().first;
    const double p0 = progressSamples.front().second;
    size_t i = 1;
    while (i + 1 < progressSamples.size() && now - progressSamples[i].first <= ESTIMATE_WINDOW_MS) ++i;
    const double delta = p0 - progressSamples[i].second;
    const int64_t dt = now - progressSamples[i].first;

    // Two samples of the same millisecond give no rate at all; a progress
    // that stood still or went back (a reorganisation, a reindex restart)
    // gives no finite time left. Both stay "Unknown..." rather than show
    // inf or nan, or cast an infinite double to an integer.
    if (dt <= 0) {
        ui->expectedTimeLeft->setText(tr("Unknown..."));
        return;
    }
    const double perHour = delta / double(dt) * 1000 * 3600;
    ui->progressIncreasePerH->setText(QString::number(perHour * 100, 'f', 2) + "%");
    const double remainingMs = (1.0 - progress) / delta * double(dt);
    if (delta <= 0 || !std::isfinite(remainingMs) || remainingMs < 0 || remainingMs > 9.2e18) {
        ui->expectedTimeLeft->setText(tr("Unknown..."));
        return;
    }
    ui->expectedTimeLeft->setText(GUIUtil::formatNiceTimeOffset(int64_t(remainingMs) / 1000));
}

void ModalOverlay::tipUpdate(int count, const QDateTime& blockDate, double nVerificationProgress)
{
    const int64_t nowMs = g_clock();
    progressSamples.insert(progressSamples.begin(), std::make_pair(nowMs, nVerificationProgress));

    if (progressSamples.size() >= 2) {
        updateEstimate(nVerificationProgress);
        if (progressSamples.size() > MAX_SAMPLES) progressSamples.resize(MAX_SAMPLES);
    }

    ui->newestBlockDate->setText(blockDate.toString());
    ui->percentageProgress->setText(QString::number(nVerificationProgress * 100, 'f', 2) + "%");
    ui->progressBar->setValue(int(nVerificationProgress * 100));

    if (!knownHeaderDate.isValid()) return;

    const int64_t spacing = Params().GetConsensus().nPowTargetSpacing;
    const int64_t secsBehind = (nowMs / 1000) - knownHeaderDate.toSecsSinceEpoch();
    const int64_t estimateNumHeadersLeft = spacing > 0 ? secsBehind / spacing : 0;
    if (estimateNumHeadersLeft < 24 && knownHeaderHeight >= count) {
        ui->numberOfBlocksLeft->setText(QString::number(knownHeaderHeight - count));
    } else {
        ui->numberOfBlocksLeft->setText(tr("Unknown. Syncing Headers (%1)...").arg(knownHeaderHeight));
        ui->expectedTimeLeft->setText(tr("Unknown..."));
    }
}

void ModalOverlay::toggleVisibility()
{
    showHide(layerVisible, true);
    if (!layerVisible) closedByUser = true;
}

void ModalOverlay::showHide(bool hide, bool userRequested)
{
    if ((layerVisible && !hide) || (!layerVisible && hide) || (!hide && closedByUser && !userRequested)) return;

    if (!isVisible() && !hide) setVisible(true);
    coverPage(!hide);

    setGeometry(0, hide ? 0 : height(), width(), height());

    // Parented, so that a slide still running when the program ends goes
    // with the layer.
    QPropertyAnimation* animation = new QPropertyAnimation(this, "pos", this);
    animation->setDuration(300);
    animation->setStartValue(QPoint(0, hide ? 0 : height()));
    animation->setEndValue(QPoint(0, hide ? height() : 0));
    animation->setEasingCurve(QEasingCurve::OutQuad);
    if (hide) {
        // Parked below the window the panel would still hold Tab stops and
        // perhaps the focus: the focus goes back to the page now, and the
        // panel leaves the focus chain once it is out of sight (unless it
        // was shown again meanwhile).
        giveFocusBack();
        connect(animation, &QAbstractAnimation::finished, this, [this] {
            if (!layerVisible) setVisible(false);
        });
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    layerVisible = !hide;
}

void ModalOverlay::coverPage(bool cover)
{
    if (!cover) {
        for (const auto& [w, policy] : covered) {
            // (Unless it was changed meanwhile.)
            if (w && w->focusPolicy() == Qt::FocusPolicy(policy & ~Qt::TabFocus)) w->setFocusPolicy(policy);
        }
        covered.clear();
        return;
    }
    if (!parentWidget() || !covered.isEmpty()) return;
    for (QObject* o : parentWidget()->children()) {
        auto* sibling = qobject_cast<QWidget*>(o);
        if (!sibling || sibling == this || sibling->isWindow()) continue;
        QList<QWidget*> all = sibling->findChildren<QWidget*>();
        all.prepend(sibling);
        for (QWidget* w : all) {
            if (w->window() != window() || !(w->focusPolicy() & Qt::TabFocus)) continue;
            covered.append({w, w->focusPolicy()});
            w->setFocusPolicy(Qt::FocusPolicy(w->focusPolicy() & ~Qt::TabFocus));
        }
    }
}

void ModalOverlay::giveFocusBack()
{
    QWidget* page = parentWidget();
    // The window's focus widget: the one that has the focus whenever the
    // window is active.
    QWidget* focus = window()->focusWidget();
    if (!page || (focus && focus != this && !isAncestorOf(focus))) return;
    // The first Tab stop of the page in its focus chain that is not ours.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w) || w == this || isAncestorOf(w)) continue;
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (focus) focus->clearFocus();
}

void ModalOverlay::closeClicked()
{
    showHide(true);
    closedByUser = true;
}
