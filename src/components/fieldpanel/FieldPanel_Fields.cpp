// The panel's fields: their values, how an edit is read, checked and
// written to the bound row, and their state.

#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldFormat.h"
#include "components/fieldpanel/FieldPanel.h"
#include "components/fieldpanel/FieldPanel_p.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

// Null, invalid, and empty text or byte arrays count as empty. A zero number or false does not, so
// 0 in a number field is a real value.
bool isEmptyValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    const int type = v.metaType().id();
    return (type == QMetaType::QString || type == QMetaType::QByteArray) && v.toString().isEmpty();
}

// An empty value is unchecked. A value toUnits can read is checked when it is not zero, so "2"
// checks and "0" does not. Other text checks only when, trimmed and in lower case, it is "true" or
// "verdadeiro".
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

} // namespace

// --- Fields -----------------------------------------------------------------

QString FieldPanel::fieldName(int index) const
{
    // An index out of range gives an empty string instead of failing. fieldCaption, fieldTag and
    // fieldGroup follow the same rule.
    return index >= 0 && index < m_fields.size() ? m_fields.at(index)->def.name : QString();
}

// The search is linear and ignores case. With several fields of one name only the first is found,
// so value, setValue, text and focusField reach only that one, while setFieldEnabled and
// setFieldVisible reach every field of the name through fieldsNamed.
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

// An open recordset has a row when it is on a record or while it adds a new one. Outside AddNew,
// position -1 means no row.
bool FieldPanel::hasRow() const
{
    const Recordset *rs = m_recordset.data();
    return rs && rs->isOpen() && (rs->position() >= 0 || rs->editMode() == Recordset::EditMode::AddNew);
}

// A field is bound when the open recordset has a column of the field's name. Unbound fields keep
// their value in Field::value.
bool FieldPanel::isBound(int i) const
{
    const Recordset *rs = m_recordset.data();
    return rs && rs->isOpen() && rs->hasField(m_fields.at(i)->def.name);
}

QVariant FieldPanel::value(const QString &name) const
{
    return value(fieldIndex(name));
}

// A bound field with a row reads from the recordset, so pending values written by writeValue are
// seen. Otherwise the panel's own copy is returned, even for a bound field while there is no row.
QVariant FieldPanel::value(int index) const
{
    if (index < 0 || index >= m_fields.size())
        return QVariant();
    if (isBound(index) && hasRow())
        return m_recordset->value(m_fields.at(index)->def.name);
    return m_fields.at(index)->value;
}

// Reads the widget, not the stored value, so refused text comes back as typed. A combo with no
// current item gives its placeholder, which showValue fills with a value the list lacks.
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

// The steps run in order: normalize, write, show. A value the field's kind cannot hold fails with
// no signal. A recordset refusal emits fieldError with m_error. No fieldValueChanged is emitted
// and m_changedByUser is left as it is.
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

// Each field gets an invalid QVariant, which normalize turns into null, or into 0 for check boxes.
// A field that fails is passed over.
void FieldPanel::clearValues()
{
    for (int i = 0; i < m_fields.size(); ++i)
        setValue(i, QVariant());
}

bool FieldPanel::writeValue(int i, const QVariant &v)
{
    Field *f = m_fields.at(i);
    // The panel's copy is updated before the bound check, so a bound field's copy also follows the
    // last value written.
    f->value = v;
    if (!isBound(i) || !hasRow())
        return true;
    // While m_writing is raised, onRecordsetValueChanged ignores the echo of this write; the
    // caller shows the value itself.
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
    // A check box takes empty input as 0. It also takes numbers, bools and the words "true" or
    // "false". Example: "2" becomes 1, while "yes" is refused.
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
    // A combo with no declared value type keeps the key as given, so it matches list keys of
    // whatever type the query returned.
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
        // Text holding a comma is read by parseNumber, the same parser used for typed text. Other
        // values go through canonicalNumber. Both give canonical decimal text, and empty text from
        // canonicalNumber means failure.
        const bool brazilian = in.metaType().id() == QMetaType::QString && in.toString().contains(QLatin1Char(','));
        if (brazilian ? !FieldFormat::parseNumber(in.toString(), 0, &canonical)
                      : (canonical = FieldFormat::canonicalNumber(in)).isEmpty())
            return false;
        *out = canonical;
        return true;
    }
    case PanelField::ValueType::Integer: {
        qint64 units = 0;
        // Only whole numbers pass: the units must divide by 10000, and the stored integer is units
        // / 10000. Example: 120000 units give 12, while 125000 units are refused.
        if (!FieldFormat::toUnits(in, &units) || units % 10000 != 0)
            return false;
        *out = qlonglong(units / 10000);
        return true;
    }
    case PanelField::ValueType::Date: {
        // Values toDate can read are used as they are; anything else is parsed as text in the
        // current language.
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
    // On failure the text is still set, so commitField can pass it to fieldInvalid.
    const Field *f = m_fields.at(i);
    switch (f->def.kind) {
    case PanelField::Kind::Text:
        *text = f->line->text();
        *out = text->isEmpty() ? QVariant() : QVariant(*text);
        return true;
    case PanelField::Kind::Memo:
        *text = f->memo->toPlainText();
        *out = text->isEmpty() ? QVariant() : QVariant(*text);
        // A memo with a positive size refuses longer text. Example: with size 10, eleven
        // characters are refused, even though out is already set.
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
        // A date that parses but is invalid comes from empty text and is stored as null.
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
        // The value is the current item's key. With no item selected it is the stored value, so a
        // value shown only as the placeholder survives. Either way it is then normalized to the
        // field's type.
        const int index = f->combo->currentIndex();
        *text = f->combo->currentText();
        *out = index >= 0 ? f->combo->itemData(index) : value(i);
        return normalize(i, *out, out);
    }
    }
    return false;
}

// Decides whether a commit writes anything. Check boxes compare as checked or unchecked. Numbers,
// integers and combo keys compare by units when both sides can be read, so "1.50" equals 1.5.
// Anything else compares as text.
bool FieldPanel::sameValue(int i, const QVariant &a, const QVariant &b) const
{
    const PanelField &def = m_fields.at(i)->def;
    if (def.kind == PanelField::Kind::Check)
        return isChecked(a) == isChecked(b);
    const bool emptyA = isEmptyValue(a);
    const bool emptyB = isEmptyValue(b);
    // Two empty values are equal; an empty value never equals a filled one.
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
    // m_updating is raised so the editors' change handlers ignore these changes made by the
    // program.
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
        // The first item whose key sameValue matches is selected; none leaves index -1.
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
    // Puts the cursor at the start so long text shows its beginning.
    if (f->line)
        f->line->setCursorPosition(0);
    --m_updating;
    // Showing discards any refused text and clears the editing flag and the invalid mark.
    f->editing = false;
    markInvalid(i, false);
}

// Without a row, bound fields are reset to null (0 for check boxes), so a previous row's value is
// not shown. The user-change flag is reset as well.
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
    // Nothing is shown during the panel's own writes or before init. Every field of the name, in
    // any case, is refreshed, and showValue reads the value again.
    if (m_writing || !m_initialised)
        return;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i)->def.name.compare(field, Qt::CaseInsensitive) == 0)
            showValue(i);
    }
}

bool FieldPanel::commitField(int i)
{
    // Nothing is read or written while the layout is being rebuilt.
    if (m_rebuilding)
        return false;
    Field *f = m_fields.at(i);
    const QString name = f->def.name;
    QVariant typed;
    QString text;
    f->editing = false;
    // Refused text stays in the editor, marked, and nothing is written.
    if (!readEditor(i, &typed, &text)) {
        markInvalid(i, true);
        Q_EMIT fieldInvalid(name, text);
        return false;
    }
    markInvalid(i, false);
    // When the value is unchanged, showing it again only reformats the typed text; no signal is
    // sent and the user-change flag stays as it was.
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

// Commits every field still marked as editing. The result is also false when any field stays
// invalid from an earlier refusal.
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

// An empty name selects every field, so setFieldEnabled("") locks or unlocks the whole panel.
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

// Check boxes are skipped because they always hold 0 or 1. Hidden fields are skipped too. Text of
// only spaces counts as missing.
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

// applyEditable combines this flag with each field's own unlocked state, so the locks survive
// being turned back on.
void FieldPanel::setEditable(bool editable)
{
    m_editable = editable;
    for (int i = 0; i < m_fields.size(); ++i)
        applyEditable(i);
}
