// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_GUIUTIL_H
#define VESTRALON_QT_GUIUTIL_H

// Small helpers many GUI classes share. Texts are translated in the context
// "QObject". None of these functions reports errors: a null view, a
// cancelled dialog, a missing file or an invalid address gives an empty or
// false result, or nothing happens. All run on the GUI thread except
// blockingGUIThreadConnection (any thread) and the pure text and path
// functions (no shared state). The payment URI and start-on-login functions
// of this namespace are declared in their own headers.

#include <util/amount.h>

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QObject>
#include <QProgressBar>
#include <QProxyStyle>
#include <QString>
#include <QTableView>

#include <boost/filesystem.hpp>

#include <string>

class QValidatedLineEdit;

QT_BEGIN_NAMESPACE
class QAbstractItemView;
class QDataWidgetMapper;
class QDialog;
class QDateTime;
class QFont;
class QLineEdit;
class QScrollArea;
class QUrl;
class QWidget;
QT_END_NAMESPACE

namespace GUIUtil {

// The date in the system locale's short format, a space, the time "hh:mm".
QString dateTimeStr(const QDateTime& datetime);
// The same for seconds since 1970 (local time), taken as an unsigned
// 32-bit count.
QString dateTimeStr(qint64 nTime);

// The system's fixed-pitch font.
QFont fixedPitchFont();

// The width a cell of `view` needs to show `text` uncut: the text in the
// view's font plus the margins the view's style puts round it.
int itemTextWidth(const QAbstractItemView* view, const QString& text);
// The width a cell of `view` needs for any date-time text of
// dateTimeStr: the widest of a late day and time in each month of the year.
int dateTimeWidth(const QAbstractItemView* view);

// Makes `widget` the focus proxy of `parent`, gives it the fixed-pitch font,
// a placeholder showing an example of the address form (one that is not a
// valid address) and the address entry and check validators (owned by
// `parent`).
void setupAddressWidget(QValidatedLineEdit* widget, QWidget* parent);

// A non-negative amount with up to 8 decimals, right-aligned.
void setupAmountWidget(QLineEdit* widget, QWidget* parent);

// Nothing on this platform (fonts need no substitution here).
void SubstituteFonts(const QString& language);

// `str` with <, >, & and " replaced by entities (single quotes stay); with
// fMultiLine every line feed then becomes "<br>" plus the line feed.
QString HtmlEscape(const QString& str, bool fMultiLine = false);
QString HtmlEscape(const std::string& str, bool fMultiLine = false);

// The selected rows of `view` as indexes in `column`; empty when the view or
// its selection model is null.
QModelIndexList getEntryData(QAbstractItemView* view, int column);

// Puts `role` data of the first selected row's index in `column` on the
// clipboard and the selection; nothing without a selection.
void copyEntryData(QAbstractItemView* view, int column, int role = Qt::EditRole);

// Sets the clipboard's text, then the selection's.
void setClipboard(const QString& str);

// The suffix named by a file-dialog filter such as
// "Comma separated file (*.csv)" ("csv"); empty when the filter has no
// " (*.x" part.
QString suffixFromFilter(const QString& filter);

// The user's documents folder when it exists, otherwise the home folder:
// where the file dialogs start when no folder is given.
QString documentsFolder();

// A save-file dialog in `dir` (documentsFolder() when empty). The chosen
// name gets the selected filter's suffix appended when it has none of its
// own ("export" and "export." become "export.csv"). `selectedSuffixOut`
// (when given) receives the suffix even when the dialog was cancelled.
// Returns the path with native separators, empty when cancelled.
QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, QString* selectedSuffixOut);

// An open-file dialog in `dir` (documentsFolder() when empty); returns
// the chosen path with native separators (empty when cancelled).
QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, QString* selectedSuffixOut);

// Qt::BlockingQueuedConnection off the GUI thread, Qt::DirectConnection on
// it: invoke a GUI slot from any thread and wait for its result.
Qt::ConnectionType blockingGUIThreadConnection();

// Whether the widget on screen at `p` (in `w`'s coordinates) belongs to the
// top-level window `w`.
bool checkPoint(const QPoint& p, const QWidget* w);

// True unless the four corners and the centre of `w` are all its own on
// screen.
bool isObscured(QWidget* w);

// "debug.log" of the network's data directory, opened with the desktop's
// associated application; nothing when it does not exist.
void openDebugLogfile();

// UTF-8 conversions between Qt strings and paths.
boost::filesystem::path qstringToBoostPath(const QString& path);
QString boostPathToQString(const boost::filesystem::path& path);

// Text forms for the peer and status views.
// "N/A" for 0 and for the "no ping" sentinel, else "%1 ms".
QString formatPingTime(double dPingTime);
// "%1 s", sign kept.
QString formatTimeOffset(qint64 nTimeOffset);
// How far behind: seconds, minutes, hours, days, weeks, or years and weeks.
QString formatNiceTimeOffset(qint64 secs);
// "1 d 1 h 1 m 1 s", zero parts left out ("0 s" for 0).
QString formatDurationStr(int secs);
// The names of the low 8 service bits joined by " & ", or "None".
QString formatServicesStr(quint64 mask);

// Whether a payment of `amount` to `address` would be dust under the node's
// dust relay fee rate (an undecodable address pays to the empty script).
bool isDust(const QString& address, const CAmount& amount);

// Window position and size under the keys strSetting + "Pos" / "Size" of
// the default QSettings. A missing or (0, 0) position centres the window on
// the default screen at the stored (or default) size. The restored window
// lies within the available area of the screen its position falls on (the
// default screen when none): a larger size is cut to the area, a position
// outside it moved in.
void saveWindowGeometry(const QString& strSetting, QWidget* parent);
void restoreWindowGeometry(const QString& strSetting, const QSize& defaultSize, QWidget* parent);

// `rect` made to fit `area`: its size no larger than the area's (but not
// below `minimum`), then moved the least distance that puts it inside. A
// rect larger than the area even at its minimum keeps its top left corner
// in the area.
QRect fitRect(const QRect& rect, const QRect& area, const QSize& minimum);

// Resizes and moves a top-level window so that it, with the frame the
// window manager gives it, lies within the available area of its screen.
void fitWindowToScreen(QWidget* window);

// Application event filter: fits every top-level window and dialog to its
// screen (fitWindowToScreen) as it is shown, so none opens partly off the
// screen, whatever size its form or the stored settings give it.
class WindowsOnScreen : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* evt) override;
};

// Installs one WindowsOnScreen on the application (once).
void keepWindowsOnScreen();

// Turns plain tool tips longer than `size_threshold` characters into rich
// text, so Qt wraps them instead of drawing one long line.
class ToolTipToRichTextFilter : public QObject
{
    Q_OBJECT
public:
    explicit ToolTipToRichTextFilter(int size_threshold, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* obj, QEvent* evt) override;

private:
    int size_threshold;
};

// The application's style with one addition: a push button that has the
// keyboard focus gets a ring inside its frame. Styles such as Fusion draw a
// default button the same with and without the focus, so Space would press
// a button the user cannot see selected.
class FocusRingStyle : public QProxyStyle
{
public:
    // `key` names the base style as QStyleFactory knows it ("fusion").
    explicit FocusRingStyle(const QString& key);
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

// A frameless scroll area holding `content`, in its place in its parent's
// layout if it has one (else parented to `parent`): the content keeps its
// natural size where there is room and scrolls where there is not (a small
// screen at a large scale), and Tab scrolls the field it reaches into view.
// The area itself is no Tab stop.
QScrollArea* makeScrollable(QWidget* content, QWidget* parent = nullptr);

// Makes the application's style a FocusRingStyle over the style in use, and
// rings every list, table and scroll area that gets the focus from the
// keyboard: their styles mark the current item only, so an empty list, or
// one whose items draw no focus, would look the same with and without it.
void installFocusRingStyle();

// A QDataWidgetMapper's standard item delegate takes Escape in every mapped
// field (to revert the field), so the dialog never sees it, and keeps Tab,
// Shift+Tab and Return in a field whose validator does not accept its text.
// Gives the mapper a delegate under which Escape in a mapped field of
// `dialog` cancels the dialog, Tab and Shift+Tab always leave the field, and
// Return in an unaccepted field reaches the dialog's default button.
void setupDialogFieldKeys(QDialog* dialog, QDataWidgetMapper* mapper);

// A modal question with Yes and Cancel (the default, labelled "&Cancel" so
// that it has a key as well as Escape); returns the button chosen, Cancel
// when the box was closed otherwise.
QMessageBox::StandardButton askYesCancel(QWidget* parent, const QString& title, const QString& text);

// Keeps the last column of a table view stretched to the view's width while
// letting the user resize the others; the view calls stretchColumnWidth
// from its resize event. The header's signals are connected on the first
// such call.
class TableViewLastColumnResizingFixer : public QObject
{
    Q_OBJECT
public:
    TableViewLastColumnResizingFixer(QTableView* table, int lastColMinimumWidth, int allColsMinimumWidth,
                                     QObject* parent);
    void stretchColumnWidth(int column);
    // Raises (or lowers) the last column's minimum width, so that what it
    // shows is never cut; a narrower last column is widened at once, the
    // others give way on the next stretch.
    void setLastColumnMinimumWidth(int width);

private:
    QTableView* tableView;
    int lastColumnMinimumWidth;
    int allColumnsMinimumWidth;
    int lastColumnIndex;
    int columnCount;
    int secondToLastColumnIndex;

    void adjustTableColumnsWidth();
    int getAvailableWidthForColumn(int column);
    int getColumnsWidth();
    void connectViewHeadersSignals();
    void disconnectViewHeadersSignals();
    void setViewHeaderResizeMode(int logicalIndex, QHeaderView::ResizeMode resizeMode);
    void resizeColumn(int nColumnIndex, int width);

private Q_SLOTS:
    void on_sectionResized(int logicalIndex, int oldSize, int newSize);
    void on_geometriesChanged();
};

// A label and a progress bar that report a click (release) with its
// position in widget coordinates.
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
Q_SIGNALS:
    void clicked(const QPoint& point);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class ClickableProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;
Q_SIGNALS:
    void clicked(const QPoint& point);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Message boxes and notifications on the terminal instead: the program
// turns this on when its platform shows windows to no one (offscreen,
// minimal), where a box would wait for an answer that cannot come. A modal
// box then prints its title and text (without markup) on standard error and
// counts as closed, answered "no": a start-up error ends the program
// through its failure path.
void setMessagesToTerminal(bool on);
bool messagesToTerminal();
void printMessage(const QString& title, const QString& text);

} // namespace GUIUtil

#endif // VESTRALON_QT_GUIUTIL_H
