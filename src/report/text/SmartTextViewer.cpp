/*
 * Shows a frameless modal chooser for one marker and turns the phrase the user picks into a
 * SmartTextChoice. choose runs setRequest, then place, then exec. setRequest writes the context
 * line, then either loads the named smart text or lists every smart text of the exam type in the
 * combo. showSmartText rebuilds the phrase list from m_shown. Picking a row copies its text into
 * the editable line, and accept combines that line with the row's follow-up and format.
 */
#include "report/text/SmartTextViewer.h"

#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "components/datalibrary/QueryRunner.h"
#include "report/text/SmartTextMarkers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A failed query or a missing settings row for the user means floating mode.
bool dockedMode(const QString &connection)
{
    QueryRunner runner(connection);
    if (!runner.run(QStringLiteral("SELECT TextoInteligenteModo FROM Padrao_Varios WHERE ID_Usuario = ?"),
                    {Session::current().currentUserId})
        || runner.isEmpty())
        return false;
    return runner.value(0, 0).toInt() != 0;
}

// Only the family and the three styles are applied here; size is not applied, and colour is set on
// the item instead.
QFont phraseFont(const SmartTextStore::Phrase &phrase, const QFont &base)
{
    QFont font = base;
    if (!phrase.font.isEmpty())
        font.setFamily(phrase.font);
    font.setBold(phrase.bold);
    font.setItalic(phrase.italic);
    font.setUnderline(phrase.underline);
    return font;
}

} // namespace

SmartTextViewer::SmartTextViewer(QWidget *anchor, const QString &connectionName)
    : QDialog(anchor ? anchor->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
    , m_anchor(anchor)
    , m_connection(connectionName)
{
    setObjectName(QStringLiteral("frmTextoInteligenteViewer"));
    setWindowTitle(st(Str::SmartTextViewerTitle));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog#frmTextoInteligenteViewer { border: 1px solid #2f4f7f; }"));
    m_docked = dockedMode(m_connection);

    m_strip = new QLabel(st(Str::SmartTextViewerTitle), this);
    m_strip->setObjectName(QStringLiteral("dragStrip"));
    m_strip->setStyleSheet(QStringLiteral("background: #2f4f7f; color: white; padding: 3px;"));
    m_strip->setCursor(Qt::SizeAllCursor);
    // The filter lets the strip drag the frameless window, which has no title bar of its own.
    m_strip->installEventFilter(this);
    m_context = new QLabel(this);
    m_context->setWordWrap(true);
    m_smartTexts = new QComboBox(this);
    m_phrases = new QListWidget(this);
    m_text = new QLineEdit(this);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(st(Str::UseCaption), QDialogButtonBox::AcceptRole);
    buttons->addButton(st(Str::CancelCaption), QDialogButtonBox::RejectRole);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 6);
    layout->addWidget(m_strip);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(6, 0, 6, 0);
    body->addWidget(new QLabel(st(Str::ChooseMarkerText), this));
    body->addWidget(m_context);
    body->addWidget(m_smartTexts);
    body->addWidget(m_phrases, 1);
    body->addWidget(new QLabel(st(Str::TextLabel), this));
    body->addWidget(m_text);
    body->addWidget(buttons);
    layout->addLayout(body);
    resize(420, 320);

    connect(buttons, &QDialogButtonBox::accepted, this, &SmartTextViewer::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SmartTextViewer::reject);
    connect(m_phrases, &QListWidget::currentRowChanged, this, &SmartTextViewer::phraseChosen);
    connect(m_phrases, &QListWidget::itemActivated, this, &SmartTextViewer::accept);
    // An empty combo reports -1, which maps to 0 and shows an empty phrase list.
    connect(m_smartTexts, &QComboBox::currentIndexChanged, this, [this](int index) {
        showSmartText(index >= 0 ? m_smartTexts->itemData(index).toInt() : 0);
    });
}

SmartTextViewer::~SmartTextViewer() = default;

std::optional<SmartTextChoice> SmartTextViewer::choose(const SmartTextRequest &request)
{
    setRequest(request);
    place();
    exec();
    return m_result;
}

void SmartTextViewer::setRequest(const SmartTextRequest &request)
{
    m_request = request;
    m_result.reset();
    // Example: number 7 with textBefore " ...the" shows " ...the [@007] " followed by textAfter; a
    // bare marker shows "[@]" instead.
    m_context->setText(request.textBefore + QStringLiteral(" [") + (request.number >= 0 ? SmartTextMarkers::marker(request.number)
                                                                                          : QStringLiteral("@"))
                       + QStringLiteral("] ") + request.textAfter);
    // Signals stay blocked while the combo is cleared and refilled, so currentIndexChanged does
    // not load each smart text in turn; showSmartText is called once by hand afterwards.
    m_smartTexts->blockSignals(true);
    m_smartTexts->clear();
    if (request.number >= 0) {
        m_smartTexts->setVisible(false);
        m_smartTexts->blockSignals(false);
        showSmartText(request.number);
    } else {
        // A bare "@": any smart text of the exam type.
        QList<SmartTextStore::SmartText> all;
        // A failed list leaves all empty, which ends in showSmartText(0) and an empty phrase list.
        SmartTextStore(m_connection).list(Session::current().currentClinicId, request.examType, &all);
        for (const SmartTextStore::SmartText &t : std::as_const(all))
            m_smartTexts->addItem(SmartTextMarkers::marker(t.number) + QStringLiteral(" - ") + t.name, t.number);
        m_smartTexts->setVisible(true);
        m_smartTexts->blockSignals(false);
        showSmartText(all.isEmpty() ? 0 : all.first().number);
    }
    m_text->setFocus();
}

void SmartTextViewer::showSmartText(int number)
{
    // Resetting first, and skipping the query for number 0, means a missing number leaves no
    // phrases from the previous smart text.
    m_shown = SmartTextStore::SmartText();
    m_phrases->clear();
    m_text->clear();
    if (number > 0)
        SmartTextStore(m_connection).load(number, &m_shown);
    for (const SmartTextStore::Phrase &p : std::as_const(m_shown.phrases)) {
        // A follow-up appears as an arrow plus its marker, for example "normal  → @012"; only the
        // display text changes, not m_shown.
        auto *item = new QListWidgetItem(p.followUp > 0 ? p.text + QStringLiteral("  → ") + SmartTextMarkers::marker(p.followUp)
                                                        : p.text,
                                         m_phrases);
        item->setFont(phraseFont(p, m_phrases->font()));
        if (p.color.isValid())
            item->setForeground(p.color);
    }
    // Selecting row 0 fires currentRowChanged, so phraseChosen puts the first phrase into the text
    // box.
    if (m_phrases->count() > 0)
        m_phrases->setCurrentRow(0);
}

void SmartTextViewer::phraseChosen(int row)
{
    if (row >= 0 && row < m_shown.phrases.size())
        m_text->setText(m_shown.phrases.at(row).text);
}

void SmartTextViewer::accept()
{
    SmartTextChoice choice;
    // Typed text wins over the phrase text, but format and follow-up still come from the selected
    // row; with no row selected, the choice carries only the text.
    choice.text = m_text->text();
    const int row = m_phrases->currentRow();
    if (row >= 0 && row < m_shown.phrases.size()) {
        const SmartTextStore::Phrase &p = m_shown.phrases.at(row);
        choice.followUp = p.followUp;
        choice.bold = p.bold;
        choice.italic = p.italic;
        choice.underline = p.underline;
        choice.font = p.font;
        choice.size = p.size;
        choice.color = p.color;
    }
    // Example: a bare marker in font F at 11 points, with a phrase whose font is empty and size is
    // 0, answers F at 11; a numbered marker keeps the empty font and size 0.
    if (m_request.number < 0) {
        // A bare marker's text takes the font in force where it stood.
        if (choice.font.isEmpty())
            choice.font = m_request.fontName;
        if (choice.size <= 0)
            choice.size = m_request.fontSize;
    }
    m_result = choice;
    // The position is saved on every way out: accept, reject and closing the window.
    savePosition();
    QDialog::accept();
}

void SmartTextViewer::reject()
{
    m_result.reset();
    savePosition();
    QDialog::reject();
}

void SmartTextViewer::closeEvent(QCloseEvent *event)
{
    savePosition();
    QDialog::closeEvent(event);
}

void SmartTextViewer::place()
{
    // Docked mode always uses the top-left corner of the anchor's window and ignores any saved
    // position.
    if (m_docked && m_anchor) {
        move(m_anchor->window()->mapToGlobal(QPoint(0, 0)));
        return;
    }
    SettingsStore settings;
    bool okX = false, okY = false;
    const int x = settings.text(SettingKeys::SmartTextViewerX).toInt(&okX);
    const int y = settings.text(SettingKeys::SmartTextViewerY).toInt(&okY);
    if (okX && okY) {
        move(x, y);
        return;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
    // The centring room is at least 640 by 480, so on a 600-pixel-wide area a 420-wide dialog
    // lands at left plus (640 - 420) / 2 = 110.
    const QSize room(qMax(area.width(), 640), qMax(area.height(), 480));
    move(area.left() + (room.width() - width()) / 2, area.top() + (room.height() - height()) / 2);
}

void SmartTextViewer::savePosition()
{
    // A docked viewer leaves the stored floating position untouched, so switching back to floating
    // mode restores it.
    if (m_docked)
        return;
    SettingsStore settings;
    settings.setNumber(SettingKeys::SmartTextViewerX, x());
    settings.setNumber(SettingKeys::SmartTextViewerY, y());
}

bool SmartTextViewer::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse events are cast: the strip gets every other event too.
    if (watched == m_strip && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            // The offset from the frame corner to the cursor is kept, so the window follows the
            // grab point instead of snapping its corner to the cursor.
            m_dragFrom = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
            move(mouse->globalPosition().toPoint() - m_dragFrom);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
