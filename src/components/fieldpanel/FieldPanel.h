#pragma once

#include "components/fieldpanel/PanelLayout.h"

#include <QPointer>
#include <QVariant>
#include <QVector>
#include <QWidget>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QScrollArea;
class Recordset;

// The data-entry panel: a column of labelled fields laid out from a ".pre"
// layout and bound to the current row of a Recordset.
//
// A user's edit becomes a value when it is committed: Return or leaving a text
// field, choosing a list item, clicking a check box. A changed value goes to
// the recordset as a pending value, then fieldValueChanged and fieldUpdated
// are emitted, in that order. Values set by the program or brought by a record
// move emit neither. Text that is not a valid number or date is refused: the
// editor keeps it, is marked, fieldInvalid is emitted and nothing is written.
//
// Fields whose column the recordset lacks (or every field, without a
// recordset, as in the search panels) keep their values in the panel.
class FieldPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int labelWidth READ labelWidth WRITE setLabelWidth)
    Q_PROPERTY(bool editable READ isEditable WRITE setEditable)
    Q_PROPERTY(int languageIndex READ languageIndex WRITE setLanguageIndex)

public:
    static constexpr int DefaultLabelWidth = 116;

    explicit FieldPanel(QWidget *parent = nullptr);
    ~FieldPanel() override;

    // --- Set-up: layout file and data source, then init() ----------------
    void setPreferencesPath(const QString &path);
    QString preferencesPath() const { return m_preferencesPath; }
    void setDataSource(Recordset *recordset, const QString &dataMember = QString(),
                       const QString &dataField = QString());
    Recordset *dataSource() const;
    QString dataMember() const { return m_dataMember; }
    QString dataField() const { return m_dataField; }
    // Connection for the lists when the panel has no recordset; by default
    // the lists run on the recordset's connection.
    void setListConnection(const QString &connectionName) { m_listConnection = connectionName; }
    // Loads the layout (when not loaded yet or the path changed), builds the
    // fields, shows the current row and fills the lists. False with
    // errorText() when the layout cannot be read; the panel stays as it was.
    bool init();
    QString errorText() const { return m_error; }

    // --- Layout ------------------------------------------------------------
    // Loads another layout file (a user's variant) in place of the current one.
    bool loadLayout(const QString &path);
    // Builds the panel from a layout held in memory.
    void setLayout(const PanelLayout &layout);
    // Back to the layout of preferencesPath().
    bool loadStandardLayout();
    // The layout's @name, or its file name without extension.
    QString layoutName() const;
    const PanelLayout &layout() const { return m_layout; }

    // Label column width (picresizeleft); a layout's @labelwidth overrides it
    // when the layout is built.
    int labelWidth() const { return m_labelWidth; }
    void setLabelWidth(int width);
    void setLanguageIndex(int index);
    int languageIndex() const { return m_languageIndex; }

    // --- Fields --------------------------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    QString fieldName(int index) const;
    int fieldIndex(const QString &name) const;   // first of that name, without case; -1 when absent
    QString fieldCaption(int index) const;        // label in the current language
    QString fieldTag(int index) const;
    QString fieldGroup(int index) const;

    QVariant value(const QString &name) const;
    QVariant value(int index) const;
    // The text the editor shows, as typed when it was refused.
    QString text(const QString &name) const;
    // Sets a value from the program: written to the recordset as a pending
    // value (or kept by the panel), shown, no signal. False for an unknown
    // field or a value the field's kind cannot hold.
    bool setValue(const QString &name, const QVariant &value);
    bool setValue(int index, const QVariant &value);
    // Empties every field the same way (check boxes become 0).
    void clearValues();

    bool isFieldUnlocked(const QString &name) const;
    bool isFieldUnlocked(int index) const;
    // Unlocks or locks one field, or every field when the name is empty.
    void setFieldEnabled(const QString &name, bool enabled);
    bool isFieldVisible(const QString &name) const;
    void setFieldVisible(const QString &name, bool visible);
    bool isFieldRequired(const QString &name) const;
    // Names of the visible required fields that are empty.
    QStringList missingRequiredFields() const;

    // False makes the whole panel read-only; locks are kept underneath.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    // True once the user changed a value since the row was shown.
    bool changedByUser() const { return m_changedByUser; }
    void setChangedByUser(bool changed) { m_changedByUser = changed; }

    // Commits the field being typed in; false when some field holds refused text.
    bool commitEdits();
    bool isFieldInvalid(const QString &name) const;

    // --- Lists ---------------------------------------------------------------
    // Text put into the list query of a COMBO field (" WHERE ID_Convenio = 3");
    // bindValues fill its '?' placeholders. The list is filled again at once.
    void setListFilter(const QString &name, const QString &sqlText, const QVariantList &bindValues = {});
    QString listFilter(const QString &name) const;
    // Runs the field's list query again (after its registry was edited).
    bool reloadList(const QString &name);

    // --- Focus ---------------------------------------------------------------
    // Gives the field the focus when it is visible and enabled.
    bool focusField(const QString &name);
    bool focusFirst();

    // The widgets of a field, for windows that place or inspect them.
    QWidget *editor(const QString &name) const;
    QWidget *editor(int index) const;
    QLabel *labelWidget(const QString &name) const;
    QAbstractButton *fieldButton(const QString &name) const;

Q_SIGNALS:
    void fieldValueChanged(const QString &name, const QVariant &value);
    void fieldUpdated(const QString &name, const QVariant &value);
    void fieldButtonClicked(const QString &name, const QString &registry);
    void listsAboutToOpen();
    void fieldInvalid(const QString &name, const QString &text);
    // A list that could not be filled or a value the recordset refused.
    void fieldError(const QString &name, const QString &text);

private:
    struct Field;

    void build();
    void clearWidgets();
    void connectRecordset();
    void refreshAll();
    void showValue(int index);
    void applyLabel(int index);
    // Every field with this name (all fields for an empty name).
    QList<int> fieldsNamed(const QString &name) const;
    void applyEditable(int index);
    void applyVisible(int index);
    void markInvalid(int index, bool invalid);
    bool commitField(int index);
    bool writeValue(int index, const QVariant &value);
    bool normalize(int index, const QVariant &in, QVariant *out) const;
    bool readEditor(int index, QVariant *out, QString *text) const;
    bool sameValue(int index, const QVariant &a, const QVariant &b) const;
    bool hasRow() const;
    bool isBound(int index) const;
    QString listConnectionName() const;
    bool fillList(int index);
    void fillLists(const QVector<int> &indexes);
    void aboutToShowList(int index);
    void onRecordsetValueChanged(const QString &field, const QVariant &value);
    bool loadLayoutFile(const QString &path);
    bool focusIndex(int index);

    PanelLayout m_layout;
    QString m_layoutPath;
    QString m_preferencesPath;
    bool m_layoutLoaded = false;
    QPointer<Recordset> m_recordset;
    QVector<QMetaObject::Connection> m_recordsetConnections;
    QString m_dataMember;
    QString m_dataField;
    QString m_listConnection;
    QString m_error;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QGridLayout *m_grid = nullptr;
    QVector<Field *> m_fields;

    int m_labelWidth = DefaultLabelWidth;
    int m_languageIndex = 0;
    bool m_editable = true;
    bool m_changedByUser = false;
    bool m_initialised = false;
    int m_updating = 0;        // the panel itself is changing editors
    int m_writing = 0;         // the panel itself is writing to the recordset
    bool m_inListsAboutToOpen = false;
    bool m_rebuilding = false;
};
