// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/guiutil.h>

#include <common/base58.h>
#include <common/chainparams.h>
#include <node/policy/policy.h>
#include <primitives/transaction.h>
#include <qt/korvaneaddressvalidator.h>
#include <qt/qvalidatedlineedit.h>
#include <script/standard.h>
#include <util/config.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDataWidgetMapper>
#include <QDateTime>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QScrollArea>
#include <QRegion>
#include <QFocusEvent>
#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QRegExp>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyleOptionViewItem>
#include <QItemDelegate>
#include <QSettings>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QThread>
#include <QTimer>
#include <QPointer>
#include <QUrl>

#include <boost/filesystem/detail/utf8_codecvt_facet.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

// The UTF-8 converter of the two path conversions, made at static
// initialisation and never changed.
boost::filesystem::detail::utf8_codecvt_facet utf8;

// A text of the form and length of an address that is not a valid one:
// the network's key-hash prefix and 24 fixed bytes, Base58 without a
// checksum, the last byte stepped until the text fails the address check.
QString DummyAddress(const CChainParams& params)
{
    std::vector<unsigned char> sourcedata = params.Base58Prefix(CChainParams::PUBKEY_ADDRESS);
    const unsigned char dummydata[] = {235, 21, 35, 29, 252, 235, 96, 146, 88, 134, 182, 125,
                                       6, 82, 153, 146, 89, 21, 174, 177, 114, 192, 102, 71};
    sourcedata.insert(sourcedata.end(), std::begin(dummydata), std::end(dummydata));
    for (int i = 0; i < 256; ++i) {
        const std::string s = EncodeBase58(sourcedata.data(), sourcedata.data() + sourcedata.size());
        if (!CKorvaneAddress(s).IsValid()) return QString::fromStdString(s);
        sourcedata.back() += 1;
    }
    return QString();
}

QString DocumentsOr(const QString& dir)
{
    return dir.isEmpty() ? GUIUtil::documentsFolder() : dir;
}

} // namespace

namespace GUIUtil {

QString documentsFolder()
{
    // A dialog started in a folder that does not exist opens elsewhere and
    // offers the folder's name as the file name.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) return documents;
    return QDir::homePath();
}

QString dateTimeStr(const QDateTime& date)
{
    return QLocale::system().toString(date.date(), QLocale::ShortFormat) + QString(" ") + date.toString("hh:mm");
}

QString dateTimeStr(qint64 nTime)
{
    return dateTimeStr(QDateTime::fromSecsSinceEpoch(qint64(quint32(nTime))));
}

int itemTextWidth(const QAbstractItemView* view, const QString& text)
{
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.font = view->font();
    opt.fontMetrics = QFontMetrics(opt.font);
    opt.features = QStyleOptionViewItem::HasDisplay;
    opt.text = text;
    // The style's own measure (what the item delegates ask), and a pixel
    // for a table's grid line and one for rounding.
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), view).width() + 2;
}

int dateTimeWidth(const QAbstractItemView* view)
{
    int width = 0;
    const int year = QDate::currentDate().year();
    for (int month = 1; month <= 12; ++month) {
        const QDateTime late(QDate(year, month, 28), QTime(23, 58));
        width = std::max(width, itemTextWidth(view, dateTimeStr(late)));
    }
    return width;
}

QFont fixedPitchFont()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

void setupAddressWidget(QValidatedLineEdit* widget, QWidget* parent)
{
    parent->setFocusProxy(widget);
    widget->setFont(fixedPitchFont());
    widget->setPlaceholderText(QObject::tr("Enter a Vestralon address (e.g. %1)").arg(DummyAddress(Params())));
    widget->setValidator(new KorvaneAddressEntryValidator(parent));
    widget->setCheckValidator(new KorvaneAddressCheckValidator(parent));
}

void setupAmountWidget(QLineEdit* widget, QWidget* parent)
{
    QDoubleValidator* amountValidator = new QDoubleValidator(parent);
    amountValidator->setDecimals(8);
    amountValidator->setBottom(0.0);
    widget->setValidator(amountValidator);
    widget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void SubstituteFonts(const QString& language)
{
    Q_UNUSED(language);
}

QString HtmlEscape(const QString& str, bool fMultiLine)
{
    QString escaped = str.toHtmlEscaped();
    if (fMultiLine) escaped = escaped.replace("\n", "<br>\n");
    return escaped;
}

QString HtmlEscape(const std::string& str, bool fMultiLine)
{
    return HtmlEscape(QString::fromStdString(str), fMultiLine);
}

QModelIndexList getEntryData(QAbstractItemView* view, int column)
{
    if (!view || !view->selectionModel()) return QModelIndexList();
    return view->selectionModel()->selectedRows(column);
}

void copyEntryData(QAbstractItemView* view, int column, int role)
{
    const QModelIndexList selection = getEntryData(view, column);
    if (!selection.isEmpty()) setClipboard(selection.at(0).data(role).toString());
}

void setClipboard(const QString& str)
{
    QApplication::clipboard()->setText(str, QClipboard::Clipboard);
    QApplication::clipboard()->setText(str, QClipboard::Selection);
}

QString suffixFromFilter(const QString& filter)
{
    QRegExp filter_re(".* \\(\\*\\.(.*)[ \\)]");
    return filter_re.exactMatch(filter) ? filter_re.cap(1) : QString();
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedSuffixOut)
{
    QString selectedFilter;
    QString result = QDir::toNativeSeparators(
        QFileDialog::getSaveFileName(parent, caption, DocumentsOr(dir), filter, &selectedFilter));
    const QString selectedSuffix = suffixFromFilter(selectedFilter);

    // A typed name without a suffix of its own gets the filter's.
    if (!result.isEmpty() && QFileInfo(result).suffix().isEmpty() && !selectedSuffix.isEmpty()) {
        if (!result.endsWith(".")) result.append(".");
        result.append(selectedSuffix);
    }
    if (selectedSuffixOut) *selectedSuffixOut = selectedSuffix;
    return result;
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedSuffixOut)
{
    QString selectedFilter;
    const QString result = QDir::toNativeSeparators(
        QFileDialog::getOpenFileName(parent, caption, DocumentsOr(dir), filter, &selectedFilter));
    if (selectedSuffixOut) *selectedSuffixOut = suffixFromFilter(selectedFilter);
    return result;
}

Qt::ConnectionType blockingGUIThreadConnection()
{
    if (QThread::currentThread() != qApp->thread()) return Qt::BlockingQueuedConnection;
    return Qt::DirectConnection;
}

bool checkPoint(const QPoint& p, const QWidget* w)
{
    QWidget* atW = QApplication::widgetAt(w->mapToGlobal(p));
    if (!atW) return false;
    return atW->window() == w;
}

bool isObscured(QWidget* w)
{
    return !(checkPoint(QPoint(0, 0), w) && checkPoint(QPoint(w->width() - 1, 0), w) &&
             checkPoint(QPoint(0, w->height() - 1), w) && checkPoint(QPoint(w->width() - 1, w->height() - 1), w) &&
             checkPoint(QPoint(w->width() / 2, w->height() / 2), w));
}

void openDebugLogfile()
{
    const boost::filesystem::path pathDebug = GetDataDir() / "debug.log";
    if (boost::filesystem::exists(pathDebug)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(boostPathToQString(pathDebug)));
    }
}

boost::filesystem::path qstringToBoostPath(const QString& path)
{
    return boost::filesystem::path(path.toStdString(), utf8);
}

QString boostPathToQString(const boost::filesystem::path& path)
{
    return QString::fromStdString(path.string(utf8));
}

QString formatPingTime(double dPingTime)
{
    // The peer code reports "no ping yet" as the largest int64 in
    // microseconds, seen here in seconds.
    const double noPing = double(std::numeric_limits<int64_t>::max()) / 1e6;
    return (dPingTime == noPing || dPingTime == 0)
               ? QObject::tr("N/A")
               : QObject::tr("%1 ms").arg(QString::number(int(dPingTime * 1000), 10));
}

QString formatTimeOffset(qint64 nTimeOffset)
{
    return QObject::tr("%1 s").arg(QString::number(int(nTimeOffset), 10));
}

QString formatNiceTimeOffset(qint64 secs)
{
    const qint64 HOUR_IN_SECONDS = 60 * 60;
    const qint64 DAY_IN_SECONDS = 24 * 60 * 60;
    const qint64 WEEK_IN_SECONDS = 7 * 24 * 60 * 60;
    // The average Gregorian year: 365.2425 days.
    const qint64 YEAR_IN_SECONDS = 31556952;

    if (secs < 60) return QObject::tr("%n second(s)", "", int(secs));
    if (secs < 2 * HOUR_IN_SECONDS) return QObject::tr("%n minute(s)", "", int(secs / 60));
    if (secs < 2 * DAY_IN_SECONDS) return QObject::tr("%n hour(s)", "", int(secs / HOUR_IN_SECONDS));
    if (secs < 2 * WEEK_IN_SECONDS) return QObject::tr("%n day(s)", "", int(secs / DAY_IN_SECONDS));
    if (secs < YEAR_IN_SECONDS) return QObject::tr("%n week(s)", "", int(secs / WEEK_IN_SECONDS));
    const qint64 years = secs / YEAR_IN_SECONDS;
    const qint64 remainder = secs % YEAR_IN_SECONDS;
    return QObject::tr("%1 and %2")
        .arg(QObject::tr("%n year(s)", "", int(years)))
        .arg(QObject::tr("%n week(s)", "", int(remainder / WEEK_IN_SECONDS)));
}

QString formatDurationStr(int secs)
{
    QStringList strList;
    const int days = secs / 86400;
    const int hours = (secs % 86400) / 3600;
    const int mins = (secs % 3600) / 60;
    const int seconds = secs % 60;

    if (days) strList.append(QObject::tr("%1 d").arg(days));
    if (hours) strList.append(QObject::tr("%1 h").arg(hours));
    if (mins) strList.append(QObject::tr("%1 m").arg(mins));
    if (seconds || (!days && !hours && !mins)) strList.append(QObject::tr("%1 s").arg(seconds));
    return strList.join(" ");
}

QString formatServicesStr(quint64 mask)
{
    QStringList strList;
    for (int i = 0; i < 8; ++i) {
        const quint64 check = quint64(1) << i;
        if (!(mask & check)) continue;
        switch (check) {
        case 1: strList.append("NETWORK"); break;
        case 2: strList.append("GETUTXO"); break;
        case 4: strList.append("BLOOM"); break;
        case 8: strList.append("WITNESS"); break;
        case 16: strList.append("XTHIN"); break;
        default: strList.append(QString("%1[%2]").arg("UNKNOWN").arg(check));
        }
    }
    if (strList.isEmpty()) return QObject::tr("None");
    return strList.join(" & ");
}

bool isDust(const QString& address, const CAmount& amount)
{
    const CTxDestination dest = CKorvaneAddress(address.toStdString()).Get();
    const CScript script = GetScriptForDestination(dest);
    const CTxOut txOut(amount, script);
    return IsDust(txOut, dustRelayFee);
}

void saveWindowGeometry(const QString& strSetting, QWidget* parent)
{
    QSettings settings;
    settings.setValue(strSetting + "Pos", parent->pos());
    settings.setValue(strSetting + "Size", parent->size());
}

void restoreWindowGeometry(const QString& strSetting, const QSize& defaultSize, QWidget* parent)
{
    QSettings settings;
    QPoint pos = settings.value(strSetting + "Pos").toPoint();
    const QSize size = settings.value(strSetting + "Size", defaultSize).toSize();
    // A position stored on a larger or another screen is brought onto the
    // screen it now falls on (the default screen when none), as is a size
    // larger than that screen.
    QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    if (pos.x() == 0 && pos.y() == 0) {
        const QRect full = screen->geometry();
        pos.setX((full.width() - size.width()) / 2);
        pos.setY((full.height() - size.height()) / 2);
    }
    const QRect fitted = fitRect(QRect(pos, size), area, QSize(0, 0));
    parent->resize(fitted.size());
    parent->move(fitted.topLeft());
}

QRect fitRect(const QRect& rect, const QRect& area, const QSize& minimum)
{
    QSize size = rect.size().boundedTo(area.size()).expandedTo(minimum);
    QPoint pos = rect.topLeft();
    pos.setX(std::max(area.left(), std::min(pos.x(), area.left() + area.width() - size.width())));
    pos.setY(std::max(area.top(), std::min(pos.y(), area.top() + area.height() - size.height())));
    return QRect(pos, size);
}

namespace {
// The frame a window manager puts around `window`: its own once it has been
// shown, else that of another top-level window already framed.
QMargins frameMargins(const QWidget* window)
{
    // (While the window system moves a window into its frame, the frame
    // geometry can be stale: a frame narrower than the window counts as
    // none.)
    const auto margins = [](const QWidget* w) {
        const QRect f = w->frameGeometry(), g = w->geometry();
        const QMargins m(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
        return m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0 ? QMargins() : m;
    };
    QMargins own = margins(window);
    if (!own.isNull()) return own;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || !w->isVisible() || (w->windowFlags() & Qt::FramelessWindowHint)) continue;
        QMargins other = margins(w);
        if (!other.isNull()) return other;
    }
    return own;
}
} // namespace

void fitWindowToScreen(QWidget* window)
{
    // The window manager keeps a maximised or full-screen window on its
    // screen itself.
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen) screen = window->screen();
    if (!screen) return;
    const QMargins frame = frameMargins(window);
    const QRect area = screen->availableGeometry().marginsRemoved(frame);
    const QRect fitted = fitRect(window->geometry(), area, window->minimumSize());
    if (fitted.size() != window->size()) window->resize(fitted.size());
    // Moved by the distance its inside has to go: pos() counts the frame
    // only once the window system has placed the window. One the window
    // manager is still to place (never moved, not shown) is left to it.
    const QPoint shift = fitted.topLeft() - window->geometry().topLeft();
    if (!shift.isNull() && (window->testAttribute(Qt::WA_Moved) || window->testAttribute(Qt::WA_Mapped)))
        window->move(window->pos() + shift);
}

namespace {
// Where a dialog opens: its middle over the middle of its parent's window
// (else of the screen's free area), as QDialog places itself in its show
// event unless it has been moved. QDialog moves the frame's corner by a
// guess of the frame (that of the first framed window it finds, else 10x40
// pixels), and before the window is mapped the window system takes that
// point as the inside's corner: the dialog would open 20 to 40 pixels too
// high, by how much depending on what was framed when. The inside is
// placed here, exactly; the fit to the screen counts the frame.
void centreDialog(QDialog* dialog)
{
    QWidget* parent = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    QScreen* screen = parent ? parent->screen() : dialog->screen();
    if (!screen) return;
    const QPoint middle = parent && parent->isVisible()
                              ? parent->mapToGlobal(QPoint(parent->width() / 2, parent->height() / 2))
                              : screen->availableGeometry().center();
    QRect inside(QPoint(0, 0), dialog->size());
    inside.moveCenter(middle);
    // Placed, not sized by anyone: a dialog not resized keeps fitting its
    // contents at its next show.
    const bool fResized = dialog->testAttribute(Qt::WA_Resized);
    dialog->setGeometry(inside);
    if (!fResized) dialog->setAttribute(Qt::WA_Resized, false);
}

// Places dialog (centreDialog, then fitWindowToScreen) and notes where, in
// the property PLACED. A dialog holds the property from its show event to
// the next turn of the event loop: a size it takes meanwhile (a message box
// sizes itself in its own show event, after this filter has placed it)
// places it again.
const char* const PLACED = "vestralonPlaced";
bool fPlacing = false; // the sizes of placeDialog's own moves are not new sizes

void placeDialog(QDialog* dialog)
{
    fPlacing = true;
    centreDialog(dialog);
    fitWindowToScreen(dialog);
    fPlacing = false;
    dialog->setProperty(PLACED, dialog->geometry());
}
} // namespace

bool WindowsOnScreen::eventFilter(QObject* obj, QEvent* evt)
{
    if (evt->type() == QEvent::Resize && !fPlacing && obj->isWidgetType()) {
        auto* dialog = qobject_cast<QDialog*>(obj);
        if (dialog && dialog->property(PLACED).isValid()) placeDialog(dialog);
    }
    if (evt->type() == QEvent::Show && obj->isWidgetType()) {
        QWidget* w = static_cast<QWidget*>(obj);
        const Qt::WindowType kind = w->windowType();
        if (w->isWindow() && (kind == Qt::Window || kind == Qt::Dialog || kind == Qt::Sheet)) {
            // This filter sees the show event before the dialog does: the
            // dialog is placed here and then fitted, and the move marks it
            // as moved, so that the dialog skips its own placement. A
            // window that fits stays where it is; one no one has placed is
            // left to the window manager.
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog && !w->testAttribute(Qt::WA_Moved) && !static_cast<QShowEvent*>(evt)->spontaneous()) {
                placeDialog(dialog);
                // Once the dialog has seen its show event it is again not
                // moved by anyone, so that its next show places it anew over
                // its window (unless the program has moved it since).
                QPointer<QDialog> placed = dialog;
                QTimer::singleShot(0, w, [placed] {
                    if (!placed) return;
                    const QRect at = placed->property(PLACED).toRect();
                    placed->setProperty(PLACED, QVariant());
                    if (placed->geometry() == at) placed->setAttribute(Qt::WA_Moved, false);
                });
            } else {
                fitWindowToScreen(w);
            }
            // Until the window manager has framed the window its frame is a
            // guess of the window system's: fitted again once the real frame
            // is known (the window manager reports it soon after the window
            // is mapped, with no event to the window).
            QPointer<QWidget> window = w;
            for (int ms : {250, 1000}) {
                QTimer::singleShot(ms, w, [window] {
                    if (window && window->isVisible()) fitWindowToScreen(window);
                });
            }
        }
    }
    return QObject::eventFilter(obj, evt);
}

void keepWindowsOnScreen()
{
    static WindowsOnScreen* filter = nullptr;
    if (filter) return;
    filter = new WindowsOnScreen(qApp);
    qApp->installEventFilter(filter);
}

ToolTipToRichTextFilter::ToolTipToRichTextFilter(int _size_threshold, QObject* parent)
    : QObject(parent), size_threshold(_size_threshold)
{
}

bool ToolTipToRichTextFilter::eventFilter(QObject* obj, QEvent* evt)
{
    if (evt->type() == QEvent::ToolTipChange) {
        QWidget* widget = static_cast<QWidget*>(obj);
        const QString tooltip = widget->toolTip();
        if (tooltip.size() > size_threshold && !tooltip.startsWith("<qt") && !Qt::mightBeRichText(tooltip)) {
            // Rich text is wrapped by Qt; the replacement raises another
            // change event, which passes because it now starts with "<qt".
            widget->setToolTip("<qt>" + HtmlEscape(tooltip, true) + "</qt>");
            return true;
        }
    }
    return QObject::eventFilter(obj, evt);
}

FocusRingStyle::FocusRingStyle(const QString& key) : QProxyStyle(key) {}

void FocusRingStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton) return;
    // As the styles' own focus marks: only while the keyboard moves the
    // focus, not after a click.
    const State focused = State_HasFocus | State_KeyboardFocusChange;
    if ((option->state & focused) != focused) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    QPen pen(option->palette.color(QPalette::Active, QPalette::Highlight), 2);
    painter->setPen(pen);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(3, 3, -3, -3), 2, 2);
    painter->restore();
}

QMessageBox::StandardButton askYesCancel(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Cancel);
    box.button(QMessageBox::Cancel)->setText(QObject::tr("&Cancel"));
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Cancel;
}

namespace {
// The mapper's delegate as a dialog needs it: Escape cancels the dialog
// (the standard delegate reverts the field and keeps it); Tab and Shift+Tab
// leave a field whose text its validator does not accept yet (the standard
// delegate keeps the focus there), and Return in such a field reaches the
// dialog's default button, whose check then says what is wrong.
class DialogFieldDelegate : public QItemDelegate
{
public:
    explicit DialogFieldDelegate(QDialog* dialog) : QItemDelegate(dialog), m_dialog(dialog) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Cancel)) {
                m_dialog->reject();
                return true;
            }
            auto* edit = qobject_cast<QLineEdit*>(object);
            switch (key->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (edit && !edit->hasAcceptableInput()) return false;
                break;
            default:
                break;
            }
        }
        return QItemDelegate::eventFilter(object, event);
    }

private:
    QDialog* m_dialog;
};
} // namespace

void setupDialogFieldKeys(QDialog* dialog, QDataWidgetMapper* mapper)
{
    mapper->setItemDelegate(new DialogFieldDelegate(dialog));
}

QScrollArea* makeScrollable(QWidget* content, QWidget* parent)
{
    QWidget* holder = content->parentWidget();
    auto* area = new QScrollArea(parent ? parent : holder);
    if (holder && holder->layout()) delete holder->layout()->replaceWidget(content, area);
    area->setObjectName(content->objectName() + "Scroll");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    return area;
}

namespace {
// A ring along the inside of the viewport of a list, table or scroll area:
// drawn inside, as a view that fills its page leaves no room round it.
class ViewFocusRing : public QWidget
{
public:
    static constexpr const char* NAME = "viewFocusRing";

    explicit ViewFocusRing(QWidget* view) : QWidget(view)
    {
        setObjectName(NAME);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        view->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject*, QEvent* evt) override
    {
        if (evt->type() == QEvent::Resize) fit();
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
    }

private:
    void fit()
    {
        setGeometry(parentWidget()->rect());
        QRegion ring(rect());
        ring -= rect().adjusted(2, 2, -2, -2);
        setMask(ring);
        raise();
    }
};

// Shows the ring of the list, table or scroll area that the keyboard gave
// the focus, and hides it when the focus leaves.
class ViewFocusRings : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* evt) override
    {
        if (evt->type() != QEvent::FocusIn && evt->type() != QEvent::FocusOut) return false;
        auto* view = qobject_cast<QAbstractScrollArea*>(obj);
        // (A read-only text shows no cursor.)
        const auto* text = qobject_cast<QTextEdit*>(obj);
        const auto* plain = qobject_cast<QPlainTextEdit*>(obj);
        const bool readOnly = (text && text->isReadOnly()) || (plain && plain->isReadOnly());
        if (!view || !(qobject_cast<QAbstractItemView*>(view) || qobject_cast<QScrollArea*>(view) || readOnly)) return false;
        // (Found by name: the class has no meta-object of its own.)
        QWidget* ring = view->viewport()->findChild<QWidget*>(ViewFocusRing::NAME, Qt::FindDirectChildrenOnly);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(evt)->reason();
        const bool keyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
        if (evt->type() == QEvent::FocusIn && keyboard) {
            if (!ring) ring = new ViewFocusRing(view->viewport());
            ring->show();
        } else if (evt->type() == QEvent::FocusOut && ring) {
            ring->hide();
        }
        return false;
    }
};
} // namespace

void installFocusRingStyle()
{
    static ViewFocusRings* rings = nullptr;
    if (!rings) {
        rings = new ViewFocusRings(qApp);
        qApp->installEventFilter(rings);
    }
    const QString key = QApplication::style()->objectName();
    if (dynamic_cast<FocusRingStyle*>(QApplication::style())) return;
    QApplication::setStyle(new FocusRingStyle(key));
}

TableViewLastColumnResizingFixer::TableViewLastColumnResizingFixer(QTableView* table, int lastColMinimumWidth,
                                                                   int allColsMinimumWidth, QObject* parent)
    : QObject(parent),
      tableView(table),
      lastColumnMinimumWidth(lastColMinimumWidth),
      allColumnsMinimumWidth(allColsMinimumWidth)
{
    columnCount = tableView->horizontalHeader()->count();
    lastColumnIndex = columnCount - 1;
    secondToLastColumnIndex = columnCount - 2;
    tableView->horizontalHeader()->setMinimumSectionSize(allColumnsMinimumWidth);
    setViewHeaderResizeMode(secondToLastColumnIndex, QHeaderView::Interactive);
    setViewHeaderResizeMode(lastColumnIndex, QHeaderView::Interactive);
}

void TableViewLastColumnResizingFixer::connectViewHeadersSignals()
{
    connect(tableView->horizontalHeader(), &QHeaderView::sectionResized, this,
            &TableViewLastColumnResizingFixer::on_sectionResized);
    connect(tableView->horizontalHeader(), &QHeaderView::geometriesChanged, this,
            &TableViewLastColumnResizingFixer::on_geometriesChanged);
}

void TableViewLastColumnResizingFixer::disconnectViewHeadersSignals()
{
    disconnect(tableView->horizontalHeader(), &QHeaderView::sectionResized, this,
               &TableViewLastColumnResizingFixer::on_sectionResized);
    disconnect(tableView->horizontalHeader(), &QHeaderView::geometriesChanged, this,
               &TableViewLastColumnResizingFixer::on_geometriesChanged);
}

void TableViewLastColumnResizingFixer::setViewHeaderResizeMode(int logicalIndex, QHeaderView::ResizeMode resizeMode)
{
    tableView->horizontalHeader()->setSectionResizeMode(logicalIndex, resizeMode);
}

void TableViewLastColumnResizingFixer::resizeColumn(int nColumnIndex, int width)
{
    tableView->setColumnWidth(nColumnIndex, width);
    tableView->horizontalHeader()->resizeSection(nColumnIndex, width);
}

int TableViewLastColumnResizingFixer::getColumnsWidth()
{
    int nColumnsWidthSum = 0;
    for (int i = 0; i < columnCount; ++i) nColumnsWidthSum += tableView->horizontalHeader()->sectionSize(i);
    return nColumnsWidthSum;
}

int TableViewLastColumnResizingFixer::getAvailableWidthForColumn(int column)
{
    int nResult = lastColumnMinimumWidth;
    const int nTableWidth = tableView->horizontalHeader()->width();
    if (nTableWidth > 0) {
        const int nOtherColsWidth = getColumnsWidth() - tableView->horizontalHeader()->sectionSize(column);
        nResult = std::max(nResult, nTableWidth - nOtherColsWidth);
    }
    return nResult;
}

void TableViewLastColumnResizingFixer::adjustTableColumnsWidth()
{
    disconnectViewHeadersSignals();
    resizeColumn(lastColumnIndex, getAvailableWidthForColumn(lastColumnIndex));
    connectViewHeadersSignals();

    const int nTableWidth = tableView->horizontalHeader()->width();
    const int nColsWidth = getColumnsWidth();
    if (nColsWidth > nTableWidth) {
        resizeColumn(secondToLastColumnIndex, getAvailableWidthForColumn(secondToLastColumnIndex));
    }
}

void TableViewLastColumnResizingFixer::setLastColumnMinimumWidth(int width)
{
    lastColumnMinimumWidth = width;
    if (tableView->horizontalHeader()->sectionSize(lastColumnIndex) < width) resizeColumn(lastColumnIndex, width);
}

void TableViewLastColumnResizingFixer::stretchColumnWidth(int column)
{
    disconnectViewHeadersSignals();
    resizeColumn(column, getAvailableWidthForColumn(column));
    connectViewHeadersSignals();
}

void TableViewLastColumnResizingFixer::on_sectionResized(int logicalIndex, int oldSize, int newSize)
{
    Q_UNUSED(oldSize);
    adjustTableColumnsWidth();
    const int remainingWidth = getAvailableWidthForColumn(logicalIndex);
    if (newSize > remainingWidth) resizeColumn(logicalIndex, remainingWidth);
}

void TableViewLastColumnResizingFixer::on_geometriesChanged()
{
    if ((getColumnsWidth() - tableView->horizontalHeader()->width()) != 0) {
        disconnectViewHeadersSignals();
        resizeColumn(secondToLastColumnIndex, getAvailableWidthForColumn(secondToLastColumnIndex));
        connectViewHeadersSignals();
    }
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    Q_EMIT clicked(event->pos());
}

void ClickableProgressBar::mouseReleaseEvent(QMouseEvent* event)
{
    Q_EMIT clicked(event->pos());
}

namespace {
std::atomic<bool> g_messagesToTerminal{false};
} // namespace

void setMessagesToTerminal(bool on) { g_messagesToTerminal = on; }

bool messagesToTerminal() { return g_messagesToTerminal; }

void printMessage(const QString& title, const QString& text)
{
    const QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), plain.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace GUIUtil
