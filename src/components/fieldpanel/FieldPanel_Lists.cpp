// The panel's lists, filled from their statements each time they open, and
// the focus and widgets of its fields.

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldFormat.h"
#include "components/fieldpanel/FieldPanel.h"
#include "components/fieldpanel/FieldPanel_p.h"
#include "components/fieldpanel/PanelListQuery.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QToolButton>

// --- Lists --------------------------------------------------------------------

QString FieldPanel::listConnectionName() const
{
    // An explicit connection name wins. Otherwise the recordset's connection is used, or an empty
    // name when there is no recordset.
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
    // An unchanged filter on a list already filled is a no-op. Any change marks the list unfilled,
    // so it is read again later even when it is not filled here.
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

// Returns whether the list was filled, after a listsAboutToOpen round through fillLists.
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

// listsAboutToOpen is emitted once so the window can set filters first; the flag stops nested
// rounds. Then the requested lists are filled, along with every combo still unfilled. Example:
// opening list 2 while a handler changes list 5's filter fills both.
void FieldPanel::fillLists(const QVector<int> &indexes)
{
    if (indexes.isEmpty() || m_inListsAboutToOpen)
        return;
    // This snapshot of Field pointers is how a rebuild during the signal is detected.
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

    QSqlRecord rec;
    QList<QVariantList> rows;
    QString error;
    if (!PanelListQuery::run(db, PanelLayout::listStatement(f->def.listSql, f->filter), f->filterValues, &rec, &rows,
                             &error))
        return failed(error);
    // The key is the named key column, or else column 0. The shown column is the named display
    // column; otherwise, with more than one column, it is the first column that is not the key.
    // Example: key 0 with two columns shows column 1; key 2 shows column 0; a single column shows
    // the key itself.
    const int keyColumn = f->def.keyColumn.isEmpty() ? 0 : rec.indexOf(f->def.keyColumn);
    if (keyColumn < 0 || keyColumn >= rec.count())
        return failed(QStringLiteral("a coluna '%1' não está no resultado da lista.").arg(f->def.keyColumn));
    const int displayColumn = !f->def.displayColumn.isEmpty() ? rec.indexOf(f->def.displayColumn)
                              : rec.count() > 1 ? (keyColumn == 0 ? 1 : 0) : keyColumn;
    if (displayColumn < 0)
        return failed(QStringLiteral("a coluna '%1' não está no resultado da lista.").arg(f->def.displayColumn));

    QVector<QPair<QString, QVariant>> items;
    for (const QVariantList &row : std::as_const(rows)) {
        const QVariant shown = row.at(displayColumn);
        // Dates are shown in the panel's language, matching date fields.
        const QString text = shown.metaType().id() == QMetaType::QDate || shown.metaType().id() == QMetaType::QDateTime
                                 ? FieldFormat::formatDate(shown, m_languageIndex)
                                 : shown.toString();
        items.append({text, row.at(keyColumn)});
    }
    // Raised so that clearing and adding items is not taken as a choice by the user.
    ++m_updating;
    f->combo->clear();
    // A list that is not required starts with a blank item with a null key, so the user can empty
    // the field.
    if (!f->def.required)
        f->combo->addItem(QString(), QVariant());
    for (const auto &item : std::as_const(items))
        f->combo->addItem(item.first, item.second);
    --m_updating;
    f->listFilled = true;
    // Shown again so the current value now selects its item.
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
    // A hidden or disabled field is refused. A text editor has its text selected so typing
    // replaces it, and the scroll area brings the editor into view.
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
    // The first pass considers only fields the user can edit: the panel must be editable and the
    // field unlocked. The second pass takes any visible, enabled field.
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

// An unknown name gives a null pointer here and in the other widget getters.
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
