#pragma once

#include "components/datalibrary/DataObject.h"

#include <QString>

// One code attached to an exam (an Exame_CID row). Tabela_Origem names the
// code table: 0 CID_OM, 1 CID_OT, 2 CID10; the organ is 0 when none and
// always 0 for the ICD-O tables. Works on the connection given, or on the
// one ConnectionHolder holds.
class ExamCodeRecord : public DataObject
{
public:
    enum Table { Morphology = 0, Topography = 1, Icd10 = 2 };

    explicit ExamCodeRecord(const QString &connectionName = {});

    int id() const { return m_id; }
    int codeId() const { return m_codeId; }
    int organId() const { return m_organId; }
    QString examNumber() const { return m_examNumber; }
    int table() const { return m_table; }

    void setCodeId(int codeId) { m_codeId = codeId; }
    void setOrganId(int organId) { m_organId = organId; }
    void setExamNumber(const QString &number) { m_examNumber = number; }
    void setTable(int table) { m_table = table; }

    // Whether the exam holds the code of that table already; for CID10 the
    // organ is part of the combination. False with the error set when the
    // statement fails.
    bool isAttached(const QString &examNumber, int table, int codeId, int organId = 0);
    // Adds the fields as a new row; id() is its key.
    bool add();
    // The found flag; a miss leaves the record empty without an error.
    bool loadById(int examCodeId);
    // Removes the loaded row; refused when none is loaded or it is gone.
    bool remove();

private:
    QString m_connection;
    int m_id = 0;
    int m_codeId = 0;
    int m_organId = 0;
    QString m_examNumber;
    int m_table = Icd10;
};
