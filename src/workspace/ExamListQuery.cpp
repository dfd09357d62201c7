#include "workspace/ExamListQuery.h"

#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "components/datalibrary/QueryRunner.h"

#include <QDateTime>
#include <QStringList>

namespace {

const QString kSharedDatesSection = QStringLiteral("Assinatura");

QDate parseStoredDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid())
        return d;
    // Texts written in the day-first order of the program's locale.
    for (const QString &format : {QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy")}) {
        d = QDate::fromString(t, format);
        if (d.isValid())
            return d;
    }
    return {};
}

int storedNumber(const SettingsStore &store, const QString &section, const QString &key, int fallback)
{
    bool ok = false;
    const int n = store.value(section, key).trimmed().toInt(&ok);
    return ok ? n : fallback;
}

} // namespace

ExamListDates ExamListDates::read(const SettingsStore &store, const QString &section, const QDate &today)
{
    ExamListDates d;
    d.kind = storedNumber(store, section, QStringLiteral("Option_Data"), AllDates);
    d.lastDays = storedNumber(store, section, QStringLiteral("N_Dias"), 10);
    d.dateField = storedNumber(store, section, QStringLiteral("mvarData_Field"), 0) == 1 ? 1 : 0;
    switch (d.kind) {
    case Between:
        d.start = parseStoredDate(store.value(kSharedDatesSection, QStringLiteral("Data_Início")));
        d.end = parseStoredDate(store.value(kSharedDatesSection, QStringLiteral("Data_Fim")));
        // Only a complete range restricts the list.
        if (!d.start.isValid() || !d.end.isValid())
            d.start = d.end = QDate();
        break;
    case LastDays:
        d.start = today.addDays(-d.lastDays);
        d.end = today;
        break;
    default:
        d.kind = AllDates;
        break;
    }
    return d;
}

bool ExamListDates::isTodayOnly(const QDate &today) const
{
    return kind == Between && start == today && end == today;
}

QString ExamListQuery::placeholderSql()
{
    return QStringLiteral("SELECT Número_Exame, Tipo_Exame, Paciente, Data_Exame FROM Exame "
                          "WHERE Número_Exame = '-1' ORDER BY Data_Exame DESC, Número_Exame DESC");
}

QString ExamListQuery::orderClause(bool showPatient, bool ordered)
{
    const QString byDate = QStringLiteral(" ORDER BY Exame.Data_Exame DESC, Exame.Número_Exame DESC");
    if (!ordered)
        return byDate;
    return showPatient ? QStringLiteral(" ORDER BY Exame.Paciente, Exame.Data_Exame DESC")
                       : QStringLiteral(" ORDER BY Exame.Número_Exame DESC");
}

QString ExamListQuery::orderToolTip(bool showPatient)
{
    return showPatient ? QStringLiteral("Ordenar por paciente") : QStringLiteral("Ordenar por número de exame");
}

QString ExamListQuery::visibleTypeCondition(int profileId, int clinicId)
{
    // The query of ExamTypeFilterForProfile. The two ids are integers of the
    // session written as numbers, so the statement runs without a prepared
    // form, which on the server dialect would cost two more round trips each
    // time the list is filled.
    QueryRunner runner;
    const QString none = QStringLiteral(" (Exame.Tipo_Exame = -1)");
    if (!runner.run(QStringLiteral("SELECT Perfil_TipoExame.Id_Tipo_Exame FROM Perfil_TipoExame "
                                   "INNER JOIN Exame_Tipo ON Perfil_TipoExame.Id_Tipo_Exame = Exame_Tipo.Código_Tipo "
                                   "WHERE (Perfil_TipoExame.ID_Perfil = %1) AND (Exame_Tipo.ID_Clinica = %2) "
                                   "AND (Perfil_TipoExame.Exibir = 1) AND (Exame_Tipo.Removido = 0)")
                        .arg(profileId)
                        .arg(clinicId))) {
        Messages::error(QStringLiteral("Em Exame_Tipo_Exibir_Obter_Where, ocorreu o seguinte:"), runner.lastErrorNumber(),
                        runner.lastErrorText());
        return none;
    }
    QStringList codes;
    for (int r = 0; r < runner.rowCount(); ++r) {
        bool ok = false;
        const qlonglong code = runner.value(r, 0).toLongLong(&ok);
        if (ok && !codes.contains(QString::number(code)))
            codes << QString::number(code);
    }
    if (codes.isEmpty())
        return none;
    // The unary plus keeps the engines off the type index: a profile sees
    // most of the clinic's exams, and walking the date index from the newest
    // stops at the row limit, where the type index would read and sort every
    // exam of those types (SQLite does that whenever the file has no
    // statistics).
    return QStringLiteral(" (+Exame.Tipo_Exame IN (") + codes.join(QLatin1Char(',')) + QStringLiteral("))");
}

QString ExamListQuery::sql(const ExamListDates &dates, const Options &options, const SqlDialect &dialect,
                           const QString &typeCondition, QVariantList *binds)
{
    QString text = QStringLiteral("SELECT Exame.Número_Exame, Exame.Tipo_Exame, Exame.Paciente, Exame.Data_Exame FROM Exame WHERE")
                   + typeCondition;
    if (dates.start.isValid() && dates.end.isValid()) {
        if (dates.dateField == 1) {
            // The exit date carries a time: the last day counts until its end.
            text += QStringLiteral(" AND Exame.Data_Saída >= ? AND Exame.Data_Saída < ?");
            if (binds)
                *binds << QDateTime(dates.start, QTime(0, 0)) << QDateTime(dates.end.addDays(1), QTime(0, 0));
        } else {
            text += QStringLiteral(" AND Exame.Data_Exame >= ? AND Exame.Data_Exame <= ?");
            if (binds)
                *binds << dates.start << dates.end;
        }
    }
    text += orderClause(options.showPatient, options.ordered);
    if (options.limited)
        text += dialect.limitClause(RowLimit);
    return text;
}

bool ExamListQuery::limitRows(const SettingsStore &store)
{
    bool ok = false;
    const int n = store.text(SettingKeys::LimitRecords).trimmed().toInt(&ok);
    return !(ok && n == 0);
}

void ExamListQuery::setTodayOnly(SettingsStore &store, bool today, const QDate &date)
{
    const QString section = QString::fromUtf8(CriteriaSection);
    const QString day = today ? date.toString(Qt::ISODate) : QString();
    store.setValue(section, QStringLiteral("Option_Data"), QString::number(today ? ExamListDates::Between : ExamListDates::AllDates));
    store.setValue(kSharedDatesSection, QStringLiteral("Data_Início"), day);
    store.setValue(kSharedDatesSection, QStringLiteral("Data_Fim"), day);
}
