/*
 * Builds the criteria controls in code and moves a clsCritério to and from them. The constructor
 * lays out three grids and a row of output boxes: the lists, the yes/no/any flag rows, and the
 * dates with the exam numbers. Each control gets an object name, and indexed ones are named
 * name_N. Monta_Layout pushes an object's values into the controls. Atualiza_Class_Critério checks
 * the date fields first and writes every control back only after that, so a refusal changes
 * nothing. A list value can only be selected once fillLists has loaded that list's items.
 */
#include "delivery/criteria/CriteriaPanel.h"

#include "app/MessageService.h"
#include "app/Session.h"
#include "app/StringTable.h"
#include "delivery/criteria/clsCriterio.h"
#include "delivery/criteria/CriteriaLists.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// String-table entries of the refusals.
constexpr int kLastDaysNeedCount = 105; // "Se você optou por exibir os exames dos últimos 'N' dias, ..."
// Passed to refuse, which looks them up with st().
constexpr int kInvalidDate = 113;       // "Data inválida."

// Builds names such as txtData_2 from a base name and an index.
QString indexed(const char *name, int index)
{
    return QString::fromUtf8(name) + QLatin1Char('_') + QString::number(index);
}

} // namespace

CriteriaPanel::CriteriaPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picCriterio"));
    auto *outer = new QVBoxLayout(this);

    // One row per list: the caption goes in column 0, the list in column 1 and its "all" box in
    // column 2.
    auto *lists = new QGridLayout;
    addList(lists, 0, QStringLiteral("Tipo de exame:"), "dtcboExame_Tipo", "chkTodosTipos", &dtcboExame_Tipo, &chkTodosTipos);
    addList(lists, 1, QStringLiteral("Procedência:"), "dtcboProcedência", "chkTodosProcedência", &dtcboProcedência,
            &chkTodosProcedência);
    addList(lists, 2, QStringLiteral("Requisitante:"), "dtcboRequisitante", "chkTodosRequisitante", &dtcboRequisitante,
            &chkTodosRequisitante);
    outer->addLayout(lists);

    auto *flags = new QGridLayout;
    int column = 1;
    for (const QString &caption : {QStringLiteral("Sim"), QStringLiteral("Não"), QStringLiteral("Todos")})
        flags->addWidget(new QLabel(caption, this), 0, column++, Qt::AlignCenter);
    optExame_Impresso = addGroup(flags, 1, QStringLiteral("Impressos"), "optExame_Impresso", 3);
    optExame_Assinado = addGroup(flags, 2, QStringLiteral("Assinados"), "optExame_Assinado", 3);
    optExame_Pronto = addGroup(flags, 3, QStringLiteral("Prontos"), "optExame_Pronto", 3);
    optExame_Publicado = addGroup(flags, 4, QStringLiteral("Publicados"), "optExame_Publicado", 3);
    optExame_EProcedência = addGroup(flags, 5, QStringLiteral("Enviados à procedência"), "optExame_EProcedência", 3);
    optExame_ERequisitante = addGroup(flags, 6, QStringLiteral("Enviados ao requisitante"), "optExame_ERequisitante", 3);
    optEnviadoFinanceiro = addGroup(flags, 7, QStringLiteral("Enviados ao financeiro"), "optEnviadoFinanceiro", 3);
    // This row has only two options, Sim and Não, and addGroup records its label and buttons so
    // setImageOptionsShown can hide them together.
    optExame_Imagem = addGroup(flags, 8, QStringLiteral("Imagens copiadas"), "optExame_Imagem", 2);
    outer->addLayout(flags);

    auto *dates = new QGridLayout;
    auto *consider = new QLabel(QStringLiteral("Considerar:"), this);
    consider->setObjectName(QStringLiteral("lblCriterio"));
    cboData = new QComboBox(this);
    cboData->setObjectName(QStringLiteral("cboData"));
    cboData->addItems({QStringLiteral("Data Cadastramento"), QStringLiteral("Data Saída")});
    dates->addWidget(consider, 0, 0);
    dates->addWidget(cboData, 0, 1, 1, 3);
    // Row 1, columns 1 to 3. Button index 0, 1 or 2 is the value Atualiza_Class_Critério switches
    // on.
    optData = addOptions(dates, 1, {QStringLiteral("De todas as datas"), QStringLiteral("Entre"), QStringLiteral("Dos últimos")}, "optData");
    for (int i = 0; i < 3; ++i) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(indexed("txtData", i));
        txtData << edit;
    }
    // txtData[0] and txtData[1] are the between dates and txtData[2] is the day count;
    // Monta_Layout and Atualiza_Class_Critério rely on these indexes.
    dates->addWidget(txtData[0], 2, 1);
    dates->addWidget(new QLabel(QStringLiteral("e"), this), 2, 2);
    dates->addWidget(txtData[1], 2, 3);
    dates->addWidget(txtData[2], 3, 1);
    dates->addWidget(new QLabel(QStringLiteral("dias"), this), 3, 2);
    dates->addWidget(new QLabel(QStringLiteral("Do    nº:"), this), 4, 0);
    dates->addWidget(new QLabel(QStringLiteral("até o nº:"), this), 4, 2);
    for (int i = 0; i < 2; ++i) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(indexed("txtNum_Exame", i));
        txtNum_Exame << edit;
        dates->addWidget(edit, 4, 1 + 2 * i);
    }
    outer->addLayout(dates);

    auto *outputs = new QHBoxLayout;
    int i = 0;
    // The order matters: chkSaídas[0] to [3] stand for printed, source e-mail, site and physician
    // e-mail in both Monta_Layout and Atualiza_Class_Critério.
    for (const QString &caption : {QStringLiteral("Impresso"), QStringLiteral("E-Mail Procedência"), QStringLiteral("Site"),
                                   QStringLiteral("E-Mail Requisitante")}) {
        auto *box = new QCheckBox(caption, this);
        box->setObjectName(indexed("chkSaídas", i++));
        chkSaídas << box;
        outputs->addWidget(box);
    }
    outer->addLayout(outputs);
}

void CriteriaPanel::addList(QGridLayout *grid, int row, const QString &caption, const char *listName, const char *allName,
                            QComboBox **list, QCheckBox **all)
{
    *list = new QComboBox(this);
    (*list)->setObjectName(QString::fromUtf8(listName));
    *all = new QCheckBox(QStringLiteral("Todos"), this);
    (*all)->setObjectName(QString::fromUtf8(allName));
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(*list, row, 1);
    grid->addWidget(*all, row, 2);
    // The lambda captures the combo box itself, not the pointer to the member slot.
    QComboBox *l = *list;
    // Ticking "all" empties and disables the list; clearing it hands the list the focus.
    connect(*all, &QCheckBox::toggled, this, [l](bool ticked) {
        l->setEnabled(!ticked);
        if (ticked) {
            l->setCurrentIndex(-1);
        } else {
            l->setFocus();
        }
    });
}

QList<QRadioButton *> CriteriaPanel::addOptions(QGridLayout *grid, int row, const QStringList &captions, const char *name)
{
    // The panel owns the group, and the id given to each button equals its position in the
    // returned list.
    auto *group = new QButtonGroup(this);
    QList<QRadioButton *> buttons;
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QRadioButton(captions[i], this);
        button->setObjectName(indexed(name, i));
        group->addButton(button, i);
        // Sized to what they show, so a click lands on the button and not beside it.
        grid->addWidget(button, row, i + 1, captions[i].isEmpty() ? Qt::AlignCenter : Qt::AlignLeft);
        buttons << button;
    }
    return buttons;
}

QList<QRadioButton *> CriteriaPanel::addGroup(QGridLayout *grid, int row, const QString &caption, const char *name, int options)
{
    auto *label = new QLabel(caption, this);
    grid->addWidget(label, row, 0);
    QStringList empty;
    for (int i = 0; i < options; ++i)
        empty << QString();
    const QList<QRadioButton *> buttons = addOptions(grid, row, empty, name);
    // Only the images row is built with two options, and that is how it is recognised here.
    if (options == 2) {
        m_imageRow << label;
        for (QRadioButton *b : buttons)
            m_imageRow << b;
    }
    return buttons;
}

void CriteriaPanel::fillLists()
{
    // Each list ends with nothing selected; Monta_Layout picks the chosen value afterwards.
    const auto fill = [](QComboBox *list, const QList<CriteriaChoice> &choices) {
        list->clear();
        for (const CriteriaChoice &c : choices)
            list->addItem(c.text, c.value);
        list->setCurrentIndex(-1);
    };
    fill(dtcboExame_Tipo, CriteriaLists::examTypes());
    fill(dtcboProcedência, CriteriaLists::sources());
    fill(dtcboRequisitante, CriteriaLists::physicians());
}

void CriteriaPanel::setImageOptionsShown(bool shown)
{
    for (QWidget *w : std::as_const(m_imageRow))
        w->setVisible(shown);
    // Hidden options also lose their tick. Atualiza_Class_Critério reads a hidden row as any in
    // either case.
    if (!shown)
        setGroup(optExame_Imagem, -1);
}

int CriteriaPanel::Retorna_Index_Selecionado(const QList<QRadioButton *> &group)
{
    for (int i = 0; i < group.size(); ++i) {
        if (group[i]->isChecked())
            return i;
    }
    return -1;
}

void CriteriaPanel::setGroup(const QList<QRadioButton *> &group, int index)
{
    if (group.isEmpty())
        return;
    QButtonGroup *buttons = group.first()->group();
    // An exclusive group never lets its last button go.
    buttons->setExclusive(false);
    for (int i = 0; i < group.size(); ++i)
        group[i]->setChecked(i == index);
    buttons->setExclusive(true);
}

void CriteriaPanel::selectValue(QComboBox *list, QCheckBox *all, const QVariant &value)
{
    // A missing value, an empty text or "0" means the whole list. For the exam type, 0 is also
    // what chosenValue's empty value becomes through toInt.
    const bool none = !value.isValid() || value.toString().isEmpty() || value.toString() == QLatin1String("0");
    all->setChecked(none);
    list->setEnabled(!none);
    // A value missing from the loaded items leaves the box unticked and the list without a
    // selection, and chosenValue reads that back as no value.
    list->setCurrentIndex(none ? -1 : list->findData(value));
}

QVariant CriteriaPanel::chosenValue(const QComboBox *list, const QCheckBox *all)
{
    // An empty QVariant means no filter: toInt turns it into 0 for the type, and toString into an
    // empty text for source and physician.
    if (all->isChecked() || list->currentIndex() < 0)
        return {};
    return list->currentData();
}

void CriteriaPanel::Monta_Layout(const clsCritério &c)
{
    selectValue(dtcboExame_Tipo, chkTodosTipos, c.Exame_Tipo());
    selectValue(dtcboProcedência, chkTodosProcedência, c.Procedência());
    selectValue(dtcboRequisitante, chkTodosRequisitante, c.Requisitante());
    // Printed values sit one above the button index, so a value of 1 ticks Sim. The other flags
    // use their value as the index directly.
    setGroup(optExame_Impresso, c.Impressos() - 1);
    setGroup(optExame_Assinado, c.Assinados());
    setGroup(optExame_Pronto, c.Prontos());
    setGroup(optExame_Publicado, c.Publicados());
    setGroup(optExame_EProcedência, c.EnviadosProcedência());
    setGroup(optExame_ERequisitante, c.EnviadosRequisitante());
    setGroup(optEnviadoFinanceiro, c.EnviadoFinanceiro());
    setGroup(optExame_Imagem, c.Imagens_Copiadas());
    cboData->setCurrentIndex(c.Data_Field());
    // The date kind is offset by one in the same way; the case numbers in Atualiza_Class_Critério
    // are these indexes.
    setGroup(optData, c.Data_Tipo() - 1);
    const int language = Session::current().languageIndex;
    txtData[0]->setText(c.Data_Início().isValid() ? clsCritério::displayDate(c.Data_Início(), language) : QString());
    txtData[1]->setText(c.Data_Fim().isValid() ? clsCritério::displayDate(c.Data_Fim(), language) : QString());
    // The day count is shown whatever date option is chosen, so switching to last days starts from
    // the stored count.
    txtData[2]->setText(QString::number(c.Últimos_Dias()));
    txtNum_Exame[0]->setText(c.Exame_Início());
    txtNum_Exame[1]->setText(c.Exame_Fim());
    chkSaídas[0]->setChecked(c.Sair_Impresso());
    chkSaídas[1]->setChecked(c.Sair_EmailProcedência());
    chkSaídas[2]->setChecked(c.Sair_Site());
    chkSaídas[3]->setChecked(c.Sair_EmailRequisitante());
}

void CriteriaPanel::refuse(QLineEdit *field, int message)
{
    Messages::show(st(message), st(Str::Attention));
    // Selecting the whole text lets the user type straight over the refused value.
    field->selectAll();
    field->setFocus();
}

bool CriteriaPanel::Atualiza_Class_Critério(clsCritério &c)
{
    const int language = Session::current().languageIndex;
    // Everything is read into locals first, and the object is written only after the date branch
    // has passed.
    int dateKind = clsCritério::AllDates;
    QDate start, end;
    // Kept from the object unless the last-days option is chosen, so another choice does not lose
    // the stored count.
    int lastDays = c.Últimos_Dias();
    switch (Retorna_Index_Selecionado(optData)) {
    // Between: both dates must parse, the start first, and a refusal focuses the field at fault.
    case 1:
        start = clsCritério::parseDisplayDate(txtData[0]->text(), language);
        if (!start.isValid()) {
            refuse(txtData[0], kInvalidDate);
            return false;
        }
        end = clsCritério::parseDisplayDate(txtData[1]->text(), language);
        if (!end.isValid()) {
            refuse(txtData[1], kInvalidDate);
            return false;
        }
        dateKind = clsCritério::Between;
        break;
    // Last days: " 7 " becomes 7 and gives the span from today minus 7 days up to today, while
    // "0", "-3" or "abc" are refused.
    case 2: {
        bool ok = false;
        lastDays = txtData[2]->text().trimmed().toInt(&ok);
        if (!ok || lastDays <= 0) {
            refuse(txtData[2], kLastDaysNeedCount);
            return false;
        }
        dateKind = clsCritério::LastDays;
        end = c.today();
        start = end.addDays(-lastDays);
        break;
    }
    // No option ticked, or all dates: start and end stay invalid, which drops the date condition
    // from the query.
    default:
        break;
    }
    c.setData_Tipo(dateKind);
    c.setData_Início(start);
    c.setData_Fim(end);
    c.setÚltimos_Dias(lastDays);

    c.setExame_Tipo(chosenValue(dtcboExame_Tipo, chkTodosTipos).toInt());
    c.setProcedência(chosenValue(dtcboProcedência, chkTodosProcedência).toString());
    c.setRequisitante(chosenValue(dtcboRequisitante, chkTodosRequisitante).toString());
    const auto tri = [](const QList<QRadioButton *> &group) {
        const int i = Retorna_Index_Selecionado(group);
        return i < 0 ? int(clsCritério::Any) : i;
    };
    // Adding one undoes the offset Monta_Layout applies to the printed value.
    c.setImpressos(tri(optExame_Impresso) + 1);
    c.setAssinados(tri(optExame_Assinado));
    c.setProntos(tri(optExame_Pronto));
    c.setPublicados(tri(optExame_Publicado));
    c.setEnviadosProcedência(tri(optExame_EProcedência));
    c.setEnviadosRequisitante(tri(optExame_ERequisitante));
    c.setEnviadoFinanceiro(tri(optEnviadoFinanceiro));
    const int images = Retorna_Index_Selecionado(optExame_Imagem);
    // A hidden images row, or one with no tick, writes Any, so hidden options do not filter.
    c.setImagens_Copiadas(!optExame_Imagem.first()->isHidden() && images >= 0 ? images : int(clsCritério::Any));
    // currentIndex is -1 when nothing is chosen, and that is stored as 0.
    c.setData_Field(qMax(0, cboData->currentIndex()));
    c.setExame_Início(txtNum_Exame[0]->text().trimmed());
    c.setExame_Fim(txtNum_Exame[1]->text().trimmed());
    c.setSair_Impresso(chkSaídas[0]->isChecked());
    c.setSair_EmailProcedência(chkSaídas[1]->isChecked());
    c.setSair_Site(chkSaídas[2]->isChecked());
    c.setSair_EmailRequisitante(chkSaídas[3]->isChecked());
    return true;
}
