// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/korvaneamountfield.h>

#include <qt/korvaneunits.h>
#include <qt/qvaluecombobox.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <limits>

// The spin box of the amount field. Its only state of the amount is the
// line edit's text; every operation parses it again in currentUnit.
class AmountSpinBox : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit AmountSpinBox(QWidget* parent) : QAbstractSpinBox(parent)
    {
        setAlignment(Qt::AlignRight);
        // textEdited reports only edits made by the user, while text written with setText() passes
        // silently. So setValue() emits valueChanged itself, and fixup(), which only rewrites the
        // same amount in another form, announces nothing.
        connect(lineEdit(), &QLineEdit::textEdited, this, &AmountSpinBox::valueChanged);
    }

    // Never Acceptable, so fixup() runs when editing finishes.
    QValidator::State validate(QString& text, int& pos) const override
    {
        Q_UNUSED(pos);
        // Empty text must stay allowed, or the last character could not be deleted before typing a
        // new amount.
        if (text.isEmpty()) return QValidator::Intermediate;
        bool valid = false;
        parse(text, &valid);
        return valid ? QValidator::Intermediate : QValidator::Invalid;
    }

    // Brings a valid amount into the grouped notation; text that does not parse stays as typed.
    // The line edit is written as well as `input`, because event() passes in a local copy that is
    // then dropped.
    void fixup(QString& input) const override
    {
        bool valid = false;
        const CAmount val = parse(input, &valid);
        if (valid) {
            input = KorvaneUnits::format(currentUnit, val, false, KorvaneUnits::GroupAlways);
            lineEdit()->setText(input);
        }
    }

    CAmount value(bool* valid_out = nullptr) const
    {
        return parse(text(), valid_out);
    }

    // Expects 0 ... maxMoney: parse() would read anything outside that range back as invalid.
    void setValue(const CAmount& value)
    {
        lineEdit()->setText(KorvaneUnits::format(currentUnit, value, false, KorvaneUnits::GroupAlways));
        Q_EMIT valueChanged();
    }

    // With the default step and an amount of 250000, three steps down give 250000 - 300000 =
    // -50000, which the bound turns into 0. From empty text, one step up gives 100000.
    void stepBy(int steps) override
    {
        bool valid = false;
        CAmount val = value(&valid); // 0 when invalid or empty
        // Saturating, so a huge step clamps instead of wrapping around.
        CAmount delta;
        if (__builtin_mul_overflow(static_cast<CAmount>(steps), singleStep, &delta) ||
            __builtin_add_overflow(val, delta, &val)) {
            // The sign of the product tells which way the sum overflowed: equal signs go upwards,
            // and the bound below then yields maxMoney, while differing signs end at 0.
            val = (steps < 0) == (singleStep < 0) ? std::numeric_limits<CAmount>::max() : std::numeric_limits<CAmount>::min();
        }
        val = qBound(CAmount{0}, val, KorvaneUnits::maxMoney());
        setValue(val);
    }

    void setDisplayUnit(int unit)
    {
        bool valid = false;
        // The amount must be read before currentUnit changes, as the same digits mean something
        // else in another unit. A text of 1 in mVT is 100000 dorniels; parsed after a switch to VT
        // it would count as a thousand times that.
        const CAmount val = value(&valid);
        currentUnit = unit;
        if (valid) {
            setValue(val);
        } else {
            clear();
        }
    }

    void setSingleStep(const CAmount& step)
    {
        singleStep = step;
    }

    QSize minimumSizeHint() const override
    {
        // A default QSize counts as empty, so the size is worked out on the first call and reused
        // afterwards.
        if (cachedMinimumSizeHint.isEmpty()) {
            ensurePolished();
            const QFontMetrics fm(fontMetrics());
            const int h = lineEdit()->minimumSizeHint().height();
            // Room for the largest amount in whichever unit is chosen.
            int w = 0;
            for (const KorvaneUnits::Unit unit : KorvaneUnits::availableUnits())
                w = std::max(w, fm.horizontalAdvance(KorvaneUnits::format(unit, KorvaneUnits::maxMoney(), false,
                                                                          KorvaneUnits::GroupAlways)) + 2);

            QStyleOptionSpinBox opt;
            initStyleOption(&opt);
            QSize hint(w, h);
            QSize extra(35, 6);
            // Twice, as the edit field's share of the frame depends on the
            // size it is given.
            for (int i = 0; i < 2; ++i) {
                opt.rect.setSize(hint + extra);
                // Corrects the first guess by what the style really takes. If the frame needs 20,
                // the field at width w + 35 gets w + 15, and extra becomes 35 + w - (w + 15) = 20.
                extra += hint - style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, this).size();
            }
            hint += extra;
            // Only the width keeps the extra; the height goes back to the line edit's own before
            // the style computes the final size.
            hint.setHeight(h);

            opt.rect = rect();
            cachedMinimumSizeHint = style()->sizeFromContents(QStyle::CT_SpinBox, &opt, hint, this).expandedTo(QApplication::globalStrut());
        }
        return cachedMinimumSizeHint;
    }

private:
    int currentUnit{KorvaneUnits::VT};
    CAmount singleStep{100000}; // 1 mVT
    mutable QSize cachedMinimumSizeHint;

    // The amount of `text` in currentUnit; valid only within 0 ... maxMoney.
    CAmount parse(const QString& text, bool* valid_out) const
    {
        CAmount val = 0;
        bool valid = KorvaneUnits::parse(currentUnit, text, &val);
        // The range test sits here so that typing, stepping and reading share one idea of a valid
        // amount.
        if (valid && (val < 0 || val > KorvaneUnits::maxMoney())) valid = false;
        if (valid_out) *valid_out = valid;
        return valid ? val : 0;
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            QKeyEvent* keyEvent = static_cast<QKeyEvent*>(event);
            if (keyEvent->key() == Qt::Key_Comma) {
                // Typing a comma enters the decimal point.
                QKeyEvent periodKeyEvent(event->type(), Qt::Key_Period, keyEvent->modifiers(), QStringLiteral("."),
                                         keyEvent->isAutoRepeat(), keyEvent->count());
                // Press and release are both replaced, so the base class sees a matching pair of
                // keys.
                return QAbstractSpinBox::event(&periodKeyEvent);
            }
            if (event->type() == QEvent::KeyPress && (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter)) {
                // Return finishes editing as leaving the field does; the
                // base class only runs the fix-up on focus loss.
                QString text = lineEdit()->text();
                fixup(text);
            }
        }
        return QAbstractSpinBox::event(event);
    }

    StepEnabled stepEnabled() const override
    {
        if (isReadOnly()) return StepNone;
        // Empty text is not a valid amount, yet stepBy() can start from it at 0. Other invalid
        // text enables neither direction.
        if (text().isEmpty()) return StepUpEnabled;
        StepEnabled rv = StepNone;
        bool valid = false;
        const CAmount val = value(&valid);
        if (valid) {
            if (val > 0) rv |= StepDownEnabled;
            if (val < KorvaneUnits::maxMoney()) rv |= StepUpEnabled;
        }
        return rv;
    }

Q_SIGNALS:
    void valueChanged();
};

#include "korvaneamountfield.moc"

KorvaneAmountField::KorvaneAmountField(QWidget* parent) : QWidget(parent), amount(nullptr)
{
    amount = new AmountSpinBox(this);
    // The C locale keeps the spin box's number conventions independent of the user's system.
    amount->setLocale(QLocale(QLocale::C, QLocale::AnyCountry));
    amount->installEventFilter(this);
    // At most 170 wide, unless the largest amount needs more: an amount is
    // never cut.
    amount->setMaximumWidth(std::max(170, amount->minimumSizeHint().width()));

    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->addWidget(amount);
    unit = new QValueComboBox(this);
    unit->setModel(new KorvaneUnits(this));
    layout->addWidget(unit);
    layout->addStretch(1);
    layout->setContentsMargins(0, 0, 0, 0);
    setLayout(layout);

    setFocusPolicy(Qt::TabFocus);
    setFocusProxy(amount);

    connect(amount, &AmountSpinBox::valueChanged, this, &KorvaneAmountField::valueChanged);
    connect(unit, qOverload<int>(&QComboBox::currentIndexChanged), this, &KorvaneAmountField::unitChanged);

    // Setting the model already selected an entry before the signal was connected, so the first
    // unit and tool tip are applied by hand.
    unitChanged(unit->currentIndex());
}

void KorvaneAmountField::clear()
{
    // The text goes first: were the unit reset while an amount was still there, unitChanged()
    // would convert it and emit valueChanged for it.
    amount->clear();
    unit->setCurrentIndex(0);
}

void KorvaneAmountField::setEnabled(bool fEnabled)
{
    amount->setEnabled(fEnabled);
    unit->setEnabled(fEnabled);
}

bool KorvaneAmountField::validate()
{
    bool valid = false;
    value(&valid);
    setValid(valid);
    return valid;
}

void KorvaneAmountField::setValid(bool valid)
{
    // An empty style sheet gives the spin box its ordinary look back.
    amount->setStyleSheet(valid ? QString() : QStringLiteral("background:#FF8080"));
}

bool KorvaneAmountField::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && object == amount) {
        // The event is only observed and still reaches the spin box.
        setValid(true);
    }
    return QWidget::eventFilter(object, event);
}

QWidget* KorvaneAmountField::setupTabChain(QWidget* prev)
{
    QWidget::setTabOrder(prev, amount);
    QWidget::setTabOrder(amount, unit);
    return unit;
}

qint64 KorvaneAmountField::value(bool* valid_out) const
{
    return amount->value(valid_out);
}

void KorvaneAmountField::setValue(const CAmount& value)
{
    amount->setValue(value);
}

void KorvaneAmountField::setReadOnly(bool fReadOnly)
{
    amount->setReadOnly(fReadOnly);
}

void KorvaneAmountField::unitChanged(int idx)
{
    unit->setToolTip(unit->itemData(idx, Qt::ToolTipRole).toString());
    const int newUnit = unit->itemData(idx, KorvaneUnits::UnitRole).toInt();
    amount->setDisplayUnit(newUnit);
}

void KorvaneAmountField::setDisplayUnit(int newUnit)
{
    // Goes through the combo box, so that its selection and the spin box's unit change together by
    // way of unitChanged().
    unit->setValue(newUnit);
}

void KorvaneAmountField::setSingleStep(const CAmount& step)
{
    amount->setSingleStep(step);
}
