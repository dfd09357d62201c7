#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// What a panel shows in one row, as read from one line of a ".pre" file
// (docs/pre-format.md describes every column).
struct PanelField
{
    enum class Kind { Text, Memo, Number, Integer, Date, Check, Combo };
    // Type of the value handed to the data source; Default = the kind's own
    // (a list keeps its key as the list query gives it).
    enum class ValueType { Default, Text, Integer, Number, Date };

    QString group;
    QStringList labels;      // Portuguese, English, Spanish; missing ones fall back to the first
    bool required = false;
    QString name;
    bool locked = false;
    Kind kind = Kind::Text;
    int width = 0;           // editor width in pixels, 0 = the whole value column
    QString listSql;
    QString keyColumn;       // empty = the list query's first column
    QString displayColumn;   // empty = its second column, or the key when there is one column
    bool button = false;
    QString registry;        // empty = the field name
    int size = 0;            // longest text, or decimals of a number; 0 = no limit / as the value has
    QString tag;
    ValueType valueType = ValueType::Default;
    bool visible = true;
    QStringList toolTips;    // same language order as the labels

    QString label(int languageIndex) const;
    QString toolTip(int languageIndex) const;
    QString registryName() const { return registry.isEmpty() ? name : registry; }
    // The value type in effect: the explicit one, or the kind's own.
    ValueType effectiveValueType() const;

    bool operator==(const PanelField &other) const;
    bool operator!=(const PanelField &other) const { return !(*this == other); }
};

// A ".pre" layout: optional header settings, then one field a line.
class PanelLayout
{
public:
    static constexpr int ColumnCount = 16;
    static constexpr int FormatVersion = 1;

    PanelLayout() = default;

    // Reads a file; false with errorText()/errorLine() on a missing file or a
    // malformed line. The layout is left empty after a failure.
    bool load(const QString &path);
    bool parse(const QByteArray &text);
    // Writes the header settings and one line per field; parse(toText()) gives
    // the same layout back.
    QByteArray toText() const;
    bool save(const QString &path);

    QString errorText() const { return m_error; }
    int errorLine() const { return m_errorLine; }   // 1-based, 0 when not tied to a line
    QString path() const { return m_path; }

    // Header settings.
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int labelWidth() const { return m_labelWidth; }   // 0 = the panel's own
    void setLabelWidth(int width) { m_labelWidth = width; }

    const QVector<PanelField> &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    const PanelField &field(int index) const { return m_fields.at(index); }
    // First field of that name, compared without case; -1 when absent.
    int indexOf(const QString &name) const;
    void addField(const PanelField &field) { m_fields.append(field); }
    void clear();

    // One field line, parsed or written on its own (no header, no comment).
    static bool parseFieldLine(const QString &line, PanelField *field, QString *error);
    static QString fieldLine(const PanelField &field);

    static QString kindText(PanelField::Kind kind);
    static bool kindFromText(const QString &text, PanelField::Kind *kind);
    static QString valueTypeText(PanelField::ValueType type);
    static bool valueTypeFromText(const QString &text, PanelField::ValueType *type);

    // The statement that fills a list: the layout's query with the list filter
    // placed before its GROUP BY / HAVING / ORDER BY / LIMIT. A filter that
    // starts with WHERE is joined with AND when the query has a WHERE already.
    static QString listStatement(const QString &sql, const QString &filter);
    // Why a list statement may not run (empty when it may): it must be one
    // SELECT and hold no ';' at all, in a literal neither.
    static QString listSqlProblem(const QString &sql);

private:
    bool fail(int line, const QString &text);

    QString m_path;
    QString m_name;
    int m_labelWidth = 0;
    QVector<PanelField> m_fields;
    QString m_error;
    int m_errorLine = 0;
};
