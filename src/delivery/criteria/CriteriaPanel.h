#pragma once

#include <QList>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class clsCritério;

// The controls of one criteria set: the three lists with their "all" boxes,
// the yes/no/any groups of the exam's flags, the dates, the exam-number range
// and the planned deliveries. The criteria window embeds it, and so does the
// batch-actions window for its own set.
class CriteriaPanel : public QWidget
{
public:
    explicit CriteriaPanel(QWidget *parent = nullptr);

    // Fills the type, source and physician lists from the database.
    void fillLists();
    // The images-copied options, hidden in both sets unless an action needs them.
    void setImageOptionsShown(bool shown);

    // The controls from the object.
    void Monta_Layout(const clsCritério &criteria);
    // Checks the controls and copies them into the object; on a bad date or
    // day count the user is told, the field is selected and has the focus,
    // and the object stays as it was.
    bool Atualiza_Class_Critério(clsCritério &criteria);

    // Index of the first ticked option of a group; -1 when none is.
    static int Retorna_Index_Selecionado(const QList<QRadioButton *> &group);

private:
    QList<QRadioButton *> addGroup(class QGridLayout *grid, int row, const QString &caption, const char *name, int options);
    void addList(class QGridLayout *grid, int row, const QString &caption, const char *listName, const char *allName,
                 QComboBox **list, QCheckBox **all);
    static void setGroup(const QList<QRadioButton *> &group, int index);
    QList<QRadioButton *> addOptions(class QGridLayout *grid, int row, const QStringList &captions, const char *name);
    static void selectValue(QComboBox *list, QCheckBox *all, const QVariant &value);
    static QVariant chosenValue(const QComboBox *list, const QCheckBox *all);
    void refuse(QLineEdit *field, int message);

    QComboBox *dtcboExame_Tipo = nullptr;
    QCheckBox *chkTodosTipos = nullptr;
    QComboBox *dtcboProcedência = nullptr;
    QCheckBox *chkTodosProcedência = nullptr;
    QComboBox *dtcboRequisitante = nullptr;
    QCheckBox *chkTodosRequisitante = nullptr;
    QList<QRadioButton *> optExame_Impresso, optExame_Assinado, optExame_Pronto, optExame_Publicado,
        optExame_EProcedência, optExame_ERequisitante, optEnviadoFinanceiro, optExame_Imagem, optData;
    QList<QWidget *> m_imageRow;
    QComboBox *cboData = nullptr;
    QList<QLineEdit *> txtData;
    QList<QLineEdit *> txtNum_Exame;
    QList<QCheckBox *> chkSaídas;
};
