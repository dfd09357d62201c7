#pragma once

#include "components/datalibrary/DataObject.h"

#include <QDateTime>
#include <QString>

// One stage of an exam (an Exame_Etapa row), as the stage window holds it in
// cmdExame_Etapa and every stage window reads and writes it. Works on the
// connection given, or on the one ConnectionHolder holds.
class ExamStageRecord : public DataObject
{
public:
    explicit ExamStageRecord(const QString &connectionName = {});

    // The exam's stage at position `order`; the found flag. A miss leaves
    // the record empty (id 0) without an error.
    bool loadByPosition(const QString &examNumber, int order);
    bool loadById(int stageId);
    // Forgets the stage: id() becomes 0.
    void clear();

    int id() const { return m_id; }
    QString examNumber() const { return m_examNumber; }
    int configurationId() const { return m_configurationId; }
    int kind() const { return m_kind; }
    int order() const { return m_order; }
    // The configured stage's name; the stored title when the configuration is gone.
    QString name() const { return m_name; }
    bool ready() const { return m_ready; }
    bool print() const { return m_print; }
    int readyUserId() const { return m_readyUserId; }
    QDateTime readyDate() const { return m_readyDate; }
    int changeUserId() const { return m_changeUserId; }
    QDateTime changeDate() const { return m_changeDate; }
    QString title() const { return m_title; }
    QString titleRtf() const { return m_titleRtf; }
    QString text() const { return m_text; }
    QString textRtf() const { return m_textRtf; }
    // Whether the exam was signed when the stage was read, or as the window
    // that lets its user alter signed reports learnt it since.
    bool examSigned() const { return m_examSigned; }
    void setExamSigned(bool examSigned) { m_examSigned = examSigned; }

    void setPrint(bool print) { m_print = print; }
    void setTitle(const QString &plain, const QString &rtf);
    void setText(const QString &plain, const QString &rtf);

    // Writes the title, the text and the print flag with the user and the
    // date of the change. Refused (SignedMeanwhile) when the exam, unsigned
    // when the stage was read, was signed since: the text stays with the
    // caller.
    bool save(int userId);
    // Stores the ready flag with the user and the date of the change; the
    // same refusal.
    bool setReady(bool ready, int userId);

    static constexpr int SignedMeanwhile = -2;

    // Tests fix the clock of the dates written.
    void setNow(const QDateTime &now) { m_now = now; }

private:
    bool loadWhere(const QString &condition, const QVariantList &binds);
    // The UPDATE of this stage with `assignments`, only while an exam read
    // unsigned is still unsigned; sets the error when nothing was written.
    bool updateWhileUnchanged(const QString &assignments, QVariantList binds);
    QDateTime now() const;

    QString m_connection;
    QDateTime m_now;

    int m_id = 0;
    QString m_examNumber;
    int m_configurationId = 0;
    int m_kind = 0;
    int m_order = 0;
    QString m_name;
    bool m_ready = false;
    bool m_print = false;
    int m_readyUserId = 0;
    QDateTime m_readyDate;
    int m_changeUserId = 0;
    QDateTime m_changeDate;
    QString m_title;
    QString m_titleRtf;
    QString m_text;
    QString m_textRtf;
    bool m_examSigned = false;
};
