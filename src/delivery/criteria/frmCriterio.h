#pragma once

#include "delivery/criteria/clsCriterio.h"

#include <QDialog>

#include <memory>

class CriteriaPanel;

// "Critérios de seleção de exames": edits one criteria set. OK saves the set
// when the controls are valid; Cancel leaves the saved set as it was.
class frmCritério : public QDialog
{
public:
    explicit frmCritério(QWidget *parent = nullptr, clsCritério::Clock today = {});
    ~frmCritério() override;

    // Chooses the set: loads it and fills the controls.
    void setNome_Sessão(const QString &section);
    QString Nome_Sessão() const { return m_section; }
    // True after OK, false after Cancel.
    bool OK() const { return m_ok; }
    // The FROM and WHERE of the set as last saved.
    const CriteriaSql &Get_SQL() const { return m_sql; }
    CriteriaPanel *panel() const { return m_panel; }

    // 0 OK, 1 Cancel.
    void cmdOK_Click(int index);

protected:
    void reject() override;

private:
    clsCritério::Clock m_clock;
    std::unique_ptr<clsCritério> m_criteria;
    CriteriaPanel *m_panel = nullptr;
    QString m_section;
    CriteriaSql m_sql;
    bool m_ok = false;
};
