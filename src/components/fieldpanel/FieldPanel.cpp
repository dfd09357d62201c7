/*
 * Builds a scrolling form that shows and edits the current row of a Recordset. build turns a
 * PanelLayout, loaded from a file or given directly, into one grid row per field: a label, an
 * editor chosen by the field's kind, and an optional "..." button. Once init has run, the panel
 * follows the recordset's signals and reshows every field through refreshAll. Edits go back
 * through commitField when a line or memo editor loses focus after the user changed it, and at
 * once for check boxes and combo lists. m_rebuilding is raised while old editors are torn down, so
 * their last signals are ignored.
 */
#include "components/fieldpanel/FieldPanel.h"

#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel_p.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace FieldPanelInternal;

namespace {

constexpr int MemoLines = 4;
// Light red background of an editor marked invalid by markInvalid.
const char *InvalidStyle = "background-color: #ffd7d7;";

QString datePlaceholder(int languageIndex)
{
    // The placeholder shows the order parseDate expects: month first for English.
    return languageIndex == 1 ? QStringLiteral("mm/dd/yyyy") : QStringLiteral("dd/mm/aaaa");
}

} // namespace

FieldPanel::FieldPanel(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The form body follows the width of the scroll area.
    m_scroll->setWidgetResizable(true);
    outer->addWidget(m_scroll);
}

FieldPanel::~FieldPanel()
{
    // Cut first, so recordset signals raised during teardown no longer reach the panel.
    for (const QMetaObject::Connection &c : std::as_const(m_recordsetConnections))
        disconnect(c);
    // The editors go while the panel is still whole: their last signals
    // (focus leaving them) must not reach a half-destroyed panel.
    m_rebuilding = true;
    // Deleted at once here, unlike clearWidgets, which defers the delete; the Field records go
    // after their widgets.
    delete m_scroll->takeWidget();
    qDeleteAll(m_fields);
}

Recordset *FieldPanel::dataSource() const
{
    return m_recordset.data();
}

// --- Set-up -----------------------------------------------------------------

void FieldPanel::setPreferencesPath(const QString &path)
{
    if (path == m_preferencesPath)
        return;
    m_preferencesPath = path;
    // The new path is only read by the next init.
    m_layoutLoaded = false;
}

void FieldPanel::setDataSource(Recordset *recordset, const QString &dataMember, const QString &dataField)
{
    m_dataMember = dataMember;
    m_dataField = dataField;
    // Signals are rewired only when the recordset itself changes; the member and field names are
    // stored either way.
    if (m_recordset.data() != recordset) {
        m_recordset = recordset;
        connectRecordset();
    }
    // Before init nothing is shown; init does the first refresh and fill.
    if (m_initialised) {
        refreshAll();
        QVector<int> lists;
        for (int i = 0; i < m_fields.size(); ++i) {
            // Only combo fields have lists to fill.
            if (m_fields.at(i)->combo)
                lists << i;
        }
        fillLists(lists);
    }
}

void FieldPanel::connectRecordset()
{
    // Old connections are dropped, so a previous recordset no longer drives the panel.
    for (const QMetaObject::Connection &c : std::as_const(m_recordsetConnections))
        disconnect(c);
    m_recordsetConnections.clear();
    Recordset *rs = m_recordset.data();
    if (!rs)
        return;
    // Signals that arrive before init are ignored.
    auto refresh = [this] {
        if (m_initialised)
            refreshAll();
    };
    m_recordsetConnections << connect(rs, &Recordset::currentChanged, this, refresh)
                           << connect(rs, &Recordset::opened, this, refresh)
                           << connect(rs, &Recordset::closed, this, refresh)
                           << connect(rs, &Recordset::updated, this, refresh)
                           << connect(rs, &Recordset::editModeChanged, this,
                                      [this](Recordset::EditMode mode) {
                                          // Edit starts with the first pending value; showing
                                          // the row again then would drop what the user is typing.
                                          if (m_initialised && mode != Recordset::EditMode::Edit)
                                              refreshAll();
                                      })
                           << connect(rs, &Recordset::valueChanged, this, &FieldPanel::onRecordsetValueChanged);
}

bool FieldPanel::init()
{
    m_error.clear();
    // A layout already given by loadLayout or setLayout is kept and the preferences file is not
    // read.
    if (!m_layoutLoaded) {
        if (m_preferencesPath.isEmpty()) {
            m_error = QStringLiteral("Nenhum arquivo de layout foi indicado para o painel.");
            return false;
        }
        if (!loadLayoutFile(m_preferencesPath))
            return false;
    }
    // Set before refreshAll, because the refresh handlers test it.
    m_initialised = true;
    refreshAll();
    QVector<int> lists;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i)->combo)
            lists << i;
    }
    fillLists(lists);
    return true;
}

// --- Layout -----------------------------------------------------------------

bool FieldPanel::loadLayoutFile(const QString &path)
{
    PanelLayout layout;
    if (!layout.load(path)) {
        m_error = layout.errorText();
        return false;
    }
    // The layout is replaced only after a successful load; a failed load keeps the old layout and
    // widgets.
    m_layout = layout;
    m_layoutPath = path;
    m_layoutLoaded = true;
    build();
    return true;
}

bool FieldPanel::loadLayout(const QString &path)
{
    m_error.clear();
    if (!loadLayoutFile(path))
        return false;
    // Rerunning init shows the row and fills the lists in the new widgets; its result is not
    // checked.
    if (m_initialised)
        init();
    return true;
}

void FieldPanel::setLayout(const PanelLayout &layout)
{
    m_layout = layout;
    m_layoutPath = layout.path();
    m_layoutLoaded = true;
    build();
    if (m_initialised)
        init();
}

bool FieldPanel::loadStandardLayout()
{
    if (m_preferencesPath.isEmpty()) {
        m_error = QStringLiteral("Nenhum arquivo de layout foi indicado para o painel.");
        return false;
    }
    return loadLayout(m_preferencesPath);
}

QString FieldPanel::layoutName() const
{
    if (!m_layout.name().isEmpty())
        return m_layout.name();
    // Without a name, the file's base name up to its last dot is used: "panel.v2.ini" gives
    // "panel.v2".
    return m_layoutPath.isEmpty() ? QString() : QFileInfo(m_layoutPath).completeBaseName();
}

void FieldPanel::clearWidgets()
{
    // Hiding the old editors moves the focus out of them; what was typed and
    // not committed goes with the old layout instead of reaching commitField().
    m_rebuilding = true;
    // Deferred: a layout may be swapped from a handler of one of these widgets.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // m_body and m_grid are cleared because the old body is deleted later.
    qDeleteAll(m_fields);
    m_fields.clear();
    m_body = nullptr;
    m_grid = nullptr;
}

void FieldPanel::build()
{
    clearWidgets();
    // The layout's label width replaces the current one only when it is positive.
    if (m_layout.labelWidth() > 0)
        m_labelWidth = m_layout.labelWidth();
    m_body = new QWidget;
    m_grid = new QGridLayout(m_body);
    m_grid->setContentsMargins(4, 4, 4, 4);
    m_grid->setHorizontalSpacing(4);
    m_grid->setVerticalSpacing(3);
    // The editor column takes the spare width.
    m_grid->setColumnStretch(1, 1);

    const QVector<PanelField> &defs = m_layout.fields();
    for (int i = 0; i < defs.size(); ++i) {
        auto *f = new Field;
        f->def = defs.at(i);
        // Copied per field, so applyEditable and applyVisible read the field record rather than
        // the definition.
        f->unlocked = !f->def.locked;
        f->visible = f->def.visible;
        m_fields.append(f);

        f->label = new QLabel(m_body);
        f->label->setObjectName(QStringLiteral("lbl") + f->def.name);
        f->label->setTextFormat(Qt::RichText);
        f->label->setWordWrap(true);
        f->label->setFixedWidth(m_labelWidth);

        switch (f->def.kind) {
        case PanelField::Kind::Text:
        case PanelField::Kind::Number:
        case PanelField::Kind::Integer:
        case PanelField::Kind::Date: {
            f->line = new QLineEdit(m_body);
            if (f->def.kind == PanelField::Kind::Text && f->def.size > 0)
                f->line->setMaxLength(f->def.size);
            if (f->def.kind == PanelField::Kind::Number || f->def.kind == PanelField::Kind::Integer)
                f->line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // textEdited fires only on user typing, not on setText, so showing a value does not
            // mark the field as edited.
            connect(f->line, &QLineEdit::textEdited, this, [f] { f->editing = true; });
            // Fires on Return or on losing focus, and commits only after a user edit. The index is
            // checked because the field list may have been rebuilt since.
            connect(f->line, &QLineEdit::editingFinished, this, [this, i] {
                if (i < m_fields.size() && m_fields.at(i)->editing)
                    commitField(i);
            });
            f->editor = f->line;
            break;
        }
        case PanelField::Kind::Memo: {
            f->memo = new MemoEdit(m_body);
            f->memo->setTabChangesFocus(true);
            const int lineHeight = f->memo->fontMetrics().lineSpacing();
            // Fixed to four text lines plus the frame and a small margin.
            f->memo->setFixedHeight(lineHeight * MemoLines + 2 * f->memo->frameWidth() + 8);
            connect(f->memo, &QPlainTextEdit::textChanged, this, [this, f] {
                // textChanged also fires when a value is shown, so m_updating separates that from
                // typing.
                if (!m_updating)
                    f->editing = true;
            });
            // A memo has no editingFinished, so focus loss is reported through this callback.
            f->memo->focusLost = [this, i] {
                if (i < m_fields.size() && m_fields.at(i)->editing)
                    commitField(i);
            };
            f->editor = f->memo;
            break;
        }
        case PanelField::Kind::Check:
            f->check = new QCheckBox(m_body);
            // clicked and activated (below) fire only on user action, so showing a value commits
            // nothing.
            connect(f->check, &QCheckBox::clicked, this, [this, i] { commitField(i); });
            f->editor = f->check;
            break;
        case PanelField::Kind::Combo:
            f->combo = new ListCombo(m_body);
            // The list is filled just before it opens.
            f->combo->beforePopup = [this, i] { aboutToShowList(i); };
            connect(f->combo, &QComboBox::activated, this, [this, i] { commitField(i); });
            f->editor = f->combo;
            break;
        }
        // The editor takes the field's name, the label gets "lbl" and the button "btn" in front of
        // it.
        f->editor->setObjectName(f->def.name);
        if (f->def.width > 0)
            f->editor->setFixedWidth(f->def.width);

        m_grid->addWidget(f->label, i, 0, Qt::AlignLeft | Qt::AlignTop);
        // A check box keeps its own size, so a click beside it does not toggle it.
        const bool ownWidth = f->def.width > 0 || f->check;
        m_grid->addWidget(f->editor, i, 1, ownWidth ? Qt::AlignLeft : Qt::Alignment());
        if (f->def.button) {
            f->button = new QToolButton(m_body);
            f->button->setObjectName(QStringLiteral("btn") + f->def.name);
            f->button->setText(QStringLiteral("..."));
            // The button takes no focus, so clicking it does not move focus out of the editor in
            // use.
            f->button->setFocusPolicy(Qt::NoFocus);
            connect(f->button, &QToolButton::clicked, this, [this, i] {
                if (i < m_fields.size())
                    Q_EMIT fieldButtonClicked(m_fields.at(i)->def.name, m_fields.at(i)->def.registryName());
            });
            m_grid->addWidget(f->button, i, 2);
        }
        applyLabel(i);
        applyEditable(i);
        applyVisible(i);
    }
    // A stretch row after the last field keeps the fields at the top.
    m_grid->setRowStretch(int(defs.size()), 1);
    m_scroll->setWidget(m_body);
    m_rebuilding = false;
}

void FieldPanel::setLabelWidth(int width)
{
    m_labelWidth = width;
    for (Field *f : std::as_const(m_fields))
        f->label->setFixedWidth(width);
}

void FieldPanel::setLanguageIndex(int index)
{
    m_languageIndex = index;
    for (int i = 0; i < m_fields.size(); ++i) {
        applyLabel(i);
        // Dates are shown again in the new order, unless the user is in the middle of editing one.
        if (m_fields.at(i)->def.kind == PanelField::Kind::Date && !m_fields.at(i)->editing)
            showValue(i);
    }
}

void FieldPanel::applyLabel(int i)
{
    Field *f = m_fields.at(i);
    // The label is rich text, so the field's text is escaped; a required field gets a red star.
    QString text = f->def.label(m_languageIndex).toHtmlEscaped();
    if (f->def.required)
        text += QStringLiteral("<span style=\"color:#c00000\"> *</span>");
    f->label->setText(text);
    const QString tip = f->def.toolTip(m_languageIndex);
    f->label->setToolTip(tip);
    f->editor->setToolTip(tip);
    if (f->line && f->def.kind == PanelField::Kind::Date)
        f->line->setPlaceholderText(datePlaceholder(m_languageIndex));
}

void FieldPanel::applyEditable(int i)
{
    Field *f = m_fields.at(i);
    // Editing needs both the panel and the field unlocked. Line and memo editors become read-only
    // and keep their text selectable; other editors are disabled.
    const bool can = m_editable && f->unlocked;
    if (f->line)
        f->line->setReadOnly(!can);
    else if (f->memo)
        f->memo->setReadOnly(!can);
    else
        f->editor->setEnabled(can);
}

void FieldPanel::applyVisible(int i)
{
    Field *f = m_fields.at(i);
    f->label->setVisible(f->visible);
    f->editor->setVisible(f->visible);
    if (f->button)
        f->button->setVisible(f->visible);
}

void FieldPanel::markInvalid(int i, bool invalid)
{
    Field *f = m_fields.at(i);
    // An unchanged state leaves the editor alone.
    if (f->invalid == invalid)
        return;
    f->invalid = invalid;
    f->editor->setProperty("invalid", invalid);
    // The style sheet set here replaces any other style sheet on the editor.
    f->editor->setStyleSheet(invalid ? QString::fromLatin1(InvalidStyle) : QString());
}
