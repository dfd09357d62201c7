#include "report/text/frmTexto.h"

#include "app/ConfigReader.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "components/text/RtfDocuments.h"
#include "report/stages/ExamStageRecord.h"
#include "report/stages/StageContext.h"
#include "report/text/FormattingToolbar.h"
#include "report/text/RichText.h"
#include "report/text/RichTextBox.h"
#include "report/text/RichTextFormatting.h"
#include "report/text/SmartTextMaker.h"
#include "report/text/SmartTextMarkers.h"
#include "report/text/SmartTextViewer.h"
#include "report/text/StageExtraFields.h"
#include "report/text/TemplateLibrary.h"
#include "report/text/TextCorrectorDialog.h"
#include "report/text/TextPrompt.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kReportPreference = QStringLiteral("Laudo");
const QStringList kOwnKeys{QStringLiteral("IDENTAR_MAIS"), QStringLiteral("IDENTAR_MENOS"), QStringLiteral("CORRETOR")};

QIcon padlockIcon(int digit)
{
    const QString file = ConfigReader::current().value(ConfigKeys::InterfacePicturesFolder)
                         + QStringLiteral("cadeado%1.gif").arg(digit);
    if (QFileInfo::exists(file))
        return QIcon(file);
    // 0 and 2 open, 1 and 3 closed; 2 and 3 greyed.
    const bool open = digit == 0 || digit == 2;
    const QColor ink = digit >= 2 ? QColor(160, 160, 160) : QColor(120, 90, 20);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRect(open ? 9 : 6, 2, 10, 12), 0, 180 * 16);
    p.drawLine(open ? 19 : 16, 8, open ? 19 : 16, 10);
    if (!open)
        p.drawLine(6, 8, 6, 10);
    p.setBrush(ink);
    p.drawRoundedRect(QRect(3, 10, 16, 10), 2, 2);
    return QIcon(pixmap);
}

QIcon viewIcon(int mode)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor main(60, 90, 160), aux(200, 170, 60);
    switch (mode) {
    case frmTexto::MainAboveAuxiliary:
        p.fillRect(QRect(2, 2, 16, 9), main);
        p.fillRect(QRect(2, 12, 16, 6), aux);
        break;
    case frmTexto::SideBySide:
        p.fillRect(QRect(2, 2, 6, 16), aux);
        p.fillRect(QRect(9, 2, 9, 16), main);
        break;
    case frmTexto::AuxiliaryOnly:
        p.fillRect(QRect(2, 2, 16, 16), aux);
        break;
    default:
        p.fillRect(QRect(2, 2, 16, 16), main);
        break;
    }
    return QIcon(pixmap);
}

QWidget *labelled(const QString &caption, QWidget *box, QWidget *parent)
{
    auto *pane = new QWidget(parent);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(caption, pane));
    layout->addWidget(box, 1);
    return pane;
}

} // namespace

frmTexto::frmTexto(StageContext *context, QWidget *parent)
    : StageWindow(context, parent)
{
    setObjectName(QStringLiteral("frmTexto"));
    buildWindow();
}

frmTexto::~frmTexto() = default;

void frmTexto::buildWindow()
{
    m_title = new RichTextBox(this);
    m_title->setObjectName(QStringLiteral("rtfTítuloEtapa"));
    m_title->setFixedHeight(48);

    // The library side.
    m_templates = new QRadioButton(st(4709), this);
    m_templates->setChecked(true);
    m_references = new QRadioButton(st(4712), this);
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(m_templates);
    kinds->addButton(m_references);
    m_all = new QCheckBox(st(4713), this);
    m_all->setToolTip(st(4714));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("txtPesquisa"));
    auto *searchLabel = new QLabel(st(4715), this);
    searchLabel->setBuddy(m_search);
    m_clear = new QPushButton(st(4716), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstModelos"));
    m_new = new QPushButton(st(4717), this);
    m_rename = new QPushButton(st(4718), this);
    m_remove = new QPushButton(st(4719), this);
    m_padlock = new QToolButton(this);
    m_padlock->setObjectName(QStringLiteral("cmdCadeado"));
    m_padlock->setAutoRaise(true);
    m_padlock->setIconSize(QSize(22, 22));
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("txtCódigo"));
    m_code->setMaxLength(TemplateRecord::CodeMaxLength);
    m_code->setPlaceholderText(st(4720));
    m_code->setMaximumWidth(80);
    m_code->hide();

    auto *library = new QVBoxLayout;
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(m_templates);
    kindRow->addWidget(m_references);
    kindRow->addStretch();
    library->addLayout(kindRow);
    library->addWidget(m_all);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_clear);
    library->addLayout(searchRow);
    library->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_new);
    buttons->addWidget(m_rename);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_padlock);
    library->addLayout(buttons);

    // Toolbar: the shared formatting buttons and the text window's own.
    m_toolbar = new FormattingToolbar(this);
    m_toolbar->addSeparator();
    auto letters = [](const QString &text) {
        QPixmap pixmap(20, 20);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(text.size() > 2 ? 8 : 11);
        font.setBold(true);
        p.setFont(font);
        p.drawText(pixmap.rect(), Qt::AlignCenter, text);
        return QIcon(pixmap);
    };
    m_toolbar->addKeyed(QStringLiteral("IDENTAR_MENOS"), letters(QStringLiteral("⇤")), QStringLiteral("<"), st(4752));
    m_toolbar->addKeyed(QStringLiteral("IDENTAR_MAIS"), letters(QStringLiteral("⇥")), QStringLiteral(">"), st(4751));
    m_toolbar->addKeyed(QStringLiteral("CORRETOR"), letters(QStringLiteral("ABC")), QStringLiteral("ABC"), st(4753));
    m_toolbar->addSeparator();
    m_toolbar->addKeyed(QStringLiteral("TI_CRIAR"), letters(QStringLiteral("@+")), QStringLiteral("@+"), st(4754));
    m_toolbar->addKeyed(QStringLiteral("TI_PREENCHER"), letters(QStringLiteral("@")), QStringLiteral("@"), st(4755));
    m_toolbar->addKeyed(QStringLiteral("MODELO_CÓDIGO"), letters(QStringLiteral("#")), QStringLiteral("#"), st(4756), true);
    m_toolbar->addWidget(m_code);
    m_toolbar->setKeysEnabled(kOwnKeys, false);

    m_viewBar = new QWidget(this);
    auto *viewRow = new QHBoxLayout(m_viewBar);
    viewRow->setContentsMargins(0, 0, 0, 0);
    auto *viewGroup = new QButtonGroup(this);
    const int viewTips[] = {4732, 4733, 4734, 4735};
    for (int mode = 0; mode < 4; ++mode) {
        auto *button = new QToolButton(m_viewBar);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIcon(viewIcon(mode));
        button->setToolTip(st(viewTips[mode]));
        viewGroup->addButton(button, mode);
        viewRow->addWidget(button);
        m_viewButtons << button;
        connect(button, &QToolButton::clicked, this, [this, mode] { setViewMode(mode); });
    }

    // Tabs.
    m_tabs = new QTabWidget(this);
    auto *templatePage = new QWidget(m_tabs);
    m_template = new RichTextBox(templatePage);
    m_template->setObjectName(QStringLiteral("rtfModelo"));
    m_auxiliary = new RichTextBox(templatePage);
    m_auxiliary->setObjectName(QStringLiteral("rtfProcedimento"));
    m_splits[TabTemplates] = new QSplitter(templatePage);
    m_mainPanes[TabTemplates] = labelled(st(4731), m_template, m_splits[TabTemplates]);
    m_auxiliaryPanes[TabTemplates] = labelled(st(4723), m_auxiliary, m_splits[TabTemplates]);
    m_splits[TabTemplates]->addWidget(m_mainPanes[TabTemplates]);
    m_splits[TabTemplates]->addWidget(m_auxiliaryPanes[TabTemplates]);
    m_insert = new QPushButton(QStringLiteral("⇩"), templatePage);
    m_insert->setObjectName(QStringLiteral("cmdInserir"));
    m_insertLabel = new QLabel(st(4721), templatePage);
    auto *templateLayout = new QVBoxLayout(templatePage);
    templateLayout->addWidget(m_splits[TabTemplates], 1);
    auto *insertRow = new QHBoxLayout;
    insertRow->addWidget(m_insert);
    insertRow->addWidget(m_insertLabel);
    insertRow->addStretch();
    templateLayout->addLayout(insertRow);

    auto *reportPage = new QWidget(m_tabs);
    m_report = new RichTextBox(reportPage);
    m_report->setObjectName(QStringLiteral("rtfDescritivo"));
    m_reportAuxiliary = new RichTextBox(reportPage);
    m_reportAuxiliary->setObjectName(QStringLiteral("rtfProcedimentoLaudo"));
    m_reportAuxiliary->setReadOnly(true);
    m_splits[TabReport] = new QSplitter(reportPage);
    m_mainPanes[TabReport] = labelled(st(4722), m_report, m_splits[TabReport]);
    m_auxiliaryPanes[TabReport] = labelled(st(4723), m_reportAuxiliary, m_splits[TabReport]);
    m_splits[TabReport]->addWidget(m_mainPanes[TabReport]);
    m_splits[TabReport]->addWidget(m_auxiliaryPanes[TabReport]);
    auto *reportLayout = new QVBoxLayout(reportPage);
    reportLayout->addWidget(m_splits[TabReport], 1);

    m_specialPage = new QWidget(m_tabs);
    auto *specialLayout = new QFormLayout(m_specialPage);
    Q_UNUSED(specialLayout)

    m_tabs->addTab(templatePage, st(4709));
    m_tabs->addTab(reportPage, st(4710));
    m_tabs->addTab(m_specialPage, st(4711));

    // The view modes sit beside the tabs they arrange.
    m_tabs->setCornerWidget(m_viewBar, Qt::TopRightCorner);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(st(4708), this));
    right->addWidget(m_title);
    right->addWidget(m_toolbar);
    right->addWidget(m_tabs, 1);

    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addLayout(library, 1);
    main->addLayout(right, 3);

    // Wiring.
    for (RichTextBox *box : {m_title, m_template, m_auxiliary, m_report}) {
        connect(box, &RichTextBox::focusGained, this, [this, box] { boxGainedFocus(box); });
        connect(box, &RichTextBox::focusLost, this, [this, box] { boxLostFocus(box); });
        connect(box, &QTextEdit::cursorPositionChanged, this, [this, box] { followSelection(box); });
    }
    connect(m_template, &QTextEdit::selectionChanged, this, [this] { templateSelectionChanged(); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_fillingList)
            selectTemplate(row, true);
    });
    connect(m_list, &QListWidget::itemActivated, this, [this] {
        if (tab() == TabTemplates && m_insert->isEnabled())
            insertSelectedTemplate();
    });
    connect(m_search, &QLineEdit::textEdited, this, [this] {
        m_searchTyping = true;
        refillFromSearch();
        m_searchTyping = false;
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        m_searchTyping = true;
        refillFromSearch();
        m_searchTyping = false;
    });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_search->clear();
        refillFromSearch();
        m_search->setFocus();
    });
    connect(m_templates, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            refillFromSearch();
    });
    connect(m_references, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            refillFromSearch();
    });
    connect(m_all, &QCheckBox::toggled, this, [this] { refillFromSearch(); });
    connect(m_new, &QPushButton::clicked, this, &frmTexto::newTemplate);
    connect(m_rename, &QPushButton::clicked, this, &frmTexto::renameTemplate);
    connect(m_remove, &QPushButton::clicked, this, &frmTexto::removeTemplate);
    connect(m_padlock, &QToolButton::clicked, this, &frmTexto::togglePadlock);
    connect(m_insert, &QPushButton::clicked, this, &frmTexto::insertSelectedTemplate);
    connect(m_code, &QLineEdit::returnPressed, this, [this] { insertByCode(m_code->text()); });
    connect(m_toolbar, &FormattingToolbar::keyTriggered, this, &frmTexto::Formatar);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (!m_changingTab)
            tabChanged(index);
    });
}

// --- Contract -----------------------------------------------------------------

bool frmTexto::Iniciar()
{
    m_mayUseTemplates = Permissions::Verifica_Permissão(QStringLiteral("Modelo")) != 0;
    m_mayAlterTemplates = Permissions::Verifica_Permissão(QStringLiteral("alterarModelos")) != 0;
    m_viewModes[TabReport] = ProcedimentoVisualizaçãoObterPreferencia(TabReport);
    m_viewModes[TabTemplates] = MainAboveAuxiliary;

    loadStageExtraFields();
    Exame_Etapa_Controles();
    Modelo_Lista_Preencher(0);
    setTemplatesUnlocked(false);

    if (m_report->toPlainText().trimmed().isEmpty())
        setTab(TabTemplates);
    else
        setTab(TabReport);

    context()->ManterFoco(this);
    return true;
}

void frmTexto::Foco_Inicial()
{
    RichTextBox *box = tab() == TabTemplates ? m_template : m_report;
    if (tab() == TabSpecial) {
        for (QLineEdit *field : std::as_const(m_special)) {
            if (field->isVisibleTo(this)) {
                field->setFocus();
                return;
            }
        }
        return;
    }
    setActiveBox(box);
    box->setFocus();
}

void frmTexto::Exame_Etapa_Controles()
{
    m_permitted = loadAndLockStageTexts(m_title, m_report);
    ExamStageExtraFields values;
    values.load(context()->Número_Exame());
    for (auto it = m_special.cbegin(); it != m_special.cend(); ++it) {
        if (!m_specialChanged.value(it.key()))
            it.value()->setText(values.value(it.key()));
        it.value()->setReadOnly(!m_permitted);
    }
    applyTabControls();
    if (m_active)
        boxGainedFocus(m_active);
}

bool frmTexto::Exame_Etapa_Salvar()
{
    if (cmdExame_Etapa().id() == 0)
        return true;
    if (!Modelo_StageExtraFieldsSalvar())
        return false;
    return saveStageTexts(m_title, m_report);
}

bool frmTexto::prepareClose()
{
    const bool stage = Exame_Etapa_Salvar();
    const bool templ = Modelo_Control_Salvar();
    return stage && templ;
}

bool frmTexto::handleFunctionKey(int key)
{
    switch (key) {
    case Qt::Key_F5: {
        QAction *fill = m_toolbar->action(QStringLiteral("TI_PREENCHER"));
        if (fill->isVisible() && fill->isEnabled() && m_toolbar->isVisible())
            TI_Preencher();
        return true;
    }
    case Qt::Key_F6:
        setTab(tab() == TabTemplates ? TabReport : TabTemplates);
        return true;
    case Qt::Key_F7:
        if (tab() == TabReport)
            selectTemplate(m_list->currentRow(), true);
        return true;
    default:
        return false;
    }
}

QList<int> frmTexto::caretPositions() const
{
    return {m_template->textCursor().position(), m_auxiliary->textCursor().position(), m_report->textCursor().position()};
}

void frmTexto::restoreCaretPositions(const QList<int> &positions)
{
    const RichTextBox *const boxes[] = {m_template, m_auxiliary, m_report};
    for (int i = 0; i < qMin(int(positions.size()), 3); ++i) {
        auto *box = const_cast<RichTextBox *>(boxes[i]);
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(qBound(0, positions.at(i), box->document()->characterCount() - 1));
        box->setTextCursor(cursor);
    }
}

// --- Special fields -----------------------------------------------------------

void frmTexto::addSpecialField(const QString &column, int captionId)
{
    auto *form = static_cast<QFormLayout *>(m_specialPage->layout());
    auto *field = new QLineEdit(m_specialPage);
    field->setObjectName(QStringLiteral("txt") + column);
    field->setMaxLength(StageExtraFields::maxLength(column));
    if (StageExtraFields::isNumeric(column))
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), field));
    field->setMaximumWidth(120);
    auto *label = new QLabel(st(captionId), m_specialPage);
    form->addRow(label, field);
    m_special.insert(column, field);
    m_specialLabels.insert(column, label);
    connect(field, &QLineEdit::textEdited, this, [this, column] { m_specialChanged.insert(column, true); });
}

void frmTexto::loadStageExtraFields()
{
    StageStageExtraFieldsRecord record;
    record.load(cmdExame_Etapa().configurationId());
    const QStringList shown = record.shown();
    const int captions[] = {4724, 4725, 4726, 4727, 4728};
    const QStringList columns = StageExtraFields::columns();
    for (int i = 0; i < columns.size(); ++i)
        if (shown.contains(columns.at(i)))
            addSpecialField(columns.at(i), captions[i]);
    m_tabs->setTabVisible(TabSpecial, !shown.isEmpty());
}

bool frmTexto::Modelo_StageExtraFieldsSalvar()
{
    QMap<QString, QString> changed;
    for (auto it = m_specialChanged.cbegin(); it != m_specialChanged.cend(); ++it)
        if (it.value())
            changed.insert(it.key(), m_special.value(it.key())->text());
    if (changed.isEmpty())
        return true;
    ExamStageExtraFields fields;
    if (!fields.write(context()->Número_Exame(), changed)) {
        Messages::error(QStringLiteral("Ao salvar os campos especiais do exame, ocorreu o seguinte erro:"),
                        fields.lastErrorNumber(), fields.lastErrorText());
        return false;
    }
    m_specialChanged.clear();
    // The main window's exam row follows when it shows this exam and holds no edit.
    if (Recordset *exam = DataEnvironment::instance().recordset(QStringLiteral("rsExame"));
        exam && exam->isOpen() && !exam->isDirty() && exam->recordCount() > 0
        && exam->value(QStringLiteral("Número_Exame")).toString() == context()->Número_Exame())
        exam->requery();
    return true;
}

// --- Template library -----------------------------------------------------------

int frmTexto::Modelo_Tipo() const
{
    return m_references->isChecked() ? TemplateRecord::Reference : TemplateRecord::Template;
}

bool frmTexto::templateListed() const
{
    return m_list->count() > 0;
}

bool frmTexto::auxiliaryBlank() const
{
    return m_current.id() == 0 || RichText::plain(m_current.auxiliaryRtf).trimmed().isEmpty();
}

void frmTexto::Modelo_Lista_Preencher(int templateId)
{
    leaveNewTemplateMode();
    TemplateLibrary library;
    TemplateLibrary::Query query;
    query.examType = context()->ID_Exame_Tipo();
    query.stageConfigurationId = cmdExame_Etapa().configurationId();
    query.kind = Modelo_Tipo();
    query.allOfType = m_all->isChecked();
    query.search = m_search->text();
    if (!library.fill(query))
        Messages::error(QStringLiteral("Ao preencher a lista de modelos, ocorreu o seguinte erro:"), library.lastErrorNumber(),
                        library.lastErrorText());
    m_fillingList = true;
    m_list->clear();
    for (const TemplateLibrary::Entry &e : library.entries()) {
        auto *item = new QListWidgetItem(e.title, m_list);
        item->setData(Qt::UserRole, e.id);
    }
    int row = templateId > 0 ? library.indexOf(templateId) : -1;
    if (row < 0 && m_list->count() > 0)
        row = 0;
    m_list->setCurrentRow(row);
    m_fillingList = false;
    // The template in the boxes was saved by the caller: load the new choice as is.
    m_current.clear();
    selectTemplate(row, false);
}

void frmTexto::refillFromSearch()
{
    if (Modelo_Control_Salvar())
        Modelo_Lista_Preencher(0);
}

void frmTexto::selectTemplate(int row, bool fromUser)
{
    leaveNewTemplateMode();
    if (!Modelo_Control_Salvar()) {
        // The edits stay in the boxes until they can be saved.
        m_fillingList = true;
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->data(Qt::UserRole).toInt() == m_current.id())
                m_list->setCurrentRow(i);
        m_fillingList = false;
        return;
    }
    const int id = row >= 0 && row < m_list->count() ? m_list->item(row)->data(Qt::UserRole).toInt() : 0;
    if (!loadCurrentTemplate(id))
        return;  // gone: the list was refilled
    if (fromUser && m_current.id() != 0 && tab() == TabReport && !m_report->isReadOnly()
        && Messages::show(QStringLiteral("Tem certeza que deseja adicionar o modelo no texto descritivo?"), Messages::defaultTitle(),
                          MessageService::Ok | MessageService::Cancel, MessageService::Icon::Question)
               == MessageService::Ok)
        insertIntoReport(m_template->rtf());
    applyTabControls();
    if (fromUser && !m_searchTyping)
        handleFunctionKey(Qt::Key_F5);
}

bool frmTexto::loadCurrentTemplate(int templateId)
{
    if (templateId == 0) {
        m_current.clear();
    } else if (!m_current.loadById(templateId)) {
        if (m_current.hasError()) {
            Messages::error(QStringLiteral("Ao carregar o modelo, ocorreu o seguinte erro:"), m_current.lastErrorNumber(),
                            m_current.lastErrorText());
        } else {
            Messages::warn(QStringLiteral("Não foi localizado o modelo, a lista será repreenchida."));
            Modelo_Lista_Preencher(0);
        }
        return false;
    }
    m_template->setRtf(m_current.textRtf);
    m_auxiliary->setRtf(m_current.auxiliaryRtf);
    m_reportAuxiliary->setRtf(m_current.auxiliaryRtf);
    return true;
}

bool frmTexto::Modelo_Control_Salvar()
{
    if (m_current.id() == 0)
        return true;
    const bool textChanged = m_template->isChanged();
    const bool auxiliaryChanged = m_auxiliary->isChanged();
    if (!textChanged && !auxiliaryChanged)
        return true;
    TemplateRecord record = m_current;
    if (textChanged) {
        record.textRtf = m_template->rtf();
        record.text = RichText::plain(record.textRtf);
    }
    if (auxiliaryChanged) {
        record.auxiliaryRtf = m_auxiliary->rtf();
        record.auxiliary = RichText::plain(record.auxiliaryRtf);
    }
    if (!record.update(Session::current().currentUserId)) {
        Messages::error(QStringLiteral("Ao atualizar o modelo, ocorreu o seguinte erro:"), record.lastErrorNumber(),
                        record.lastErrorText());
        return false;
    }
    m_current = record;
    m_template->setChanged(false);
    m_auxiliary->setChanged(false);
    m_reportAuxiliary->setRtf(m_current.auxiliaryRtf);
    return true;
}

void frmTexto::newTemplate()
{
    if (Permissions::Verifica_Permissão(QStringLiteral("CriarModelos")) == 0) {
        Messages::warn(QStringLiteral("O usuário não tem permissão para criar novos modelos."));
        return;
    }
    if (!Modelo_Control_Salvar())
        return;
    const bool wasUnlocked = m_unlocked;
    m_padlockHeld = true;
    m_unlocked = true;
    m_template->setReadOnly(false);
    m_auxiliary->setReadOnly(false);
    applyPadlock();
    auto restore = [&] {
        m_padlockHeld = false;
        setTemplatesUnlocked(wasUnlocked);
    };

    const bool reference = Modelo_Tipo() == TemplateRecord::Reference;
    const QString question = reference
        ? QStringLiteral("Digite o título do texto referencial a ser salvo, caso não deseje salvar clique em cancelar ou deixe o título em branco.")
        : QStringLiteral("Digite o título do modelo a ser salvo, caso não deseje salvar clique em cancelar ou deixe o título em branco.");
    const QString caption = reference ? QStringLiteral("Título do Texto Referencial") : QStringLiteral("Título do Modelo de Laudo Descritivo");
    for (;;) {
        const std::optional<QString> answer = TextPrompt::ask(this, question, caption);
        if (!answer || answer->trimmed().isEmpty()) {
            restore();
            return;
        }
        const QString title = answer->trimmed();
        m_search->blockSignals(true);
        m_search->clear();
        m_search->blockSignals(false);
        QString invalid;
        if (!TemplateRecord::validateTitle(title, &invalid)) {
            Messages::warn(invalid);
            continue;
        }
        TemplateRecord record;
        if (record.titleUsed(cmdExame_Etapa().configurationId(), title)) {
            if (Messages::show(QStringLiteral("Já existe um modelo com o título '") + title + QStringLiteral("'.") + QLatin1Char('\n')
                                   + QStringLiteral("Para alterar o título e tentar novamente clique 'OK'"),
                               Messages::defaultTitle(), MessageService::Ok | MessageService::Cancel)
                == MessageService::Ok)
                continue;
            restore();
            return;
        }
        record.title = title;
        record.stageConfigurationId = cmdExame_Etapa().configurationId();
        record.kind = Modelo_Tipo();
        record.textRtf = RtfDocuments::emptyReport();
        record.auxiliaryRtf = RtfDocuments::emptyReport();
        if (!record.insert(Session::current().currentUserId)) {
            if (Messages::show(QStringLiteral("Ao salvar o novo modelo, ocorreu o seguinte erro: ") + QStringLiteral("\n\n")
                                   + QString::number(record.lastErrorNumber()) + QStringLiteral(" - ") + record.lastErrorText()
                                   + QStringLiteral("\n\n") + QStringLiteral("Caso deseje tentar novamente clique 'OK'."),
                               Messages::defaultTitle(), MessageService::Ok | MessageService::Cancel)
                == MessageService::Ok)
                continue;
            restore();
            return;
        }
        m_padlockHeld = false;
        Modelo_Lista_Preencher(record.id());
        if (!m_mayAlterTemplates)
            m_newMark = true;
        setTemplatesUnlocked(true);
        (m_mainPanes[TabTemplates]->isVisible() ? m_template : m_auxiliary)->setFocus();
        return;
    }
}

void frmTexto::renameTemplate()
{
    if (Permissions::Verifica_Permissão(QStringLiteral("RenomearModelos")) == 0) {
        Messages::warn(QStringLiteral("O usuário não tem permissão para criar renomear modelos."));
        return;
    }
    if (m_current.id() == 0) {
        Messages::warn(QStringLiteral("Não existe modelos para serem renomeados."));
        return;
    }
    if (!Modelo_Control_Salvar())
        return;
    TemplateRecord record;
    if (!record.loadById(m_current.id())) {
        Messages::warn(QStringLiteral("Não foi localizado o modelo a ser renomeado."));
        return;
    }
    for (;;) {
        const std::optional<QString> answer = TextPrompt::ask(this, QStringLiteral("Digite o novo título."),
                                                              QStringLiteral("Renomear título"), record.title);
        if (!answer || answer->trimmed().isEmpty() || answer->trimmed() == record.title)
            return;
        const QString title = answer->trimmed();
        QString invalid;
        if (!TemplateRecord::validateTitle(title, &invalid)) {
            Messages::warn(invalid);
            continue;
        }
        if (record.titleUsed(record.stageConfigurationId, title, record.id())) {
            if (Messages::show(QStringLiteral("Já existe um modelo com o título '") + title + QStringLiteral("'.") + QLatin1Char('\n')
                                   + QStringLiteral("Para alterar o título e tentar novamente clique 'OK'"),
                               Messages::defaultTitle(), MessageService::Ok | MessageService::Cancel)
                == MessageService::Ok)
                continue;
            return;
        }
        const QString before = record.title;
        record.title = title;
        if (!record.update(Session::current().currentUserId)) {
            record.title = before;
            if (Messages::show(QStringLiteral("Ao salvar o modelo, ocorreu o seguinte erro: ") + QStringLiteral("\n\n")
                                   + QString::number(record.lastErrorNumber()) + QStringLiteral(" - ") + record.lastErrorText()
                                   + QStringLiteral("\n\n") + QStringLiteral("Caso deseje tentar novamente clique 'OK'."),
                               Messages::defaultTitle(), MessageService::Ok | MessageService::Cancel)
                == MessageService::Ok)
                continue;
            return;
        }
        Modelo_Lista_Preencher(record.id());
        return;
    }
}

void frmTexto::removeTemplate()
{
    if (Permissions::Verifica_Permissão(QStringLiteral("RemoverModelos")) == 0) {
        Messages::warn(QStringLiteral("O usuário não tem permissão para remover modelos."));
        return;
    }
    if (m_current.id() == 0) {
        Messages::warn(QStringLiteral("Selecione um modelo."));
        return;
    }
    if (!Modelo_Control_Salvar())
        return;
    if (!Messages::ask(QStringLiteral("Tem certeza de que deseja apagar o modelo '") + m_current.title + QStringLiteral("'?")))
        return;
    leaveNewTemplateMode();
    const int row = m_list->currentRow();
    int next = 0;
    if (row + 1 < m_list->count())
        next = m_list->item(row + 1)->data(Qt::UserRole).toInt();
    else if (row > 0)
        next = m_list->item(row - 1)->data(Qt::UserRole).toInt();
    TemplateRecord record = m_current;
    if (!record.remove(Session::current().currentUserId)) {
        Messages::error(QStringLiteral("Ao remover o modelo, ocorreu o seguinte erro:"), record.lastErrorNumber(),
                        record.lastErrorText());
        return;
    }
    m_current.clear();
    Modelo_Lista_Preencher(next);
}

// --- Padlock --------------------------------------------------------------------

void frmTexto::setTemplatesUnlocked(bool unlocked)
{
    m_unlocked = unlocked && (m_mayAlterTemplates || m_newMark || m_padlockHeld);
    m_template->setReadOnly(!m_unlocked);
    if (tab() != TabReport)
        m_auxiliary->setReadOnly(!m_unlocked);
    applyPadlock();
    if (m_active == m_template || m_active == m_auxiliary)
        boxGainedFocus(m_active);
}

void frmTexto::applyPadlock()
{
    const bool enabled = !m_padlockHeld && m_mayUseTemplates && (m_mayAlterTemplates || m_newMark);
    m_padlock->setEnabled(enabled);
    m_padlockDigit = m_unlocked ? (enabled ? 0 : 2) : (enabled ? 1 : 3);
    m_padlock->setIcon(padlockIcon(m_padlockDigit));
    m_padlock->setToolTip(m_unlocked ? st(4730) : st(4729));
}

void frmTexto::togglePadlock()
{
    if (!m_mayUseTemplates || !(m_mayAlterTemplates || m_newMark))
        return;
    setTemplatesUnlocked(!m_unlocked);
    m_template->setFocus();
}

void frmTexto::leaveNewTemplateMode()
{
    if (!m_newMark)
        return;
    m_newMark = false;
    setTemplatesUnlocked(false);
}

// --- Inserting ------------------------------------------------------------------

void frmTexto::insertIntoReport(const QString &rtf)
{
    QTextCursor cursor = m_report->textCursor();
    cursor.beginEditBlock();
    RichText::insertRtf(cursor, rtf);
    cursor.endEditBlock();
    m_report->setTextCursor(cursor);
    m_report->setChanged(true);
}

void frmTexto::insertSelectedTemplate()
{
    if (!templateListed() || m_current.id() == 0 || m_report->isReadOnly())
        return;
    const QTextCursor kept = m_template->textCursor();
    insertIntoReport(m_template->rtf());
    m_template->setTextCursor(kept);
    setTab(TabReport);
    setActiveBox(m_report);
    m_report->setFocus();
    handleFunctionKey(Qt::Key_F5);
}

void frmTexto::insertByCode(const QString &code)
{
    if (m_report->isReadOnly()) {
        Messages::warn(QStringLiteral("Etapa não pode ser modificada."));
        return;
    }
    if (code.trimmed().isEmpty()) {
        Messages::warn(QStringLiteral("Digite o código do texto."));
        return;
    }
    TemplateRecord record;
    if (!record.loadByCode(cmdExame_Etapa().configurationId(), code)) {
        if (record.hasError())
            Messages::error(QStringLiteral("Ao localizar o modelo, ocorreu o seguinte erro:"), record.lastErrorNumber(),
                            record.lastErrorText());
        else
            Messages::warn(QStringLiteral("Não foi localizado o modelo de código '") + code + QStringLiteral("'."));
    } else if (!record.text.isEmpty()) {
        insertIntoReport(record.textRtf);
    }
    m_code->selectAll();
}

void frmTexto::showCodeBox(bool shown)
{
    const bool allowed = shown && tab() == TabReport;
    m_code->setVisible(allowed);
    m_toolbar->setPressed(QStringLiteral("MODELO_CÓDIGO"), allowed);
    if (allowed)
        m_code->setFocus();
}

// --- Smart texts ----------------------------------------------------------------

void frmTexto::TI_Preencher()
{
    if (!m_report->isVisible())
        return;
    if (m_chooser) {
        SmartTextFill::run(m_report, context()->ID_Exame_Tipo(), *m_chooser);
        return;
    }
    SmartTextViewer viewer(this, ConnectionHolder::connectionName());
    SmartTextFill::run(m_report, context()->ID_Exame_Tipo(), viewer);
}

void frmTexto::Abre_Texto_Inteligente()
{
    if (m_current.id() == 0) {
        Messages::warn(QStringLiteral("Selecione ou adicione um modelo, para acessar o criador de texto inteligente."));
        return;
    }
    if (m_template->isReadOnly()) {
        Messages::warn(QStringLiteral("Destrave o cadeado para poder alterar o modelo."));
        return;
    }
    QTextCursor cursor = m_template->textCursor();
    const QString selected = cursor.selectedText();
    const bool editing = SmartTextMarkers::isMarker(selected);
    const int number = editing ? SmartTextMarkers::numberAt(selected, 0) : 0;

    std::optional<int> result;
    m_startingMaker = true;
    if (m_maker) {
        result = m_maker(number);
    } else {
        SmartTextMaker maker(this, ConnectionHolder::connectionName(), Session::current().currentClinicId,
                             context()->ID_Exame_Tipo(), Session::current().currentProfileId,
                             Permissions::Verifica_Permissão(QStringLiteral("alterarVariaveisdeTextoInteligente")) == 2,
                             Permissions::Verifica_Permissão(QStringLiteral("removerVariaveisdeTextoInteligente")) == 2);
        result = maker.start(number);
    }
    m_startingMaker = false;

    m_template->setFocus();
    m_template->setTextCursor(cursor);
    if (!result)
        return;
    if (!editing)
        cursor.clearSelection();
    cursor.insertText(SmartTextMarkers::marker(*result));
    m_template->setTextCursor(cursor);
}

void frmTexto::templateSelectionChanged()
{
    if (m_startingMaker || m_template->isReadOnly() || m_template->textCursor().selectedText() != QLatin1String("@"))
        return;
    // After the mouse or the keys finished selecting.
    QTimer::singleShot(0, this, [this] {
        QTextCursor cursor = m_template->textCursor();
        if (m_startingMaker || m_template->isReadOnly() || cursor.selectedText() != QLatin1String("@"))
            return;
        const int start = cursor.selectionStart();
        if (SmartTextMarkers::numberAt(m_template->toPlainText(), start) < 0)
            return;
        cursor.setPosition(start);
        cursor.setPosition(start + SmartTextMarkers::NumberedLength, QTextCursor::KeepAnchor);
        m_template->setTextCursor(cursor);
        Abre_Texto_Inteligente();
    });
}

// --- Formatting -----------------------------------------------------------------

bool frmTexto::formattingAllowed(RichTextBox *box) const
{
    if (!box || box->isReadOnly())
        return false;
    if (box == m_template || box == m_auxiliary)
        return m_unlocked && m_mayUseTemplates && m_current.id() != 0;
    return m_permitted;
}

void frmTexto::setActiveBox(RichTextBox *box)
{
    boxGainedFocus(box);
}

void frmTexto::boxGainedFocus(RichTextBox *box)
{
    m_active = box;
    const bool allowed = formattingAllowed(box);
    m_toolbar->setKeysEnabled(FormattingToolbar::formattingKeys(), allowed);
    m_toolbar->setKeysEnabled(kOwnKeys, allowed);
    if (allowed)
        RichTextFormatting::RTF_ToolBar(m_toolbar, box);
}

void frmTexto::boxLostFocus(RichTextBox *box)
{
    Q_UNUSED(box)
    // A dialog of the toolbar itself (font, colour) hands the focus back afterwards.
    m_toolbar->setKeysEnabled(FormattingToolbar::formattingKeys(), false);
    m_toolbar->setKeysEnabled(kOwnKeys, false);
}

void frmTexto::followSelection(RichTextBox *box)
{
    if (box == m_active && box != m_auxiliary)
        RichTextFormatting::RTF_ToolBar(m_toolbar, box);
}

void frmTexto::Formatar(const QString &key)
{
    if (key == QLatin1String("TI_CRIAR")) {
        Abre_Texto_Inteligente();
        return;
    }
    if (key == QLatin1String("TI_PREENCHER")) {
        if (!m_report->isReadOnly())
            TI_Preencher();
        return;
    }
    if (key == QStringLiteral("MODELO_CÓDIGO")) {
        showCodeBox(!m_code->isVisible());
        return;
    }
    if (!formattingAllowed(m_active))
        return;
    if (key == QLatin1String("IDENTAR_MAIS") || key == QLatin1String("IDENTAR_MENOS")) {
        RichTextFormatting::indent(m_active, RichTextFormatting::indentStepPoints(), key == QLatin1String("IDENTAR_MAIS"));
        return;
    }
    if (key == QLatin1String("CORRETOR")) {
        runCorrector();
        return;
    }
    RichTextFormatting::RTF_Formatar(m_toolbar, key, m_active);
}

void frmTexto::runCorrector()
{
    RichTextBox *box = m_active;
    TextCorrectorDialog dialog(box, this);
    dialog.run();
    box->setFocus();
}

QString frmTexto::RetornarTexto(RichTextBox *box, int start, int length)
{
    return SmartTextMarkers::RetornarTexto(box ? box->toPlainText() : QString(), start, length);
}

// --- Tabs and view modes --------------------------------------------------------

int frmTexto::tab() const
{
    return m_tabs->currentIndex();
}

void frmTexto::setTab(int tab)
{
    m_changingTab = true;
    m_tabs->setCurrentIndex(tab);
    m_changingTab = false;
    tabChanged(tab);
}

void frmTexto::tabChanged(int tab)
{
    Modelo_Control_Salvar();
    leaveNewTemplateMode();
    if (tab == TabReport)
        applyView(TabReport, auxiliaryBlank() ? MainOnly : ProcedimentoVisualizaçãoObterPreferencia(TabReport));
    else if (tab == TabTemplates)
        applyView(TabTemplates, m_viewModes[TabTemplates]);
    applyTabControls();
    Foco_Inicial();
}

void frmTexto::applyView(int tab, int mode)
{
    if (tab != TabTemplates && tab != TabReport)
        return;
    QSplitter *split = m_splits[tab];
    QWidget *main = m_mainPanes[tab];
    QWidget *auxiliary = m_auxiliaryPanes[tab];
    switch (mode) {
    case MainAboveAuxiliary:
        split->setOrientation(Qt::Vertical);
        split->insertWidget(0, main);
        split->insertWidget(1, auxiliary);
        main->show();
        auxiliary->show();
        break;
    case SideBySide:
        split->setOrientation(Qt::Horizontal);
        split->insertWidget(0, auxiliary);
        split->insertWidget(1, main);
        main->show();
        auxiliary->show();
        break;
    case AuxiliaryOnly:
        main->hide();
        auxiliary->show();
        break;
    default:
        mode = MainOnly;
        main->show();
        auxiliary->hide();
        break;
    }
    m_viewModes[tab] = mode;
    if (tab == TabReport)
        m_reportAuxiliary->setReadOnly(true);
    else
        m_auxiliary->setReadOnly(!m_unlocked);
    refreshViewButtons();
}

void frmTexto::setViewMode(int mode)
{
    const int t = tab();
    if (t != TabTemplates && t != TabReport)
        return;
    applyView(t, mode);
    if (t == TabReport && (mode == MainAboveAuxiliary || mode == SideBySide))
        ProcedimentoVisualizaçãoSalvarPreferencia(TabReport, mode);
}

int frmTexto::viewMode(int tab) const
{
    return tab == TabTemplates || tab == TabReport ? m_viewModes[tab] : -1;
}

void frmTexto::refreshViewButtons()
{
    const int mode = viewMode(tab());
    for (int i = 0; i < m_viewButtons.size(); ++i)
        m_viewButtons.at(i)->setChecked(i == mode);
}

int frmTexto::ProcedimentoVisualizaçãoObterPreferencia(int tab) const
{
    if (tab != TabReport)
        return m_viewModes[TabTemplates];
    const int mode = SettingsStore().number(SettingKeys::textModel(kReportPreference), MainOnly);
    return mode >= MainAboveAuxiliary && mode <= MainOnly ? mode : MainOnly;
}

void frmTexto::ProcedimentoVisualizaçãoSalvarPreferencia(int tab, int mode)
{
    if (tab == TabReport)
        SettingsStore().setNumber(SettingKeys::textModel(kReportPreference), mode);
}

void frmTexto::applyTabControls()
{
    const int t = tab();
    const bool templatesTab = t == TabTemplates;
    const bool reportTab = t == TabReport;
    const bool listed = templateListed();
    m_padlock->setVisible(templatesTab);
    m_toolbar->setKeysEnabled({QStringLiteral("TI_CRIAR")}, templatesTab);
    m_toolbar->setKeysEnabled({QStringLiteral("TI_PREENCHER"), QStringLiteral("MODELO_CÓDIGO")}, reportTab && m_permitted);
    if (!reportTab)
        showCodeBox(false);
    m_list->setEnabled(t != TabSpecial);
    m_viewBar->setVisible(t != TabSpecial);
    m_new->setEnabled(templatesTab && m_mayUseTemplates);
    m_rename->setEnabled(templatesTab && m_mayUseTemplates && listed);
    m_remove->setEnabled(templatesTab && m_mayUseTemplates && listed);
    m_insert->setEnabled(listed && !m_report->isReadOnly());
    m_insertLabel->setEnabled(m_insert->isEnabled());
    m_template->setEnabled(listed);
    m_auxiliary->setEnabled(listed);
    refreshViewButtons();
}
