#include "components/fieldpanel/FieldPanel.h"

#include "components/datalibrary/BoundQuery.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// A list that lets the panel fill it just before it opens.
class ListCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// A memo commits when it loses the focus, as a line edit does.
class MemoEdit : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;
    std::function<void()> focusLost;

protected:
    void focusOutEvent(QFocusEvent *event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        if (focusLost)
            focusLost();
    }
};

constexpr int MemoLines = 4;
const char *InvalidStyle = "background-color: #ffd7d7;";

bool isEmptyValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    const int type = v.metaType().id();
    return (type == QMetaType::QString || type == QMetaType::QByteArray) && v.toString().isEmpty();
}

bool isChecked(const QVariant &v)
{
    if (isEmptyValue(v))
        return false;
    qint64 units = 0;
    if (FieldFormat::toUnits(v, &units))
        return units != 0;
    const QString t = v.toString().trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("verdadeiro");
}

QString datePlaceholder(int languageIndex)
{
    return languageIndex == 1 ? QStringLiteral("mm/dd/yyyy") : QStringLiteral("dd/mm/aaaa");
}

} // namespace

struct FieldPanel::Field
{
    PanelField def;
    QLabel *label = nullptr;
    QWidget *editor = nullptr;
    QLineEdit *line = nullptr;
    MemoEdit *memo = nullptr;
    QCheckBox *check = nullptr;
    ListCombo *combo = nullptr;
    QToolButton *button = nullptr;
    QVariant value;          // the panel's own value when nothing is bound
    bool unlocked = true;
    bool visible = true;
    bool editing = false;    // the user typed since the last commit or display
    bool invalid = false;
    QString filter;
    QVariantList filterValues;
    bool listFilled = false;
};

FieldPanel::FieldPanel(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    outer->addWidget(m_scroll);
}

FieldPanel::~FieldPanel()
{
    for (const QMetaObject::Connection &c : std::as_const(m_recordsetConnections))
        disconnect(c);
    // The editors go while the panel is still whole: their last signals
    // (focus leaving them) must not reach a half-destroyed panel.
    m_rebuilding = true;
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
    m_layoutLoaded = false;
}

void FieldPanel::setDataSource(Recordset *recordset, const QString &dataMember, const QString &dataField)
{
    m_dataMember = dataMember;
    m_dataField = dataField;
    if (m_recordset.data() != recordset) {
        m_recordset = recordset;
        connectRecordset();
    }
    if (m_initialised) {
        refreshAll();
        QVector<int> lists;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_fields.at(i)->combo)
                lists << i;
        }
        fillLists(lists);
    }
}

void FieldPanel::connectRecordset()
{
    for (const QMetaObject::Connection &c : std::as_const(m_recordsetConnections))
        disconnect(c);
    m_recordsetConnections.clear();
    Recordset *rs = m_recordset.data();
    if (!rs)
        return;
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
    if (!m_layoutLoaded) {
        if (m_preferencesPath.isEmpty()) {
            m_error = QStringLiteral("Nenhum arquivo de layout foi indicado para o painel.");
            return false;
        }
        if (!loadLayoutFile(m_preferencesPath))
            return false;
    }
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
    qDeleteAll(m_fields);
    m_fields.clear();
    m_body = nullptr;
    m_grid = nullptr;
}

void FieldPanel::build()
{
    clearWidgets();
    if (m_layout.labelWidth() > 0)
        m_labelWidth = m_layout.labelWidth();
    m_body = new QWidget;
    m_grid = new QGridLayout(m_body);
    m_grid->setContentsMargins(4, 4, 4, 4);
    m_grid->setHorizontalSpacing(4);
    m_grid->setVerticalSpacing(3);
    m_grid->setColumnStretch(1, 1);

    const QVector<PanelField> &defs = m_layout.fields();
    for (int i = 0; i < defs.size(); ++i) {
        auto *f = new Field;
        f->def = defs.at(i);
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
            connect(f->line, &QLineEdit::textEdited, this, [f] { f->editing = true; });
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
            f->memo->setFixedHeight(lineHeight * MemoLines + 2 * f->memo->frameWidth() + 8);
            connect(f->memo, &QPlainTextEdit::textChanged, this, [this, f] {
                if (!m_updating)
                    f->editing = true;
            });
            f->memo->focusLost = [this, i] {
                if (i < m_fields.size() && m_fields.at(i)->editing)
                    commitField(i);
            };
            f->editor = f->memo;
            break;
        }
        case PanelField::Kind::Check:
            f->check = new QCheckBox(m_body);
            connect(f->check, &QCheckBox::clicked, this, [this, i] { commitField(i); });
            f->editor = f->check;
            break;
        case PanelField::Kind::Combo:
            f->combo = new ListCombo(m_body);
            f->combo->beforePopup = [this, i] { aboutToShowList(i); };
            connect(f->combo, &QComboBox::activated, this, [this, i] { commitField(i); });
            f->editor = f->combo;
            break;
        }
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
        if (m_fields.at(i)->def.kind == PanelField::Kind::Date && !m_fields.at(i)->editing)
            showValue(i);
    }
}

void FieldPanel::applyLabel(int i)
{
    Field *f = m_fields.at(i);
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
    if (f->invalid == invalid)
        return;
    f->invalid = invalid;
    f->editor->setProperty("invalid", invalid);
    f->editor->setStyleSheet(invalid ? QString::fromLatin1(InvalidStyle) : QString());
}

// --- Fields -----------------------------------------------------------------

QString FieldPanel::fieldName(int index) const
{
    return index >= 0 && index < m_fields.size() ? m_fields.at(index)->def.name : QString();
}

int FieldPanel::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i)->def.name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString FieldPanel::fieldCaption(int index) const
{
    return index >= 0 && index < m_fields.size() ? m_fields.at(index)->def.label(m_languageIndex) : QString();
}

QString FieldPanel::fieldTag(int index) const
{
    return index >= 0 && index < m_fields.size() ? m_fields.at(index)->def.tag : QString();
}

QString FieldPanel::fieldGroup(int index) const
{
    return index >= 0 && index < m_fields.size() ? m_fields.at(index)->def.group : QString();
}

bool FieldPanel::hasRow() const
{
    const Recordset *rs = m_recordset.data();
    return rs && rs->isOpen() && (rs->position() >= 0 || rs->editMode() == Recordset::EditMode::AddNew);
}

bool FieldPanel::isBound(int i) const
{
    const Recordset *rs = m_recordset.data();
    return rs && rs->isOpen() && rs->hasField(m_fields.at(i)->def.name);
}

QVariant FieldPanel::value(const QString &name) const
{
    return value(fieldIndex(name));
}

QVariant FieldPanel::value(int index) const
{
    if (index < 0 || index >= m_fields.size())
        return QVariant();
    if (isBound(index) && hasRow())
        return m_recordset->value(m_fields.at(index)->def.name);
    return m_fields.at(index)->value;
}

QString FieldPanel::text(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        return QString();
    const Field *f = m_fields.at(i);
    if (f->line)
        return f->line->text();
    if (f->memo)
        return f->memo->toPlainText();
    if (f->check)
        return f->check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return f->combo->currentIndex() >= 0 ? f->combo->currentText() : f->combo->placeholderText();
}

bool FieldPanel::setValue(const QString &name, const QVariant &value)
{
    return setValue(fieldIndex(name), value);
}

bool FieldPanel::setValue(int index, const QVariant &value)
{
    if (index < 0 || index >= m_fields.size())
        return false;
    QVariant v;
    if (!normalize(index, value, &v))
        return false;
    if (!writeValue(index, v)) {
        Q_EMIT fieldError(m_fields.at(index)->def.name, m_error);
        return false;
    }
    showValue(index);
    return true;
}

void FieldPanel::clearValues()
{
    for (int i = 0; i < m_fields.size(); ++i)
        setValue(i, QVariant());
}

bool FieldPanel::writeValue(int i, const QVariant &v)
{
    Field *f = m_fields.at(i);
    f->value = v;
    if (!isBound(i) || !hasRow())
        return true;
    ++m_writing;
    const bool ok = m_recordset->setValue(f->def.name, v);
    --m_writing;
    if (!ok)
        m_error = m_recordset->lastErrorText();
    return ok;
}

// A value as the field's kind holds it: text (null when empty), exact decimal
// text, whole number, date, 1/0, or a list key of the layout's value type.
bool FieldPanel::normalize(int i, const QVariant &in, QVariant *out) const
{
    const PanelField &def = m_fields.at(i)->def;
    if (def.kind == PanelField::Kind::Check) {
        if (isEmptyValue(in)) {
            *out = 0;
            return true;
        }
        qint64 units = 0;
        const QString t = in.toString().trimmed().toLower();
        if (!FieldFormat::toUnits(in, &units) && in.metaType().id() != QMetaType::Bool
            && t != QLatin1String("true") && t != QLatin1String("false"))
            return false;
        *out = isChecked(in) ? 1 : 0;
        return true;
    }
    if (isEmptyValue(in)) {
        *out = QVariant();
        return true;
    }
    PanelField::ValueType type = def.effectiveValueType();
    if (def.kind == PanelField::Kind::Combo && type == PanelField::ValueType::Default) {
        *out = in;
        return true;
    }
    switch (type) {
    case PanelField::ValueType::Default:
    case PanelField::ValueType::Text:
        *out = in.toString();
        return true;
    case PanelField::ValueType::Number: {
        QString canonical;
        const bool brazilian = in.metaType().id() == QMetaType::QString && in.toString().contains(QLatin1Char(','));
        if (brazilian ? !FieldFormat::parseNumber(in.toString(), 0, &canonical)
                      : (canonical = FieldFormat::canonicalNumber(in)).isEmpty())
            return false;
        *out = canonical;
        return true;
    }
    case PanelField::ValueType::Integer: {
        qint64 units = 0;
        if (!FieldFormat::toUnits(in, &units) || units % 10000 != 0)
            return false;
        *out = qlonglong(units / 10000);
        return true;
    }
    case PanelField::ValueType::Date: {
        QDate d = FieldFormat::toDate(in);
        if (!d.isValid() && !FieldFormat::parseDate(in.toString(), m_languageIndex, &d))
            return false;
        if (!d.isValid())
            return false;
        *out = d;
        return true;
    }
    }
    return false;
}

// The value the user's text stands for; false with the text when it is refused.
bool FieldPanel::readEditor(int i, QVariant *out, QString *text) const
{
    const Field *f = m_fields.at(i);
    switch (f->def.kind) {
    case PanelField::Kind::Text:
        *text = f->line->text();
        *out = text->isEmpty() ? QVariant() : QVariant(*text);
        return true;
    case PanelField::Kind::Memo:
        *text = f->memo->toPlainText();
        *out = text->isEmpty() ? QVariant() : QVariant(*text);
        return f->def.size <= 0 || text->size() <= f->def.size;
    case PanelField::Kind::Number: {
        *text = f->line->text();
        QString canonical;
        if (!FieldFormat::parseNumber(*text, f->def.size, &canonical))
            return false;
        *out = canonical.isEmpty() ? QVariant() : QVariant(canonical);
        return true;
    }
    case PanelField::Kind::Integer:
        *text = f->line->text();
        return FieldFormat::parseInteger(*text, out);
    case PanelField::Kind::Date: {
        *text = f->line->text();
        QDate d;
        if (!FieldFormat::parseDate(*text, m_languageIndex, &d))
            return false;
        *out = d.isValid() ? QVariant(d) : QVariant();
        return true;
    }
    case PanelField::Kind::Check:
        *text = f->check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        *out = f->check->isChecked() ? 1 : 0;
        return true;
    case PanelField::Kind::Combo: {
        const int index = f->combo->currentIndex();
        *text = f->combo->currentText();
        *out = index >= 0 ? f->combo->itemData(index) : value(i);
        return normalize(i, *out, out);
    }
    }
    return false;
}

bool FieldPanel::sameValue(int i, const QVariant &a, const QVariant &b) const
{
    const PanelField &def = m_fields.at(i)->def;
    if (def.kind == PanelField::Kind::Check)
        return isChecked(a) == isChecked(b);
    const bool emptyA = isEmptyValue(a);
    const bool emptyB = isEmptyValue(b);
    if (emptyA || emptyB)
        return emptyA == emptyB;
    switch (def.kind) {
    case PanelField::Kind::Date:
        return FieldFormat::toDate(a) == FieldFormat::toDate(b);
    case PanelField::Kind::Number:
    case PanelField::Kind::Integer:
    case PanelField::Kind::Combo: {
        qint64 ua = 0;
        qint64 ub = 0;
        if (FieldFormat::toUnits(a, &ua) && FieldFormat::toUnits(b, &ub))
            return ua == ub;
        return a.toString() == b.toString();
    }
    default:
        return a.toString() == b.toString();
    }
}

void FieldPanel::showValue(int i)
{
    Field *f = m_fields.at(i);
    const QVariant v = value(i);
    ++m_updating;
    switch (f->def.kind) {
    case PanelField::Kind::Text:
        f->line->setText(v.toString());
        break;
    case PanelField::Kind::Number:
        f->line->setText(FieldFormat::formatNumber(v, f->def.size));
        break;
    case PanelField::Kind::Integer:
        f->line->setText(FieldFormat::formatInteger(v));
        break;
    case PanelField::Kind::Date:
        f->line->setText(FieldFormat::formatDate(v, m_languageIndex));
        break;
    case PanelField::Kind::Memo:
        f->memo->setPlainText(v.toString());
        break;
    case PanelField::Kind::Check:
        f->check->setChecked(isChecked(v));
        break;
    case PanelField::Kind::Combo: {
        int found = -1;
        for (int j = 0; j < f->combo->count() && found < 0; ++j) {
            if (sameValue(i, f->combo->itemData(j), v))
                found = j;
        }
        f->combo->setCurrentIndex(found);
        // A value the list does not offer (filtered out, or not loaded yet) still shows.
        f->combo->setPlaceholderText(found < 0 && !isEmptyValue(v) ? v.toString() : QString());
        break;
    }
    }
    if (f->line)
        f->line->setCursorPosition(0);
    --m_updating;
    f->editing = false;
    markInvalid(i, false);
}

void FieldPanel::refreshAll()
{
    const bool row = hasRow();
    for (int i = 0; i < m_fields.size(); ++i) {
        if (isBound(i) && !row)
            m_fields.at(i)->value = m_fields.at(i)->def.kind == PanelField::Kind::Check ? QVariant(0) : QVariant();
        showValue(i);
    }
    m_changedByUser = false;
}

void FieldPanel::onRecordsetValueChanged(const QString &field, const QVariant &)
{
    if (m_writing || !m_initialised)
        return;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i)->def.name.compare(field, Qt::CaseInsensitive) == 0)
            showValue(i);
    }
}

bool FieldPanel::commitField(int i)
{
    if (m_rebuilding)
        return false;
    Field *f = m_fields.at(i);
    const QString name = f->def.name;
    QVariant typed;
    QString text;
    f->editing = false;
    if (!readEditor(i, &typed, &text)) {
        markInvalid(i, true);
        Q_EMIT fieldInvalid(name, text);
        return false;
    }
    markInvalid(i, false);
    if (sameValue(i, typed, value(i))) {
        showValue(i);
        return true;
    }
    if (!writeValue(i, typed)) {
        markInvalid(i, true);
        Q_EMIT fieldError(name, m_error);
        return false;
    }
    m_changedByUser = true;
    showValue(i);
    // A handler may set values, move the row or swap the layout.
    QPointer<FieldPanel> self(this);
    Q_EMIT fieldValueChanged(name, value(i));
    if (!self || i >= m_fields.size() || m_fields.at(i) != f)
        return true;
    Q_EMIT fieldUpdated(name, value(i));
    return true;
}

bool FieldPanel::commitEdits()
{
    bool ok = true;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i)->editing && !commitField(i))
            ok = false;
    }
    for (const Field *f : std::as_const(m_fields)) {
        if (f->invalid)
            ok = false;
    }
    return ok;
}

bool FieldPanel::isFieldInvalid(const QString &name) const
{
    const int i = fieldIndex(name);
    return i >= 0 && m_fields.at(i)->invalid;
}

bool FieldPanel::isFieldUnlocked(const QString &name) const
{
    return isFieldUnlocked(fieldIndex(name));
}

bool FieldPanel::isFieldUnlocked(int index) const
{
    return index >= 0 && index < m_fields.size() && m_fields.at(index)->unlocked;
}

QList<int> FieldPanel::fieldsNamed(const QString &name) const
{
    QList<int> indices;
    for (int i = 0; i < m_fields.size(); ++i)
        if (name.isEmpty() || m_fields.at(i)->def.name.compare(name, Qt::CaseInsensitive) == 0)
            indices << i;
    return indices;
}

void FieldPanel::setFieldEnabled(const QString &name, bool enabled)
{
    for (int i : fieldsNamed(name)) {
        m_fields.at(i)->unlocked = enabled;
        applyEditable(i);
    }
}

bool FieldPanel::isFieldVisible(const QString &name) const
{
    const int i = fieldIndex(name);
    return i >= 0 && m_fields.at(i)->visible;
}

void FieldPanel::setFieldVisible(const QString &name, bool visible)
{
    for (int i : fieldsNamed(name)) {
        m_fields.at(i)->visible = visible;
        applyVisible(i);
    }
}

bool FieldPanel::isFieldRequired(const QString &name) const
{
    const int i = fieldIndex(name);
    return i >= 0 && m_fields.at(i)->def.required;
}

QStringList FieldPanel::missingRequiredFields() const
{
    QStringList missing;
    for (int i = 0; i < m_fields.size(); ++i) {
        const Field *f = m_fields.at(i);
        if (!f->def.required || !f->visible || f->def.kind == PanelField::Kind::Check)
            continue;
        const QVariant v = value(i);
        if (isEmptyValue(v) || v.toString().trimmed().isEmpty())
            missing << f->def.name;
    }
    return missing;
}

void FieldPanel::setEditable(bool editable)
{
    m_editable = editable;
    for (int i = 0; i < m_fields.size(); ++i)
        applyEditable(i);
}

// --- Lists --------------------------------------------------------------------

QString FieldPanel::listConnectionName() const
{
    if (!m_listConnection.isEmpty())
        return m_listConnection;
    return m_recordset ? m_recordset->connectionName() : QString();
}

void FieldPanel::setListFilter(const QString &name, const QString &sqlText, const QVariantList &bindValues)
{
    const int i = fieldIndex(name);
    if (i < 0 || !m_fields.at(i)->combo)
        return;
    Field *f = m_fields.at(i);
    if (f->filter == sqlText && f->filterValues == bindValues && f->listFilled)
        return;
    f->filter = sqlText;
    f->filterValues = bindValues;
    f->listFilled = false;
    // While the window answers listsAboutToOpen the fill follows the signal.
    if (m_initialised && !m_inListsAboutToOpen)
        fillList(i);
}

QString FieldPanel::listFilter(const QString &name) const
{
    const int i = fieldIndex(name);
    return i >= 0 ? m_fields.at(i)->filter : QString();
}

bool FieldPanel::reloadList(const QString &name)
{
    const int i = fieldIndex(name);
    if (i < 0 || !m_fields.at(i)->combo)
        return false;
    m_fields.at(i)->listFilled = false;
    fillLists({i});
    return m_fields.at(i)->listFilled;
}

void FieldPanel::aboutToShowList(int i)
{
    // Rows may have changed since the list was filled (another workstation,
    // a registry window), so it is read again each time it opens.
    if (i < m_fields.size())
        fillLists({i});
}

void FieldPanel::fillLists(const QVector<int> &indexes)
{
    if (indexes.isEmpty() || m_inListsAboutToOpen)
        return;
    const QVector<Field *> before = m_fields;
    QPointer<FieldPanel> self(this);
    m_inListsAboutToOpen = true;
    Q_EMIT listsAboutToOpen();
    if (!self)
        return;
    m_inListsAboutToOpen = false;
    if (m_fields != before)   // the handler swapped the layout; init() filled the new lists
        return;
    QVector<int> toFill = indexes;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i)->combo && !m_fields.at(i)->listFilled && !toFill.contains(i))
            toFill << i;
    }
    for (int i : std::as_const(toFill))
        fillList(i);
}

bool FieldPanel::fillList(int i)
{
    Field *f = m_fields.at(i);
    auto failed = [&](const QString &text) {
        m_error = QStringLiteral("Ao preencher a lista do campo '%1', ocorreu o seguinte erro: %2").arg(f->def.name, text);
        Q_EMIT fieldError(f->def.name, m_error);
        return false;
    };
    // Same resolution as the recordset's: no name means the held shared connection.
    QSqlDatabase db = ConnectionHolder::database(listConnectionName());
    if (!db.isValid() || !db.isOpen())
        return failed(QStringLiteral("o painel não tem conexão com o banco de dados."));

    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!BoundQuery::exec(q, PanelLayout::listStatement(f->def.listSql, f->filter), f->filterValues))
        return failed(q.lastError().text());
    const QSqlRecord rec = q.record();
    const int keyColumn = f->def.keyColumn.isEmpty() ? 0 : rec.indexOf(f->def.keyColumn);
    if (keyColumn < 0 || keyColumn >= rec.count())
        return failed(QStringLiteral("a coluna '%1' não está no resultado da lista.").arg(f->def.keyColumn));
    const int displayColumn = !f->def.displayColumn.isEmpty() ? rec.indexOf(f->def.displayColumn)
                              : rec.count() > 1 ? (keyColumn == 0 ? 1 : 0) : keyColumn;
    if (displayColumn < 0)
        return failed(QStringLiteral("a coluna '%1' não está no resultado da lista.").arg(f->def.displayColumn));

    QVector<QPair<QString, QVariant>> items;
    while (q.next()) {
        const QVariant shown = q.value(displayColumn);
        const QString text = shown.metaType().id() == QMetaType::QDate || shown.metaType().id() == QMetaType::QDateTime
                                 ? FieldFormat::formatDate(shown, m_languageIndex)
                                 : shown.toString();
        items.append({text, q.value(keyColumn)});
    }
    ++m_updating;
    f->combo->clear();
    if (!f->def.required)
        f->combo->addItem(QString(), QVariant());
    for (const auto &item : std::as_const(items))
        f->combo->addItem(item.first, item.second);
    --m_updating;
    f->listFilled = true;
    showValue(i);
    return true;
}

// --- Focus ----------------------------------------------------------------------

bool FieldPanel::focusField(const QString &name)
{
    return focusIndex(fieldIndex(name));
}

bool FieldPanel::focusIndex(int i)
{
    if (i < 0 || i >= m_fields.size())
        return false;
    Field *f = m_fields.at(i);
    if (!f->visible || !f->editor->isEnabled())
        return false;
    f->editor->setFocus(Qt::OtherFocusReason);
    if (f->line)
        f->line->selectAll();
    m_scroll->ensureWidgetVisible(f->editor);
    return true;
}

bool FieldPanel::focusFirst()
{
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < m_fields.size(); ++i) {
            const Field *f = m_fields.at(i);
            if (pass == 0 && !(m_editable && f->unlocked))
                continue;
            if (f->visible && f->editor->isEnabled())
                return focusIndex(i);
        }
    }
    return false;
}

QWidget *FieldPanel::editor(const QString &name) const
{
    const int i = fieldIndex(name);
    return i >= 0 ? m_fields.at(i)->editor : nullptr;
}

QWidget *FieldPanel::editor(int index) const
{
    return index >= 0 && index < m_fields.size() ? m_fields.at(index)->editor : nullptr;
}

QLabel *FieldPanel::labelWidget(const QString &name) const
{
    const int i = fieldIndex(name);
    return i >= 0 ? m_fields.at(i)->label : nullptr;
}

QAbstractButton *FieldPanel::fieldButton(const QString &name) const
{
    const int i = fieldIndex(name);
    return i >= 0 ? m_fields.at(i)->button : nullptr;
}
