#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QFontMetrics;
class QObject;
class Recordset;

// The shared routines every window calls, under the names the rest of the
// program uses. SQL here follows the two dialects of src/data/SqlDialect.
namespace BasVellumar {

// --- SQL literals ---------------------------------------------------------
// Dialect argument: -1 takes the session's SqlServerDialect.
QString SqlDelimiter(const QString &kind, int dialect = -1);
// Delimiter for a column of the current exam (rsExame), by the column's kind.
QString SqlDelimiterForExamField(const QString &fieldName);
// Kind of a column value type: "NÚMERO", "DATA", "TEXTO", "BOOLEAN" or empty.
QString SqlKindOfType(QMetaType type);
QString QuoteForSql(const QString &text);
QString DoubleApostrophes(const QString &text);
QString DecimalCommaToPoint(const QString &text);
QString FormatDateForLanguage(const QDate &date);
QVariant NullTo(const QVariant &value, const QVariant &fallback);

// --- Data access ----------------------------------------------------------
// Opens `target` with sqlText on `connection`, or on the local or shared
// connection of the data environment when no connection is given.
bool OpenRecordset(Recordset *target, const QString &sqlText, bool useLocal = false,
                   const QString &connection = QString());
void ReopenDataEnvironmentRecordset(Recordset *recordset, const QString &sqlText);
void RebindDataEnvironmentControls(const QString &name);
void RequeryAndRebind(const QString &name, Recordset *recordset);
bool CanOpenSource(const QString &connection, const QString &source);
// Columns of `table` in the driver's order: table + suffix + "." + quoted column, joined by ", ".
QString ColumnList(const QString &connection, const QString &table, const QString &suffix);
QString ReplaceDatabaseFileInConnectionString(const QString &newPath, const QString &connectionString);
int ConvenioIdByName(const QString &name);
QString ExamTypeFilterForProfile();
QVariant TextFormattingSetting(const QString &name);
// No data-source registry on this platform: always succeeds.
bool RegisterOdbcSqlServerSource(const QString &name, const QString &attributes);

// --- Files and folders ----------------------------------------------------
bool PathExists(const QString &path);
bool DeleteFileReporting(const QString &path);
bool CopyFileReporting(const QString &source, const QString &target);
qint64 FreeDiskSpace(const QString &path);
QString FileBaseName(const QString &path);
bool IsValidPlainName(const QString &text, const QString &removable = QString());
QString ProgramFilesFolder();

// --- Text and drawing -----------------------------------------------------
QString NameInitials(const QString &name);
QString WrappedLine(const QFontMetrics &canvas, const QString &text, int width, int lineNumber);

// --- Image-slot tag -------------------------------------------------------
QString BuildImageTag(const QString &path, const QVariant &imageId, bool overlay, bool video,
                      const QString &crop, const QString &originalPath);
// Writes the tag into the "tag" property of an image control.
void BuildImageTag(QObject *imageControl, const QString &path, const QVariant &imageId, bool overlay,
                   bool video, const QString &crop, const QString &originalPath);
QString ImageTagField(const QString &tag, const QString &field);

// --- Language keywords ----------------------------------------------------
QString Retorna_em_Português(const QString &word);
QString Retorna_em_Outra_Língua(const QString &word);

} // namespace BasVellumar
