/*
 * Reads and writes a panel layout as UTF-8 text: optional '@' settings come first, then one
 * semicolon-separated line per field. parse validates each field line into a PanelField through
 * parseFieldLine, and fieldLine and toText write the same format back, escaping separators. Any
 * failure records a message and line number through fail and empties the layout, so a partial
 * layout is never kept. listSqlProblem checks the list SQL of COMBO fields when it is read, and
 * listStatement later merges a filter into that SQL.
 */
#include "components/fieldpanel/PanelLayout.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// The order of the columns in a field line; columnTitle indexes its titles by these values, so the
// two must stay in step.
enum Column {
    ColGroup, ColLabel, ColRequired, ColName, ColLocked, ColKind, ColWidth, ColListSql,
    ColListColumns, ColButton, ColRegistry, ColSize, ColTag, ColValueType, ColVisible, ColToolTip
};
// A field line needs at least the columns up to and including the kind, which is six columns; the
// rest default when absent.
constexpr int MinimumColumns = ColKind + 1;
constexpr int MaxLabelWidth = 1000;

const char *columnTitle(int column)
{
    // Indexed without a bounds check, so column must be one of the Column values.
    static const char *titles[] = {"grupo", "rótulo", "obrigatório", "campo", "bloqueado", "tipo",
                                   "largura", "SQL da lista", "colunas da lista", "botão", "cadastro",
                                   "tamanho", "marca", "tipo do valor", "visível", "dica"};
    return titles[column];
}

QString columnName(int column)
{
    // Column numbers shown to the user are one-based, so ColName gives "coluna 4 (campo)".
    return QStringLiteral("coluna %1 (%2)").arg(column + 1).arg(QString::fromUtf8(columnTitle(column)));
}

bool isEscapable(QChar c)
{
    return c == QLatin1Char(';') || c == QLatin1Char('|') || c == QLatin1Char('\\');
}

// Splits at unescaped separators; escape sequences stay as they are.
QStringList splitEscaped(const QString &text, QChar separator)
{
    // The escapes are kept so that each part can still be split on '|' before it is unescaped:
    // "a\;b;c" gives "a\;b" and "c". The result always has at least one part, and empty text gives
    // one empty part.
    QStringList parts;
    QString current;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size() && isEscapable(text.at(i + 1))) {
            current += c;
            current += text.at(++i);
        } else if (c == separator) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    return parts;
}

// A backslash before ';', '|' or '\' stands for that character; any other
// backslash is kept, so SQL with backslashes reads as written.
QString unescape(const QString &raw)
{
    // For example, "a\;b" becomes "a;b", while "\n" stays as the two characters.
    QString out;
    out.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('\\') && i + 1 < raw.size() && isEscapable(raw.at(i + 1)))
            out += raw.at(++i);
        else
            out += c;
    }
    return out;
}

// Every backslash is doubled so that unescape restores it exactly. '|' is escaped only for label
// and tooltip variants, which are the only values split on '|' after the ';' split.
QString escape(const QString &text, bool escapeBar)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(';') || (escapeBar && c == QLatin1Char('|')))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QStringList variants(const QString &raw)
{
    // Empty text gives no variants rather than one empty variant; "Nome|Name" gives two.
    QStringList out;
    if (raw.isEmpty())
        return out;
    for (const QString &part : splitEscaped(raw, QLatin1Char('|')))
        out << unescape(part);
    return out;
}

QString joinVariants(const QStringList &list)
{
    QStringList escaped;
    for (const QString &s : list)
        escaped << escape(s, true);
    return escaped.join(QLatin1Char('|'));
}

// Index 0, an index past the end, or an empty variant all fall back to the first variant, so
// ["Sexo:", ""] with index 1 gives "Sexo:".
QString pick(const QStringList &list, int languageIndex)
{
    if (list.isEmpty())
        return QString();
    if (languageIndex > 0 && languageIndex < list.size() && !list.at(languageIndex).isEmpty())
        return list.at(languageIndex);
    return list.first();
}

// COMBO has no natural type, so its value type stays Default unless the line names one.
PanelField::ValueType naturalType(PanelField::Kind kind)
{
    switch (kind) {
    case PanelField::Kind::Text:
    case PanelField::Kind::Memo: return PanelField::ValueType::Text;
    case PanelField::Kind::Number: return PanelField::ValueType::Number;
    case PanelField::Kind::Integer:
    case PanelField::Kind::Check: return PanelField::ValueType::Integer;
    case PanelField::Kind::Date: return PanelField::ValueType::Date;
    case PanelField::Kind::Combo: return PanelField::ValueType::Default;
    }
    return PanelField::ValueType::Default;
}

// Trailing empty variants say nothing: "Sexo:|" is "Sexo:".
QStringList withoutTrailingEmpty(QStringList list)
{
    while (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Matches only a whole word, ignoring case: "SELECTED" at 0 fails because the next character is a
// word character. The length check comes first, so mid never reads past the end.
bool wordAt(const QString &text, int pos, QLatin1StringView word)
{
    const int n = int(word.size());
    if (pos + n > text.size())
        return false;
    if (pos > 0 && isWordChar(text.at(pos - 1)))
        return false;
    if (pos + n < text.size() && isWordChar(text.at(pos + n)))
        return false;
    return QStringView(text).mid(pos, n).compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace

QString PanelField::label(int languageIndex) const
{
    return pick(labels, languageIndex);
}

QString PanelField::toolTip(int languageIndex) const
{
    return pick(toolTips, languageIndex);
}

PanelField::ValueType PanelField::effectiveValueType() const
{
    return valueType == ValueType::Default ? naturalType(kind) : valueType;
}

bool PanelField::operator==(const PanelField &o) const
{
    // Value types are compared in effective form, so Default and the kind's natural type are
    // equal. Trailing empty labels and tooltips are also ignored, which keeps a written and
    // re-read field equal to its source.
    return group == o.group && withoutTrailingEmpty(labels) == withoutTrailingEmpty(o.labels) && required == o.required && name == o.name
        && locked == o.locked && kind == o.kind && width == o.width && listSql == o.listSql
        && keyColumn == o.keyColumn && displayColumn == o.displayColumn && button == o.button
        && registry == o.registry && size == o.size && tag == o.tag
        && effectiveValueType() == o.effectiveValueType() && visible == o.visible
        && withoutTrailingEmpty(toolTips) == withoutTrailingEmpty(o.toolTips);
}

QString PanelLayout::kindText(PanelField::Kind kind)
{
    switch (kind) {
    case PanelField::Kind::Text: return QStringLiteral("TEXT");
    case PanelField::Kind::Memo: return QStringLiteral("MEMO");
    case PanelField::Kind::Number: return QStringLiteral("NUMBER");
    case PanelField::Kind::Integer: return QStringLiteral("INTEGER");
    case PanelField::Kind::Date: return QStringLiteral("DATE");
    case PanelField::Kind::Check: return QStringLiteral("CHECK");
    case PanelField::Kind::Combo: return QStringLiteral("COMBO");
    }
    return QString();
}

// Case-insensitive; on failure *kind is left as it was.
bool PanelLayout::kindFromText(const QString &text, PanelField::Kind *kind)
{
    static const PanelField::Kind all[] = {PanelField::Kind::Text, PanelField::Kind::Memo,
                                           PanelField::Kind::Number, PanelField::Kind::Integer,
                                           PanelField::Kind::Date, PanelField::Kind::Check,
                                           PanelField::Kind::Combo};
    for (PanelField::Kind k : all) {
        if (text.compare(kindText(k), Qt::CaseInsensitive) == 0) {
            *kind = k;
            return true;
        }
    }
    return false;
}

QString PanelLayout::valueTypeText(PanelField::ValueType type)
{
    switch (type) {
    case PanelField::ValueType::Default: return QString();
    case PanelField::ValueType::Text: return QStringLiteral("TEXT");
    case PanelField::ValueType::Integer: return QStringLiteral("INTEGER");
    case PanelField::ValueType::Number: return QStringLiteral("NUMBER");
    case PanelField::ValueType::Date: return QStringLiteral("DATE");
    }
    return QString();
}

// Blank text matches Default, because its text is an empty string and a comparison treats null and
// empty as equal.
bool PanelLayout::valueTypeFromText(const QString &text, PanelField::ValueType *type)
{
    static const PanelField::ValueType all[] = {PanelField::ValueType::Default, PanelField::ValueType::Text,
                                                PanelField::ValueType::Integer, PanelField::ValueType::Number,
                                                PanelField::ValueType::Date};
    for (PanelField::ValueType t : all) {
        if (text.compare(valueTypeText(t), Qt::CaseInsensitive) == 0) {
            *type = t;
            return true;
        }
    }
    return false;
}

bool PanelLayout::parseFieldLine(const QString &line, PanelField *field, QString *error)
{
    QStringList raw = splitEscaped(line, QLatin1Char(';'));
    // The closing semicolon after the last column is allowed (and written).
    if (raw.size() == ColumnCount + 1 && raw.last().trimmed().isEmpty())
        raw.removeLast();
    if (raw.size() > ColumnCount) {
        *error = QStringLiteral("a linha tem %1 colunas; o máximo é %2.").arg(raw.size()).arg(ColumnCount);
        return false;
    }
    if (raw.size() < MinimumColumns) {
        *error = QStringLiteral("a linha tem %1 colunas; são necessárias ao menos %2 (até o tipo do campo).")
                     .arg(raw.size()).arg(MinimumColumns);
        return false;
    }
    // Columns past the end of a short line read as empty, so they take their defaults.
    auto text = [&](int c) { return c < raw.size() ? unescape(raw.at(c)) : QString(); };
    auto trimmed = [&](int c) { return text(c).trimmed(); };
    // A blank flag takes the fallback; only "0" and "1" are accepted otherwise.
    auto flag = [&](int c, bool fallback, bool *out) {
        const QString t = trimmed(c);
        if (t.isEmpty()) {
            *out = fallback;
            return true;
        }
        if (t == QLatin1String("0") || t == QLatin1String("1")) {
            *out = t == QLatin1String("1");
            return true;
        }
        *error = QStringLiteral("%1: use 0 ou 1, não '%2'.").arg(columnName(c), t);
        return false;
    };
    // A blank count is 0; anything outside 0 to 10000 or not an integer is an error.
    auto count = [&](int c, int *out) {
        const QString t = trimmed(c);
        if (t.isEmpty()) {
            *out = 0;
            return true;
        }
        bool ok = false;
        const int v = t.toInt(&ok);
        if (!ok || v < 0 || v > 10000) {
            *error = QStringLiteral("%1: número inválido '%2'.").arg(columnName(c), t);
            return false;
        }
        *out = v;
        return true;
    };

    PanelField f;
    f.group = trimmed(ColGroup);
    f.labels = variants(raw.value(ColLabel));
    if (f.labels.size() > 3) {
        *error = QStringLiteral("%1: no máximo três idiomas separados por '|'.").arg(columnName(ColLabel));
        return false;
    }
    f.name = trimmed(ColName);
    if (f.name.isEmpty()) {
        *error = QStringLiteral("%1: o nome do campo está vazio.").arg(columnName(ColName));
        return false;
    }
    const QString kind = trimmed(ColKind);
    if (!kindFromText(kind, &f.kind)) {
        *error = QStringLiteral("%1: tipo de campo desconhecido '%2' (use TEXT, MEMO, NUMBER, INTEGER, DATE, CHECK ou COMBO).")
                     .arg(columnName(ColKind), kind);
        return false;
    }
    // The checks stop at the first bad column, and that column's message is left in *error.
    if (!flag(ColRequired, false, &f.required) || !flag(ColLocked, false, &f.locked)
        || !flag(ColButton, false, &f.button) || !flag(ColVisible, true, &f.visible)
        || !count(ColWidth, &f.width) || !count(ColSize, &f.size))
        return false;
    // For NUMBER fields the size column holds the number of decimals.
    if (f.kind == PanelField::Kind::Number && f.size > 4) {
        *error = QStringLiteral("%1: um campo NUMBER tem no máximo 4 casas decimais.").arg(columnName(ColSize));
        return false;
    }

    f.listSql = text(ColListSql).trimmed();
    const QString listColumns = trimmed(ColListColumns);
    // A COMBO needs list SQL that passes listSqlProblem, and any other kind must leave both list
    // columns blank.
    if (f.kind == PanelField::Kind::Combo) {
        if (f.listSql.isEmpty()) {
            *error = QStringLiteral("%1: um campo COMBO precisa do SQL da lista.").arg(columnName(ColListSql));
            return false;
        }
        const QString problem = listSqlProblem(f.listSql);
        if (!problem.isEmpty()) {
            *error = QStringLiteral("%1: %2").arg(columnName(ColListSql), problem);
            return false;
        }
    } else if (!f.listSql.isEmpty() || !listColumns.isEmpty()) {
        *error = QStringLiteral("%1: SQL e colunas de lista só valem para campos COMBO.")
                     .arg(columnName(f.listSql.isEmpty() ? ColListColumns : ColListSql));
        return false;
    }
    if (!listColumns.isEmpty()) {
        // This column is split on a plain '|': "id|nome" gives key "id" and display "nome", and
        // "id" alone leaves the display empty.
        const QStringList parts = listColumns.split(QLatin1Char('|'));
        if (parts.size() > 2) {
            *error = QStringLiteral("%1: use chave|exibição, não '%2'.").arg(columnName(ColListColumns), listColumns);
            return false;
        }
        f.keyColumn = parts.at(0).trimmed();
        f.displayColumn = parts.value(1).trimmed();
    }

    f.registry = trimmed(ColRegistry);
    f.tag = trimmed(ColTag);
    const QString valueType = trimmed(ColValueType);
    if (!valueTypeFromText(valueType, &f.valueType)) {
        *error = QStringLiteral("%1: tipo de valor desconhecido '%2' (use TEXT, INTEGER, NUMBER ou DATE).")
                     .arg(columnName(ColValueType), valueType);
        return false;
    }
    if (f.valueType != PanelField::ValueType::Default) {
        // A COMBO accepts any value type but DATE; other kinds accept only their natural type.
        const bool fits = f.kind == PanelField::Kind::Combo ? f.valueType != PanelField::ValueType::Date
                                                             : f.valueType == naturalType(f.kind);
        if (!fits) {
            *error = QStringLiteral("%1: o tipo de valor %2 não serve para um campo %3.")
                         .arg(columnName(ColValueType), valueTypeText(f.valueType), kindText(f.kind));
            return false;
        }
        // An explicit natural type on a non-COMBO field is stored as Default, so it compares and
        // behaves like a blank one.
        if (f.kind != PanelField::Kind::Combo)
            f.valueType = PanelField::ValueType::Default;
    }
    f.toolTips = variants(raw.value(ColToolTip));
    if (f.toolTips.size() > 3) {
        *error = QStringLiteral("%1: no máximo três idiomas separados por '|'.").arg(columnName(ColToolTip));
        return false;
    }
    *field = f;
    return true;
}

// Every column is written, followed by a trailing ';' that parseFieldLine accepts. A width of 0 is
// written blank. The effective value type is written, so a TEXT field gets "TEXT", which reading
// turns back into Default.
QString PanelLayout::fieldLine(const PanelField &f)
{
    QStringList c;
    c << escape(f.group, false)
      << joinVariants(f.labels)
      << QString::number(f.required ? 1 : 0)
      << escape(f.name, false)
      << QString::number(f.locked ? 1 : 0)
      << kindText(f.kind)
      << (f.width > 0 ? QString::number(f.width) : QString())
      << escape(f.listSql, false)
      << (f.displayColumn.isEmpty() ? escape(f.keyColumn, false)
                                    : escape(f.keyColumn, false) + QLatin1Char('|') + escape(f.displayColumn, false))
      << QString::number(f.button ? 1 : 0)
      << escape(f.registry, false)
      << QString::number(f.size)
      << escape(f.tag, false)
      << valueTypeText(f.effectiveValueType())
      << QString::number(f.visible ? 1 : 0)
      << joinVariants(f.toolTips);
    return c.join(QLatin1Char(';')) + QLatin1Char(';');
}

void PanelLayout::clear()
{
    m_name.clear();
    m_labelWidth = 0;
    m_fields.clear();
}

// Names are compared ignoring case, and the first match wins; -1 means no field has the name.
int PanelLayout::indexOf(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Clearing here means a layout that failed to parse holds no fields. Returning false lets callers
// return fail(...) directly.
bool PanelLayout::fail(int line, const QString &text)
{
    m_errorLine = line;
    const QString where = m_path.isEmpty() ? QStringLiteral("Erro na linha %1 do layout").arg(line)
                                           : QStringLiteral("Erro na linha %1 do layout '%2'").arg(line).arg(m_path);
    m_error = where + QStringLiteral(": ") + text;
    clear();
    return false;
}

bool PanelLayout::load(const QString &path)
{
    // The path is kept even when loading fails, so the error messages from parse name the file.
    m_path = path;
    m_error.clear();
    m_errorLine = 0;
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        clear();
        m_error = QStringLiteral("O arquivo de layout '%1' não foi encontrado.").arg(path);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        clear();
        m_error = QStringLiteral("Não foi possível ler o arquivo de layout '%1': %2").arg(path, file.errorString());
        return false;
    }
    return parse(file.readAll());
}

bool PanelLayout::parse(const QByteArray &text)
{
    clear();
    m_error.clear();
    m_errorLine = 0;
    QByteArray data = text;
    // A UTF-8 byte order mark at the start is dropped before the text is split into lines.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QList<QByteArray> lines = data.split('\n');
    bool fieldsStarted = false;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        QByteArray bytes = lines.at(i);
        // CRLF line ends are accepted by dropping the '\r' left after splitting on '\n'.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // Each line is decoded separately, so invalid UTF-8 is reported on the exact line that
        // holds it.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString line = decoder(bytes);
        if (decoder.hasError())
            return fail(lineNumber, QStringLiteral("o texto não está em UTF-8."));
        const QString t = line.trimmed();
        // Blank lines and '#' comments are skipped anywhere, including between fields.
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        if (t.startsWith(QLatin1Char('@'))) {
            if (fieldsStarted)
                return fail(lineNumber, QStringLiteral("as configurações '@' vêm antes do primeiro campo."));
            const int eq = t.indexOf(QLatin1Char('='));
            if (eq < 0)
                return fail(lineNumber, QStringLiteral("configuração sem '=': '%1'.").arg(t));
            // Setting keys ignore case and surrounding spaces, so "@ LabelWidth = 120" sets the
            // label width.
            const QString key = t.mid(1, eq - 1).trimmed().toLower();
            const QString value = t.mid(eq + 1).trimmed();
            if (key == QLatin1String("name")) {
                m_name = value;
            } else if (key == QLatin1String("labelwidth")) {
                bool ok = false;
                const int w = value.toInt(&ok);
                if (!ok || w <= 0 || w > MaxLabelWidth)
                    return fail(lineNumber, QStringLiteral("largura de rótulo inválida '%1'.").arg(value));
                m_labelWidth = w;
            } else if (key == QLatin1String("version")) {
                // The version must equal FormatVersion exactly; it is not compared as a number.
                if (value != QString::number(FormatVersion))
                    return fail(lineNumber, QStringLiteral("versão de layout %1 não suportada.").arg(value));
            } else {
                return fail(lineNumber, QStringLiteral("configuração desconhecida '%1'.").arg(key));
            }
            continue;
        }
        fieldsStarted = true;
        PanelField field;
        QString error;
        // The untrimmed line is passed on; each column is trimmed where its value needs it.
        if (!parseFieldLine(line, &field, &error))
            return fail(lineNumber, error);
        m_fields.append(field);
    }
    return true;
}

QByteArray PanelLayout::toText() const
{
    // The version line always comes first, so text written here passes the version check in parse.
    QString out = QStringLiteral("@version=%1\n").arg(FormatVersion);
    if (!m_name.isEmpty())
        out += QStringLiteral("@name=%1\n").arg(m_name);
    if (m_labelWidth > 0)
        out += QStringLiteral("@labelwidth=%1\n").arg(m_labelWidth);
    for (const PanelField &f : m_fields)
        out += fieldLine(f) + QLatin1Char('\n');
    return out.toUtf8();
}

bool PanelLayout::save(const QString &path)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file as
    // it was; m_path changes only on success.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toText()) < 0 || !file.commit()) {
        m_errorLine = 0;
        m_error = QStringLiteral("Não foi possível gravar o arquivo de layout '%1': %2").arg(path, file.errorString());
        return false;
    }
    m_path = path;
    return true;
}

QString PanelLayout::listSqlProblem(const QString &sql)
{
    // The text is not parsed as SQL: a second statement could hide behind a
    // quote the check got wrong, and one statement never needs a ';'.
    const QString statement = sql.trimmed();
    // Any ';' is rejected, even one inside a quoted string, and the text must begin with the whole
    // word SELECT in any case: "select * from t" passes, "SELECTx" does not.
    if (statement.contains(QLatin1Char(';')) || !wordAt(statement, 0, QLatin1StringView("SELECT")))
        return QStringLiteral("o SQL da lista tem de ser um único SELECT, sem ';'.");
    return QString();
}

QString PanelLayout::listStatement(const QString &sql, const QString &filter)
{
    QString statement = sql.trimmed();
    // Trailing semicolons are stripped, so the filter is joined to the statement itself.
    while (statement.endsWith(QLatin1Char(';')))
        statement = statement.left(statement.size() - 1).trimmed();
    QString f = filter.trimmed();
    if (f.isEmpty())
        return statement;

    // Top-level clause positions, outside quotes, brackets and parentheses.
    int wherePos = -1;
    int tailPos = -1;
    int depth = 0;
    QChar quote;
    // Scanning stops at the first top-level GROUP, HAVING, ORDER or LIMIT. A quote ends at the
    // same character, and '[' ends at ']'. Depth tracking keeps a WHERE inside a subquery from
    // being taken as the statement's own.
    for (int i = 0; i < statement.size() && tailPos < 0; ++i) {
        const QChar c = statement.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0) {
            if (wherePos < 0 && wordAt(statement, i, QLatin1StringView("WHERE")))
                wherePos = i;
            else if (wordAt(statement, i, QLatin1StringView("GROUP")) || wordAt(statement, i, QLatin1StringView("HAVING"))
                     || wordAt(statement, i, QLatin1StringView("ORDER")) || wordAt(statement, i, QLatin1StringView("LIMIT")))
                tailPos = i;
        }
    }
    const QString head = (tailPos < 0 ? statement : statement.left(tailPos)).trimmed();
    const QString tail = tailPos < 0 ? QString() : statement.mid(tailPos).trimmed();
    QString joined;
    // Both WHERE clauses are kept, each in parentheses: "SELECT id FROM c WHERE ativo = 1 ORDER BY
    // id" with filter "WHERE uf = 'SP'" gives "SELECT id FROM c WHERE (ativo = 1) AND (uf = 'SP')
    // ORDER BY id".
    if (wherePos >= 0 && wordAt(f, 0, QLatin1StringView("WHERE"))) {
        const QString own = head.mid(wherePos + 5).trimmed();
        joined = head.left(wherePos) + QStringLiteral("WHERE (") + own + QStringLiteral(") AND (")
               + f.mid(5).trimmed() + QLatin1Char(')');
    } else {
        // Otherwise the filter is appended to the head as written, before any tail clause, whether
        // it starts with WHERE or not.
        joined = head + QLatin1Char(' ') + f;
    }
    return tail.isEmpty() ? joined : joined + QLatin1Char(' ') + tail;
}
