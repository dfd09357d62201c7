#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// The ready flag, the exit date and the printed mark of an exam, on the working
// tables (kind 0) or their archive twins (kind 1). Failures are shown through
// the message service and give false.
class ExamStatus
{
public:
    struct User {
        int id = 0;
        bool master = false;
    };

    ExamStatus(const QSqlDatabase &db, User user);

    // The exam table of a table kind: "Exame" or its archive twin.
    static QString examTable(int tableKind);
    static QString tableOf(const QString &name, int tableKind);

    // Marks (ready) or unmarks the exam. The update only touches a row in the
    // other state, so a repeated mark keeps the first date and user.
    bool Exame_Pronto_Atualizar(const QString &examNumber, bool ready, int tableKind);

    // The report view's ready toggle: false when the flag must be turned back
    // (no exam, someone else's mark, or a failed update).
    bool LaudoPronto(const QString &examNumber, bool ready);
    // Who may remove the mark: the master and the user that set it.
    bool mayUnmarkReady(const QVariant &markedBy) const;

    // Records the exit date once; an exam dated in the future keeps it empty.
    // False when the date was not written this time (already set, refused or failed).
    bool Exame_Data_Saida_Salvar(const QString &examNumber, int tableKind);

    // The save check of the exit date against the exam date (texts as typed);
    // texts that are not dates pass.
    static bool Exame_Data_SaidaValidarString(const QString &examDate, const QString &exitDate);
    static QDateTime parseDateText(const QString &text);

    // Imprimiu = 1 and who printed; then the ready mark when asked for.
    bool Exame_Imprimir_Atualizar(const QString &examNumber, int tableKind, bool markReady);

    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock(); }

private:
    QSqlDatabase m_db;
    User m_user;
    std::function<QDateTime()> m_clock;
};
