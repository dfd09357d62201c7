// Vellumar's tables, one block per table, grouped as the program uses them.
// Column order is creation order: the settings window copies header-model
// values into Padrão_Impressão by position.

#include "data/schema/SchemaDescription.h"

#include <initializer_list>

namespace {

using Names = std::initializer_list<const char *>;

// A fluent builder for one SchemaTable. Each call appends to m_t in call order and returns *this,
// so a chain of calls reads as the table's column list, and table() hands out the result. A new T
// has no key, no indexes, Shared placement and no archive twin until a call says otherwise.
class T
{
public:
    // The name is taken as UTF-8 text, accents included. Every column and index name below goes
    // through the same conversion.
    explicit T(const char *name) { m_t.name = QString::fromUtf8(name); }

    // Integer key given by the engine.
    T &identity(const char *column)
    {
        // Replaces any key set before with this single column. In every block below it comes
        // first, so the key is the table's first column.
        add(column, ColumnKind::Identity).nullable = false;
        m_t.primaryKey = {QString::fromUtf8(column)};
        return *this;
    }
    // Primary key over columns declared before.
    T &key(Names columns)
    {
        // Clears the previous key, then makes non-null each declared column whose name matches
        // exactly. A listed name joins the key whether or not a column matched it. Example: after
        // integer({"A", "B"}), key({"A", "B"}) makes both columns non-null and the key (A, B).
        m_t.primaryKey.clear();
        for (const char *c : columns) {
            const QString name = QString::fromUtf8(c);
            for (SchemaColumn &col : m_t.columns) {
                if (col.name == name)
                    col.nullable = false;
            }
            m_t.primaryKey << name;
        }
        return *this;
    }
    // The column is declared before it is keyed, so key() finds it and makes it non-null.
    // textKey("Sigla") yields one non-null Text column as the whole primary key, with values
    // supplied by the writer rather than the engine.
    T &textKey(const char *column) { return text({column}).key({column}); }
    T &integerKey(const char *column) { return integer({column}).key({column}); }

    // Each helper appends one column per listed name, in list order, all of the same kind. Through
    // add(), only yesNo also gets a default (0).
    T &integer(Names columns) { return many(columns, ColumnKind::Integer); }
    T &text(Names columns) { return many(columns, ColumnKind::Text); }
    T &memo(Names columns) { return many(columns, ColumnKind::LongText); }
    T &date(Names columns) { return many(columns, ColumnKind::Date); }
    T &dateTime(Names columns) { return many(columns, ColumnKind::DateTime); }
    T &money(Names columns) { return many(columns, ColumnKind::Money); }
    T &decimal(Names columns) { return many(columns, ColumnKind::Decimal); }
    // Yes/no flags, 0 unless the row says otherwise.
    T &yesNo(Names columns) { return many(columns, ColumnKind::YesNo); }
    // Flags whose missing value the program reads as yes.
    T &yesNoTrue(Names columns)
    {
        // add() has already set the default to 0; this overwrites it with 1 for each listed flag.
        for (const char *c : columns)
            add(c, ColumnKind::YesNo).defaultValue = 1;
        return *this;
    }
    // A column taken over from another table's description.
    T &copyOf(const SchemaColumn &column)
    {
        // Appends the column unchanged (kind, nullability, default, alias) and touches neither the
        // key nor the indexes.
        m_t.columns << column;
        return *this;
    }
    // A read-only copy of another column under an older spelling.
    T &alias(const char *column, ColumnKind kind, const char *of)
    {
        // The kind comes from the caller and is not read from the column copied. The non-empty
        // aliasOf makes SchemaColumn::isGenerated() true.
        add(column, kind).aliasOf = QString::fromUtf8(of);
        return *this;
    }

    // One index over the columns together.
    T &index(Names columns, bool unique = false)
    {
        // Column names are stored as given, with no check that they were declared. unique defaults
        // to false, so index({...}) alone makes a plain index.
        SchemaIndex ix;
        for (const char *c : columns)
            ix.columns << QString::fromUtf8(c);
        ix.unique = unique;
        m_t.indexes << ix;
        return *this;
    }
    // A unique index made on a table that may already repeat its key: the
    // older repeated rows stay and the index covers the rows written after.
    T &uniqueFromNowOn(Names columns)
    {
        // Relies on index() appending its index last, so the flag lands on the index just made.
        index(columns, true);
        m_t.indexes.last().keepsOlderDuplicates = true;
        return *this;
    }
    // One index for each column.
    T &indexEach(Names columns)
    {
        // Makes several single-column indexes, not one composite. indexEach({"A", "B"}) gives one
        // index on A and one on B, while index({"A", "B"}) gives a single index over both, in that
        // order.
        for (const char *c : columns)
            index({c});
        return *this;
    }
    // Indexes over the folded text of each column, for searches that ignore
    // case and accents.
    T &foldedIndex(Names columns)
    {
        // Each folded index covers one column and is never unique. A column listed both here and
        // in indexEach gets a plain index and a folded one.
        for (const char *c : columns) {
            SchemaIndex ix;
            ix.columns << QString::fromUtf8(c);
            ix.folded = true;
            m_t.indexes << ix;
        }
        return *this;
    }

    // Only sets the flag; Schema derives the "_BK" twin from it.
    T &archived()
    {
        m_t.archived = true;
        return *this;
    }
    // The only call that changes the default Shared placement.
    T &placed(Placement placement)
    {
        m_t.placement = placement;
        return *this;
    }

    // Returns a reference into this builder. In the list << T(...)...table() blocks the temporary
    // T lives until the end of the full expression, so the table is copied into the list before
    // the builder is destroyed.
    const SchemaTable &table() const { return m_t; }

private:
    // Yes/no columns get their 0 default here, the one place a default is first set. The returned
    // reference lets the caller adjust the new column, and it is good only until the next append
    // to columns.
    SchemaColumn &add(const char *column, ColumnKind kind)
    {
        SchemaColumn c;
        c.name = QString::fromUtf8(column);
        c.kind = kind;
        if (kind == ColumnKind::YesNo)
            c.defaultValue = 0;
        m_t.columns << c;
        return m_t.columns.last();
    }
    T &many(Names columns, ColumnKind kind)
    {
        for (const char *c : columns)
            add(c, kind);
        return *this;
    }

    SchemaTable m_t;
};

// ---------------------------------------------------------------------------
// 1. Exams and what belongs to them

T exame()
{
    // Returns the builder rather than the table so that exams() can reuse Exame's columns for
    // Exame_Web. The chain yields a T& to the temporary, and std::move turns the return into a
    // move instead of a copy. archived() gives Exame the twin Exame_BK. Its key is the text column
    // Número_Exame, declared first, so the twin's key stays text.
    return std::move(T("Exame").archived()
        .textKey("Número_Exame")
        .integer({"Tipo_Exame"})
        .text({"Tipo_Exame_Extra"})
        .date({"Data_Exame"})
        .dateTime({"Data_Saída"})
        .date({"Data_coleta", "Data_Mestruação", "Data_Assinatura"})
        .integer({"ID_Paciente"})
        .text({"Paciente", "Prontuário", "Sexo", "Raça", "Idade"})
        .date({"Data_Nascimento"})
        .text({"Telefone", "RG", "CIC", "Endereço", "Bairro", "Cidade", "Estado", "CEP", "Profissão"})
        .decimal({"Peso", "Altura", "Massa_Corpórea"})
        .text({"Paciente_Email", "Paciente_Médico", "Paciente_Médico_CRM", "Paciente_Médico_DR_DRA", "CRM",
               "Procedência", "Convênio"})
        .integer({"ID_Convênio"})
        .text({"Número_Convênio"})
        .integer({"ID_Convenio_Plano"})
        .text({"Categoria"})
        .integer({"ID_Sistema"})
        .text({"Material_Coletado", "Centro_de_Consulta"})
        .integer({"ID_Cliente"})
        .text({"Número_Origem", "Patologista_Responsável", "Patologista_Responsável_CRM", "Patologista_Nome"})
        // Signing, ready and printed state (who and when).
        .yesNo({"Assinatura"})
        .integer({"ID_Usuário_Assinatura"})
        .yesNo({"Pronto"})
        .dateTime({"Data_Pronto"})
        .integer({"ID_Usuário_Pronto"})
        .dateTime({"Data_Pronto_Alteração"})
        .yesNo({"imprimiu"})
        .integer({"ID_Usuário_Imprimiu"})
        .yesNo({"Publicado"})
        // 0 copied, 1 moved, null never backed up: not a yes/no flag.
        .integer({"Copiar_Mover"})
        .yesNo({"Atlas"})
        .memo({"Localizados"})
        .integer({"qtd_ch", "qtd_exames"})
        .yesNo({"Sair_Impresso", "Sair_Site", "Sair_EmailProcedência", "Sair_EmailRequisitante",
                "Sair_EmailPaciente", "EnviadoProcedência", "EnviadoRequisitante", "EnviadoParaFinanceiro"})
        .text({"PathBackup", "Drive_BackUp", "Disco_BackUp"})
        .money({"Valor_Exame"})
        .integer({"ID_FaturarPor"})
        // Special fields of the template window.
        .integer({"Bloco", "CellBlock", "Fragmento", "Lâmina", "FrascoQTDE"})
        .yesNo({"PVPacienteEmailAvisar", "PVPacientePermitirVisualizar", "PVProcedenciaEmailAvisar",
                "PVProcedenciaPermitirVisualizar", "PVRequisitanteEmailAvisar", "PVRequisitantePermitirVisualizar"})
        .memo({"Consulta_Histórico", "Consulta_Diagnósticos_Presumíveis"})
        .integer({"ID_Usuário"})
        // The report's diagnosis (RTF) and its morphology and topography codes.
        .memo({"Diagnóstico"})
        .text({"Num_Morfologia", "Num_Topografia"})
        // The exam list orders by date then number; searches by patient,
        // type, flags and the registries an exam points to.
        .index({"Data_Exame", "Número_Exame"})
        .indexEach({"Tipo_Exame", "Data_Saída", "ID_Paciente", "Paciente", "Prontuário", "Assinatura", "Pronto",
                    "imprimiu", "Publicado", "Procedência", "Paciente_Médico", "Patologista_Responsável",
                    "Convênio", "Categoria", "ID_Cliente"})
        .index({"Número_Origem", "Tipo_Exame"})
        .foldedIndex({"Paciente"}));
}

// Every column of Exame is copied, Número_Exame included, but no key is set. All copies are made
// nullable, and the only index on Número_Exame is plain and non-unique, so the schema lets one
// exam number appear here more than once.
T exameWeb(const SchemaTable &exam)
{
    // Staging copy of the exams being published: every column of Exame.
    T t("Exame_Web");
    // Taken by value, so making the copy nullable leaves Exame's own description untouched.
    for (SchemaColumn c : exam.columns) {
        c.nullable = true;
        t.copyOf(c);
    }
    t.index({"Número_Exame"});
    return t;
}

// The exam group, in creation order with Exame first. Every table of the schema that has an
// archive twin is declared in this group.
QList<SchemaTable> exams()
{
    // Tables are appended in the order they are declared, which SchemaBuilder follows when it
    // creates them.
    QList<SchemaTable> list;
    // Kept as a builder so that its finished columns can seed Exame_Web at the end of the group.
    const T exam = exame();
    list << exam.table();

    // The counter row of an exam type is found by Código_Tipo, and the unique index admits at most
    // one row per code. The counter values are text, so a six-digit value such as "000042" keeps
    // its leading zeros. Numeração_Automática and Zera_Numeração take 0 when a row does not name
    // them.
    list << T("Exame_Tipo")
        .identity("Id_Exame_Tipo")
        .integer({"Código_Tipo"})
        .text({"Exame_Tipo", "Sigla", "Título"})
        .integer({"ID_Clinica"})
        .yesNo({"Removido"})
        // Counter of automatic numbers (six-digit texts, four-digit year).
        .yesNo({"Numeração_Automática"})
        .text({"Número_Inicial", "Último_Número", "Ano_Atual"})
        .yesNo({"Zera_Numeração"})
        .integer({"Tipo_QTD_CH"})
        .decimal({"ETQ_Width"})
        .yesNo({"Colposcópico_Quadrante", "Colposcópico_Vulva", "Colposcópico_Vulva1"})
        .index({"Código_Tipo"}, true)
        .indexEach({"ID_Clinica", "Exame_Tipo", "Sigla"})
        .table();

    // Extra exam types, named by exams of type 4 in their Tipo_Exame_Extra.
    list << T("Tipo_Exame_Extra")
        .identity("ID_Tipo_Exame_Extra")
        .text({"Tipo_Exame_Extra"})
        .indexEach({"Tipo_Exame_Extra"})
        .table();

    // Indexed by ID_Exame_Tipo alone. Padrão, Removido and Obedecer_Etapa_Ordem are flags that
    // take 0 unless a row names them.
    list << T("Etapa_Grupo")
        .identity("ID_Etapa_Grupo")
        .integer({"ID_Exame_Tipo"})
        .text({"Etapa_Grupo"})
        .yesNo({"Padrão", "Removido", "Obedecer_Etapa_Ordem"})
        .indexEach({"ID_Exame_Tipo"})
        .table();

    // The index leads with ID_Etapa_Grupo, so it serves a lookup by group alone as well as one by
    // group in Ordem order.
    list << T("Etapa_Configuração")
        .identity("ID_Etapa_Configuração")
        .integer({"ID_Etapa_Grupo"})
        .text({"Etapa"})
        .integer({"Ordem"})
        .yesNo({"Removido"})
        .integer({"ID_Etapa_Tipo"})
        .index({"ID_Etapa_Grupo", "Ordem"})
        .table();

    // Configured stages a user copies into report compilations.
    list << T("Exame_Tipo_Etapa")
        .identity("ID_Exame_Tipo_Etapa")
        .integer({"ID_Etapa_Configuracao", "ID_Usuario"})
        .index({"ID_Usuario", "ID_Etapa_Configuracao"})
        .table();

    // Archived with an identity key, so the twin Exame_Etapa_BK holds ID_Exame_Etapa as a plain
    // non-null integer and moved rows keep their ids. The (Número_Exame, Ordem) index serves
    // lookups by exam alone and by exam in Ordem order.
    list << T("Exame_Etapa").archived()
        .identity("ID_Exame_Etapa")
        .text({"Número_Exame"})
        .integer({"ID_Etapa_Configuração", "ID_Etapa_Tipo", "Ordem"})
        .text({"Título"})
        .memo({"Título_RTF", "Descritivo", "Descritivo_RTF"})
        .yesNo({"Pronto", "Imprimir"})
        .integer({"ID_Usuário_Pronto"})
        .dateTime({"Data_Pronto"})
        .integer({"ID_Usuário_Alteração"})
        .dateTime({"Data_Alteração"})
        .index({"Número_Exame", "Ordem"})
        .indexEach({"ID_Etapa_Configuração"})
        .table();

    // Rows point to a stage through the indexed ID_Exame_Etapa. As in the other archived identity
    // tables, the twin's key becomes a plain integer.
    list << T("Exame_Etapa_Histórico").archived()
        .identity("ID_Exame_Etapa_Histórico")
        .integer({"ID_Exame_Etapa", "ID_Exame_Etapa_Ação", "ID_Usuário"})
        .dateTime({"Data"})
        .memo({"OBS"})
        .indexEach({"ID_Exame_Etapa"})
        .table();

    // At most one row per stage: the highlight box around its text.
    list << T("Exame_Etapa_Imprimir").archived()
        .integerKey("ID_Exame_Etapa")
        .yesNo({"BOX"})
        .table();

    // Not archived. Both composite indexes lead with ID_Etapa_Configuração; one continues with
    // Modelo_Tipo and Título, the other with Código.
    list << T("Modelo")
        .identity("ID_Modelo")
        .text({"Título"})
        .integer({"ID_Etapa_Configuração", "Modelo_Tipo"})
        .text({"Código"})
        .memo({"Modelo", "Modelo_RTF", "Procedimento", "Procedimento_RTF"})
        .integer({"ID_Usuário_Alteração"})
        .dateTime({"Data_Alteração"})
        .index({"ID_Etapa_Configuração", "Modelo_Tipo", "Título"})
        .index({"ID_Etapa_Configuração", "Código"})
        .table();

    // Pages are indexed by exam, then page number. ID_Página is the id that Exame_Imagem rows
    // point to.
    list << T("Exame_Página").archived()
        .identity("ID_Página")
        .text({"Número_Exame"})
        .integer({"Num_Página", "Num_Layout", "ID_Usuário"})
        .index({"Número_Exame", "Num_Página"})
        .table();

    // The table ends up with three indexes: one on ID_Página, one on Imagem_Path, and the unique
    // pair that leaves older repeated rows outside it.
    list << T("Exame_Imagem").archived()
        .identity("ID_Imagem")
        .integer({"ID_Página"})
        .text({"Imagem_Path"})
        .memo({"Imagem_Descritivo"})
        .yesNo({"Video"})
        .integer({"ID_Usuário"})
        .indexEach({"ID_Página", "Imagem_Path"})
        // Every new image enters on its exam's general page: two workstations
        // storing one name into one exam meet here.
        .uniqueFromNowOn({"ID_Página", "Imagem_Path"})
        .table();

    // Keyed by an Id_Imagem supplied by the writer, not by the engine. archiveTwin() changes only
    // identity columns, so this key is the same kind in the twin.
    list << T("Exame_Imagem_Original").archived()
        .integerKey("Id_Imagem")
        .text({"Imagem_Path"})
        .table();

    // Id_Imagem is indexed but is not a key, so one image may have several backup rows.
    list << T("Exame_Imagem_Backup").archived()
        .identity("ID_Exame_Imagem_Backup")
        .integer({"Id_Imagem", "ID_DiscoBackup"})
        .text({"Drive_Backup"})
        .indexEach({"Id_Imagem"})
        .table();

    // No index besides its identity key.
    list << T("DiscoBackup")
        .identity("ID_DiscoBackup")
        .text({"Nome"})
        .table();

    // Older overlay store, one row per image.
    list << T("Aplique").archived()
        .integerKey("Id_Imagem")
        .memo({"Aplique"})
        .table();

    // Same shape as Aplique: at most one row per image, keyed by the image id, with one memo
    // column.
    list << T("ApliqueXML").archived()
        .integerKey("Id_Imagem")
        .memo({"ApliqueXML"})
        .table();

    // One recording per exam; the spelling without the accent is the program's.
    list << T("Exame_Audio")
        .textKey("Numero_Exame")
        .text({"Nome_wav"})
        .integer({"ID_Usuario"})
        .table();

    // The (Número_Exame, Tabela_Origem) index serves lookups by exam alone and by exam and
    // Tabela_Origem together.
    list << T("Exame_CID").archived()
        .identity("ID_Exame_CID")
        .text({"Número_Exame"})
        .integer({"ID", "Tabela_Origem", "ID_Orgão"})
        .index({"Número_Exame", "Tabela_Origem"})
        .table();

    // CID10, CID_OM and CID_OT share one shape: an identity key and two text columns, each indexed
    // on its own.
    list << T("CID10")
        .identity("ID_CID10")
        .text({"Código", "Texto"})
        .indexEach({"Código", "Texto"})
        .table();

    list << T("CID_OM")
        .identity("ID_Morfo")
        .text({"Número", "Morfo"})
        .indexEach({"Número", "Morfo"})
        .table();

    list << T("CID_OT")
        .identity("ID_Topo")
        .text({"Número", "Topo"})
        .indexEach({"Número", "Topo"})
        .table();

    // Lower-case names are kept exactly as written here. Lookups through Schema::table() and
    // SchemaTable::column() ignore only ASCII case.
    list << T("Orgão")
        .identity("id_orgão")
        .text({"orgão"})
        .integer({"ID_Exame_Tipo"})
        .indexEach({"ID_Exame_Tipo"})
        .table();

    // Answers of the cytology questionnaire, one row per exam.
    list << T("Bethesda").archived()
        .textKey("Número_Exame")
        .integer({"Avaliação_Amostra"})
        .text({"Avaliação_Combo", "Avaliação_texto"})
        .yesNo({"Avaliação_Hormonal_Prejudicada"})
        .text({"Avaliação_Hormonal_Combo", "Avaliação_Hormonal_Texto",
               "Avaliação_Hormonal0", "Avaliação_Hormonal1", "Avaliação_Hormonal2", "Avaliação_Hormonal3",
               "Avaliação_Hormonal4", "Avaliação_Hormonal5", "Avaliação_Hormonal6", "Avaliação_Hormonal7"})
        // 0, 1 or 100 (none chosen).
        .integer({"Diagnóstico_Citológico0"})
        .yesNo({"Diagnóstico_Citológico1", "Diagnóstico_Citológico2", "Diagnóstico_Citológico3",
                "Diagnóstico_Citológico4", "Diagnóstico_Citológico5", "Diagnóstico_Citológico6",
                "Diagnóstico_Citológico7"})
        .text({"Diagnóstico_Citológico_Texto"})
        .yesNo({"Células_Escamosas0", "Células_Escamosas1", "Células_Escamosas2"})
        .text({"Células_Escamosas_Combo"})
        // Option pairs: absent, present, or nothing chosen yet.
        .integer({"Células_Endocervicais", "Células_Endometriais", "Células_Transição"})
        .yesNo({"Células_Glandulares0"})
        .integer({"Células_Glandulares1"})
        .yesNo({"Bacilos", "LactoBacilos", "Sugestiva", "Cocos", "Candida", "Trichomonas", "Actinomyces",
                "Sugestivo", "Outros"})
        .text({"Outros_Texto"})
        .memo({"Conclusão"})
        .table();

    // Kept by the 2006 questionnaire component: its answers and the text it made.
    list << T("Bethesda2006").archived()
        .textKey("Numero_Exame")
        .memo({"Respostas", "Texto", "Texto_RTF"})
        .integer({"ID_Usuario"})
        .dateTime({"Data_Alteracao"})
        .table();

    // Archived, with an identity key and a single index on the exam number.
    list << T("Exame_Responsável").archived()
        .identity("ID_Exame_Responsável")
        .text({"Número_Exame"})
        .integer({"ID_Responsável", "ID_Assistente", "ID_Estagiário"})
        .indexEach({"Número_Exame"})
        .table();

    // Unlike Exame_Responsável above, this table has no archive twin. Its index leads with
    // Número_Exame, then ID_Responsavel_Tipo.
    list << T("Exame_Responsaveis")
        .identity("ID_Exame_Responsaveis")
        .text({"Número_Exame"})
        .integer({"ID_Responsavel", "ID_Responsavel_Tipo"})
        .index({"Número_Exame", "ID_Responsavel_Tipo"})
        .table();

    // Archived, so the twin's name is this full name with "_BK" appended.
    list << T("Exame_Descritivo_Impressão_Tipo").archived()
        .identity("ID_Exame_Descritivo_Impressão_Tipo")
        .text({"Número_Exame"})
        .integer({"Descritivo_Impressão_Tipo"})
        .indexEach({"Número_Exame"})
        .table();

    // Procedures performed in an exam (the performed-procedures stage).
    list << T("exame_procedimento")
        .identity("id_exame_procedimento")
        .text({"número_exame"})
        .integer({"ID_Procedimento_Prestado", "Quantidade"})
        .indexEach({"número_exame"})
        .table();

    // Priced procedures of an exam; entries of a new exam not yet saved carry
    // its type and the user who recorded them.
    list << T("ExameTabelaValor")
        .identity("IdExameTabelaValor")
        .text({"Número_Exame"})
        .integer({"IdOperadoraPlano", "IdTabela", "IdExameTipo", "QTDE"})
        .money({"Valor"})
        .integer({"ID_Usuário"})
        .index({"Número_Exame", "IdOperadoraPlano"})
        .table();

    // Indexed by exam type. InserirAoCriarExame takes 0 when a row does not name it.
    list << T("Exame_Tipo_Imagem")
        .identity("ID_Exame_Tipo_Imagem")
        .integer({"ID_Exame_Tipo"})
        .text({"Imagem"})
        .yesNo({"InserirAoCriarExame"})
        .indexEach({"ID_Exame_Tipo"})
        .table();

    // Only a plain index covers the pair, so the schema does not refuse a repeated pair.
    list << T("Exame_Tipo_Procedimento")
        .identity("ID_Exame_Tipo_Procedimento")
        .integer({"ID_Exame_Tipo", "ID_Procedimento_Prestado"})
        .index({"ID_Exame_Tipo", "ID_Procedimento_Prestado"})
        .table();

    // Built last, from Exame's finished description, so Exame_Web gets every column Exame
    // declares, in the same order.
    list << exameWeb(exam.table()).table();

    // Exams of one archive run.
    list << T("Temp_Arquivar")
        .text({"Número_Exame"})
        .indexEach({"Número_Exame"})
        .table();

    // One row per consultation request sent.
    list << T("Email")
        .identity("ID_Email")
        .text({"Nome"})
        .yesNo({"Recebido", "Novo"})
        .dateTime({"Data"})
        .text({"Centro_de_Consulta", "From", "From_Email", "To", "To_Email"})
        .integer({"ID_Usuário"})
        .indexEach({"Data"})
        .table();

    // Where the image files of an exam were last backed up.
    list << T("Backup")
        .identity("ID_Backup")
        .date({"Último_BackUp_Imagens"})
        .text({"Drive"})
        .table();

    // A user's preferred page layouts, in the order chosen.
    list << T("Layout_Preferido")
        .identity("ID_Layout_Preferido")
        .integer({"ID_Usuário", "Posição", "Num_Layout"})
        .index({"ID_Usuário", "Posição"})
        .table();

    // This list order is the creation order within the group.
    return list;
}

// ---------------------------------------------------------------------------
// 2. Patients, physicians and sources

QList<SchemaTable> patients()
{
    // The patient group. None of its tables is archived, and all keep the default Shared
    // placement.
    QList<SchemaTable> list;

    // Twelve name and document columns each get their own index. The four name columns listed in
    // foldedIndex also get a folded index, which SchemaIndex says is built only on PostgreSQL. On
    // SQLite those four have just the plain index.
    list << T("Paciente")
        .identity("ID_Paciente")
        .text({"Nome", "Nome_Meio", "Nome_Último", "Nome_Completo",
               "Nome_Soundex", "Nome_Meio_Soundex", "Nome_Último_Soundex",
               "RG", "CIC", "Endereço", "CEP", "Bairro", "Cidade", "Estado", "Telefone", "Sexo", "Raça",
               "Convênio"})
        .integer({"ID_Convenio_Plano"})
        .date({"Data_Nascimento"})
        .text({"Profissão", "Número_Convênio"})
        .decimal({"Peso", "Altura"})
        .text({"Email", "Prontuário", "MaeNome", "PaiNome", "Senha_Internet"})
        .yesNo({"PVEmailAvisar", "PVPermitirVisualizar"})
        .text({"ID_Paciente_Externo"})
        .integer({"ID_Usuário_Alteração"})
        .dateTime({"Data_Alteração"})
        .indexEach({"Nome", "Nome_Meio", "Nome_Último", "Nome_Completo",
                    "Nome_Soundex", "Nome_Meio_Soundex", "Nome_Último_Soundex",
                    "RG", "CIC", "Prontuário", "ID_Paciente_Externo", "Senha_Internet"})
        .foldedIndex({"Nome", "Nome_Meio", "Nome_Último", "Nome_Completo"})
        .table();

    // Documents dropped when a patient came from an external source with an RG
    // or CIC that another local patient already holds.
    list << T("Paciente_Documento_Conflito")
        .identity("ID_Paciente_Documento_Conflito")
        .integer({"ID_Paciente"})
        .text({"RG_Descartado", "CIC_Descartado"})
        .integer({"ID_Paciente_RG", "ID_Paciente_CIC"})
        .dateTime({"Data"})
        .integer({"ID_Usuário"})
        .indexEach({"ID_Paciente"})
        .table();

    // Flags take 0 unless a row names them. Paciente_Médico, Paciente_Médico_CRM and
    // Senha_Internet are each indexed on their own.
    list << T("Paciente_Médico")
        .identity("Id_Paciente_Médico")
        .text({"Paciente_Médico", "Paciente_Médico_CRM", "DR_DRA", "E_Mail", "Senha_Internet"})
        .yesNo({"Sair_EmailRequisitante", "PVEmailAvisar", "PVPermitirVisualizar"})
        .indexEach({"Paciente_Médico", "Paciente_Médico_CRM", "Senha_Internet"})
        .table();

    // The five flags default to 0. The code, CNPJ and Senha_Internet columns are indexed
    // separately.
    list << T("Procedência")
        .identity("ID_Procedência")
        .text({"Procedência_Código", "Nome", "E_Mail", "Senha_Internet", "CNPJ"})
        .yesNo({"Sair_Impresso", "Sair_EmailProcedência", "Sair_Site", "PVEmailAvisar", "PVPermitirVisualizar"})
        .indexEach({"Procedência_Código", "CNPJ", "Senha_Internet"})
        .table();

    // Convênio is both the table's name and one of its text columns. Columns are looked up within
    // a table, so the two names do not meet.
    list << T("Convênio")
        .identity("ID_Convênio")
        .text({"Convênio"})
        .integer({"ID_Tabela_Honorarios"})
        .text({"RegistroANS"})
        .indexEach({"Convênio", "RegistroANS"})
        .table();

    // The plans of a health plan, offered in the exam's plan field.
    list << T("Convenio_Plano")
        .identity("ID_Convenio_Plano")
        .integer({"ID_Convenio"})
        .text({"Convenio_Plano"})
        .indexEach({"ID_Convenio"})
        .table();

    // QTD_CH and CAT_QTD_CH are integers, and Valor_CH is money (exact, four decimals).
    list << T("Categoria")
        .identity("ID_Categoria")
        .text({"Categoria_Código", "Nome"})
        .integer({"QTD_CH", "CAT_QTD_CH"})
        .money({"Valor_CH"})
        .indexEach({"Categoria_Código"})
        .table();

    // Sistema and Material_Coletado share one shape: an identity key and one indexed text column
    // named like the table.
    list << T("Sistema")
        .identity("Id_Sistema")
        .text({"Sistema"})
        .indexEach({"Sistema"})
        .table();

    list << T("Material_Coletado")
        .identity("Id_Material_Coletado")
        .text({"Material_Coletado"})
        .indexEach({"Material_Coletado"})
        .table();

    // E-Mail contains a hyphen, so any SQL statement that names this column must quote it.
    list << T("Patologista")
        .identity("ID_Patologista")
        .text({"Patologista_Nome", "CRM"})
        .integer({"ID_Responsavel_Tipo"})
        .text({"Path_Assinatura", "E-Mail"})
        .yesNo({"Padrão"})
        // Sender data of a consultation request.
        .text({"Laboratório", "Endereço", "Telefone", "Fax"})
        .indexEach({"Patologista_Nome"})
        .table();

    // E-Mail here also contains a hyphen and must be quoted in SQL.
    list << T("Centro_de_Consulta")
        .identity("ID_Centro_de_Consulta")
        .text({"Centro_de_Consulta", "E-Mail", "Endereço", "Telefone"})
        .indexEach({"Centro_de_Consulta"})
        .table();

    // E-mail differs from Centro_de_Consulta's E-Mail only in ASCII case, which name matching here
    // ignores.
    list << T("Centro_de_Consulta_Responsável")
        .identity("ID_Centro_de_Consulta_Responsável")
        .integer({"ID_Centro_de_Consulta"})
        .text({"Responsável", "E-mail"})
        .yesNo({"Padrão"})
        .index({"ID_Centro_de_Consulta", "Responsável"})
        .table();

    // Keyed by the text Sigla, so each value appears at most once and the writer supplies it.
    list << T("Estado")
        .textKey("Sigla")
        .text({"Nome"})
        .table();

    // No index besides its identity key.
    list << T("Clinica")
        .identity("ID_Clinica")
        .text({"Nome_Clinica", "Telefone", "Site", "Email", "Codigo", "Endereço"})
        .table();

    // Clients whose report headers a clinic prints.
    list << T("Cliente")
        .identity("Número_Cliente")
        .text({"Nome"})
        .table();

    // Only ID_Clinica is indexed. Numero_Cliente has no accent, unlike Cliente's Número_Cliente,
    // and name matching does not treat the two as equal.
    list << T("Cliente_Clinica")
        .identity("ID_Cliente_Clinica")
        .integer({"ID_Clinica", "Numero_Cliente"})
        .indexEach({"ID_Clinica"})
        .table();

    // Header layout of a client: one row per exam field placed on the page.
    list << T("Cliente_Cabeçalho")
        .identity("ID_Cliente_Cabeçalho")
        .integer({"Número_Cliente"})
        .text({"FieldName", "Caption"})
        .integer({"Caption_Left", "Caption_Top", "Caption_Height", "Caption_Width"})
        .text({"Caption_Font"})
        .decimal({"Caption_Size"})
        .yesNo({"Caption_Bold", "Caption_Itálico", "Caption_Underline"})
        .integer({"Field_Left", "Field_Top", "Field_Height", "Field_Width"})
        .text({"Field_Font"})
        .decimal({"Field_Size"})
        .yesNo({"Field_Bold", "Field_Itálico", "Field_Underline"})
        .indexEach({"Número_Cliente"})
        .table();

    // Returned in declaration order, which is the group's creation order.
    return list;
}

// ---------------------------------------------------------------------------
// 3. Users, profiles, rights, workstations and sessions

QList<SchemaTable> users()
{
    // The user group. None of its tables is archived.
    QList<SchemaTable> list;

    // Usuário is the table's name and also one of its columns. The unique index admits at most one
    // row per Usuário value.
    list << T("Usuário")
        .identity("ID_Usuário")
        .text({"Usuário", "Nome"})
        // Argon2id hash; never the password itself.
        .text({"Senha"})
        .yesNo({"Ativo", "Master", "ÉPatologista"})
        .integer({"ID_Patologista"})
        .index({"Usuário"}, true)
        .table();

    // Indexed by ID_Clinica only. Perfil_Tipo is a plain integer.
    list << T("Perfil")
        .identity("Id_Perfil")
        .text({"Perfil"})
        .integer({"ID_Clinica", "Perfil_Tipo"})
        .indexEach({"ID_Clinica"})
        .table();

    // The link rows have two single-column indexes and no unique pair, so the schema accepts the
    // same user and profile twice.
    list << T("Usuario_Perfil")
        .identity("ID_Usuario_Perfil")
        .integer({"ID_Usuario", "ID_Perfil"})
        .indexEach({"ID_Usuario", "ID_Perfil"})
        .table();

    // Exibir takes 0 when a row does not name it.
    list << T("Perfil_TipoExame")
        .identity("ID_Perfil_TipoExame")
        .integer({"ID_Perfil", "Id_Tipo_Exame"})
        .yesNo({"Exibir"})
        .index({"ID_Perfil", "Id_Tipo_Exame"})
        .table();

    // Permissao is an integer, not a yes/no flag, so it has no default.
    list << T("Permissao")
        .identity("ID_Permissao")
        .integer({"Id_Perfil", "Id_PermissaoItem", "Permissao"})
        .index({"Id_Perfil", "Id_PermissaoItem"})
        .table();

    // Indexed by Item.
    list << T("Permissao_Item")
        .identity("Id_PermissaoItem")
        .text({"Item"})
        .indexEach({"Item"})
        .table();

    // The profile-area store: may the profile enter a numbered area of the
    // main window (no row: no).
    list << T("Perfil_Area")
        .identity("ID_Perfil_Area")
        .integer({"Id_Perfil", "Area"})
        .yesNo({"Permitido"})
        .index({"Id_Perfil", "Area"}, true)
        .table();

    // The stage-access store: the level of a profile for a configured stage
    // (no row: 2).
    list << T("Perfil_Etapa")
        .identity("ID_Perfil_Etapa")
        .integer({"Id_Perfil", "ID_Etapa_Configuração", "Nivel"})
        .index({"Id_Perfil", "ID_Etapa_Configuração"}, true)
        .table();

    // Digital-signature settings of a user (kind 1 store certificate, 2 file,
    // 3 token). A kept password is encrypted with the installation's key.
    list << T("Usuario_Assinatura_Digital")
        .identity("ID_Usuario_Assinatura_Digital")
        .integer({"ID_Usuario"})
        .yesNo({"Em_Uso", "Permite_Retirar_Assinatura"})
        .integer({"Tipo_Certificado"})
        .text({"Certificado", "Container"})
        .integer({"Senha_Modo"})
        .text({"Senha_Cifrada"})
        .index({"ID_Usuario"}, true)
        .table();

    // Registered workstations: identity by address or computer name, the
    // clinic, and the four DICOM texts of the station.
    list << T("Computador")
        .identity("ID_Computador")
        .text({"Nome", "Endereço_IP"})
        .integer({"ID_Clinica"})
        .yesNo({"Ativo"})
        .text({"DICOM_AETitle_Local", "DICOM_AETitle_Worklist", "DICOM_Host_Worklist", "DICOM_Porta_Worklist"})
        .yesNo({"DICOM_Storage_Commitment"})
        .indexEach({"Nome", "Endereço_IP"})
        .table();

    // Login entries of the session server. A workstation is connected while
    // its heartbeat is recent.
    list << T("Sessao_Estacao")
        .identity("ID_Sessao_Estacao")
        .text({"Estacao"})
        .integer({"ID_Computador"})
        .text({"Usuario_Login", "Login_Texto"})
        .integer({"Login_Numero"})
        .dateTime({"Data_Login", "Data_Sinal"})
        .yesNo({"Ativo"})
        // Where the login's messages reach it, and the key its messages carry.
        .text({"Mensagem_Endereco"})
        .integer({"Mensagem_Porta"})
        .text({"Mensagem_Chave"})
        .indexEach({"Estacao", "Data_Sinal"})
        .table();

    // The tamper-evident trail of signing, ready marks, removals, logins and
    // the like. Rows are only ever added: ids are given by the appender, in
    // the order of the hash chain.
    list << T("Auditoria")
        .integerKey("ID_Auditoria")
        .dateTime({"Data_Hora"})
        .text({"Estacao", "Usuario", "Acao", "Numero_Exame", "Resumo", "Hash_Anterior", "Hash"})
        .indexEach({"Data_Hora", "Numero_Exame"})
        .table();

    // Returned in declaration order.
    return list;
}

// ---------------------------------------------------------------------------
// 4. Settings, by user, clinic, computer or exam type

QList<SchemaTable> settings()
{
    // The settings group. Each table here keeps Shared placement.
    QList<SchemaTable> list;

    // Columns 11 to 16 take the values of the chosen header model, by position.
    list << T("Padrão_Impressão")
        .identity("ID_Padrão_Impressão")
        .integer({"ID_Usuário"})
        .text({"Imagem_Impressora", "Descritivo_Impressora"})
        .yesNoTrue({"Imagem_com_Logotipo", "Descritivo_com_Logotipo"})
        .decimal({"EsquerdaAssinatura"})
        .text({"Rascunho_Impressora"})
        .yesNo({"MSGImprimir"})
        .integer({"ID_MODELOS_CABEÇALHO"})
        .decimal({"Margem_Esquerda1", "Margem_Topo1", "Margem_Esquerda2", "Margem_Topo2",
                  "Margem_Rodapé1", "Margem_Rodapé2"})
        .decimal({"Área_Printável_W1", "Área_Printável_H1", "Área_Printável_W2", "Área_Printável_H2"})
        .indexEach({"ID_Usuário"})
        .table();

    // Its six margin columns have the same names and order as columns 11 to 16 of Padrão_Impressão
    // (counting from 1, identity first), the ones copied by position. Adding a column before them
    // in Padrão_Impressão shifts that copy.
    list << T("PADRÃO_IMPRESSÃO_MODELOS")
        .identity("ID_MODELOS_CABEÇALHO")
        .text({"Modelos_Cabeçalho"})
        .decimal({"Margem_Esquerda1", "Margem_Topo1", "Margem_Esquerda2", "Margem_Topo2",
                  "Margem_Rodapé1", "Margem_Rodapé2"})
        .table();

    // Printer lists rebuilt by the settings window.
    list << T("Padrão_Impressão_Impressora")
        .identity("ID_Padrão_Impressão_Impressora")
        .integer({"ID_Padrão_Impressão"})
        .text({"Impressora"})
        .indexEach({"ID_Padrão_Impressão"})
        .table();

    // One row per printer of a workstation, indexed by ID_Computador.
    list << T("Computador_Impressora")
        .identity("ID_Computador_Impressora")
        .integer({"ID_Computador"})
        .text({"Impressora"})
        .indexEach({"ID_Computador"})
        .table();

    // The clinic's report options, with its PDF choices.
    list << T("Padrão_Laudo")
        .identity("ID_Padrão_Laudo")
        .integer({"ID_Clinica"})
        .yesNo({"Diagnóstico", "Diagnóstico_PageBreak", "Imagem_Borda", "Número_Página", "Responsável",
                "Responsável_Linha"})
        .integer({"Titulo_ID_Borda"})
        .yesNoTrue({"Titulo_Imprimir"})
        .memo({"Diagnóstico_Texto"})
        .yesNo({"Diagnóstico_Texto_Antes"})
        .text({"Diagnóstico_Font"})
        .decimal({"Diagnóstico_FontSize"})
        .yesNo({"Diagnóstico_FontBold", "Diagnóstico_FontItalic", "Diagnóstico_FontUnderline"})
        .yesNo({"PDF_Ao_Assinar", "PDF_Logotipo_Habilitar", "PDF_Logotipo"})
        .indexEach({"ID_Clinica"})
        .table();

    // Mail account of a user; the password is encrypted at rest.
    list << T("Padrão_Internet")
        .identity("ID_Padrão_Internet")
        .integer({"ID_Usuário"})
        .text({"Nome", "Email", "POPUsername", "POPPassword", "SMTPHost"})
        .integer({"Porta"})
        .yesNo({"SSLHabilitar"})
        .indexEach({"ID_Usuário"})
        .table();

    // Template is a memo. ETQ_Width is a decimal, with the same name and kind as the column of
    // Exame_Tipo.
    list << T("Padrão_Etiqueta")
        .identity("ID_Etiqueta")
        .text({"Nome", "Descricao"})
        .integer({"Tipo_De_Impressão"})
        .memo({"Template"})
        .decimal({"ETQ_Width"})
        .integer({"QTD_Etiqueta", "QTD_Por_Número", "Num_Etiqueta_Início", "Num_Etiqueta_Fim"})
        .text({"rpt"})
        .indexEach({"Nome"})
        .table();

    // Each label slot is an integer id followed by its printer text. The pairs are chained so the
    // columns alternate: id, printer, id, printer.
    list << T("Padrao_Etiqueta_Impressora")
        .identity("Id_Padrao_Etiqueta_Impressora")
        .integer({"Id_Computador"})
        .integer({"Id_Etiqueta_Identificacao"}).text({"Identificacao_Impressora"})
        .integer({"Id_Etiqueta_Lamina"}).text({"Lamina_Impressora"})
        .integer({"Id_Etiqueta_Botao3"}).text({"Etiqueta_Botao3_Impressora"})
        .integer({"Id_Etiqueta_Botao4"}).text({"Etiqueta_Botao4_Impressora"})
        .indexEach({"Id_Computador"})
        .table();

    // Label numbers of one print run.
    list << T("Num_Etiqueta")
        .identity("ID_Num_Etiqueta")
        .text({"Num_Etiqueta"})
        .integer({"ID_Usuário"})
        .index({"ID_Usuário", "Num_Etiqueta"})
        .table();

    // FontSize here is an integer, while the other font sizes in this schema are decimals.
    list << T("Padrão_Bethesda")
        .identity("ID_Padrão_Bethesda")
        .integer({"ID_Usuário"})
        .text({"AvHormonal0", "AvHormonal1", "AvHormonal2"})
        .integer({"ParagrafoEntreTitulos"})
        .text({"DoisPontosApos"})
        .yesNo({"TituloNegrito", "TituloSublinhado", "SubTituloNegrito", "SubTituloSublinhado"})
        .integer({"FontSize"})
        .indexEach({"ID_Usuário"})
        .table();

    // Column order follows the calls, so the defaults alternate: ConclusaoImprimir and
    // ConformidadeImprimir 1, TituloNegrito 1, TituloItalico 0, TituloSublinhado and
    // SubTituloNegrito 1, SubTituloItalico 0, SubTituloSublinhado 1.
    list << T("Padrao_Bethesda2006")
        .identity("ID_Padrao_Bethesda2006")
        .integer({"ID_Usuario"})
        .yesNoTrue({"ConclusaoImprimir", "ConformidadeImprimir"})
        .text({"DoisPontosApos"})
        .integer({"ParagrafoEntreTitulos"})
        .yesNoTrue({"TituloNegrito"})
        .yesNo({"TituloItalico"})
        .yesNoTrue({"TituloSublinhado", "SubTituloNegrito"})
        .yesNo({"SubTituloItalico"})
        .yesNoTrue({"SubTituloSublinhado"})
        .indexEach({"ID_Usuario"})
        .table();

    // Único_Tipo_Exame defaults to 0. Tipo_Exame is a plain integer with no default.
    list << T("Padrão_Exame_Único")
        .identity("ID_Padrão_Exame_Único")
        .integer({"ID_Usuário"})
        .yesNo({"Único_Tipo_Exame"})
        .integer({"Tipo_Exame"})
        .indexEach({"ID_Usuário"})
        .table();

    // One flag per exam field: the field must be filled before saving.
    list << T("Padrão_Campos_Obrigatórios")
        .identity("ID_CAmpos_Obrigatórios")
        .integer({"ID_Tipo_Exame"})
        .text({"ID_TIPO_EXAME_EXTRA"})
        .integer({"ID_Usuário"})
        .yesNo({"Assinatura", "Convênio", "DR_DRA", "Data_Exame", "Data_Saída", "FaturarPor", "ID_Cliente",
                "Paciente_Médico_CRM", "Paciente_Médico_DR_DRA", "Patologista_Responsável", "Data_Mestruação",
                "Data_coleta", "Procedência", "Paciente_Médico", "Categoria", "Material_Coletado",
                "Número_Convênio", "ID_Convenio_Plano", "Número_Origem", "Tipo_Exame_Extra"})
        .index({"ID_Tipo_Exame", "ID_TIPO_EXAME_EXTRA"})
        .table();

    // Flags only, behind the identity key, with no user or type column and no index.
    list << T("Padrão_Campos_Obrigatórios_Paciente")
        .identity("ID_CAmpos_Obrigatórios_Paciente")
        .yesNo({"Nome_Completo", "RG", "CIC", "Endereço", "CEP", "Bairro", "Cidade", "Estado", "Telefone",
                "Sexo", "Raça", "Data_Nascimento", "Profissão", "Convênio", "Número_Convênio", "Email",
                "Prontuário", "MaeNome", "PaiNome"})
        .table();

    // A single flag defaulting to 0, and no index.
    list << T("Padrão_Paciente")
        .identity("ID_Padrão_Paciente")
        .yesNo({"Consultar_BD_Externo"})
        .table();

    // Which local fields a patient from the external source refreshes.
    list << T("Padrao_Paciente_Externo")
        .identity("Id_Padrao_Paciente_Externo")
        .yesNo({"Nome", "RG", "CIC", "Endereço", "CEP", "Bairro", "Cidade", "Estado", "Telefone", "Sexo",
                "Raça", "Data_Nascimento", "Profissão", "Número_Convênio", "Peso", "Altura", "Email",
                "Prontuário", "Convênio"})
        .table();

    // One decimal setting behind the identity key.
    list << T("Padrão_Texto_Formatação")
        .identity("ID_Padrão_Texto_Formatação")
        .decimal({"AvançoTamanho"})
        .table();

    // Padrao_Varios and Padrao_Audio are both indexed by their ID_Usuario column.
    list << T("Padrao_Varios")
        .identity("ID_Padrao_Varios")
        .integer({"ID_Usuario"})
        .yesNo({"TextoInteligenteModo", "RepeteResponsavel"})
        .indexEach({"ID_Usuario"})
        .table();

    list << T("Padrao_Audio")
        .identity("ID_Padrao_Audio")
        .integer({"ID_Usuario", "TempoMaximoAudio"})
        .indexEach({"ID_Usuario"})
        .table();

    // Keyed per workstation by the indexed idComputador. utilizarPDF995 defaults to 0.
    list << T("Padrao_PDF995")
        .identity("IdPadrao_PDF995")
        .integer({"idComputador"})
        .text({"PDF995Ini", "PDF995SyncINI"})
        .yesNo({"utilizarPDF995"})
        .indexEach({"idComputador"})
        .table();

    // Three flags defaulting to 0 surround the text paths. The width and height are integers.
    list << T("Padrao_Captura")
        .identity("IdPadrao_Captura")
        .integer({"idComputador"})
        .yesNo({"ProgramaExterno"})
        .text({"ProgramaExternoNome", "ProgramaExternoCaminhoCompleto", "ImagensCaminho"})
        .yesNo({"ImagensRedimensionar"})
        .integer({"ImagensRedimensionarWidth", "ImagensRedimensionarHeight"})
        .yesNo({"ImagensArmazenarOriginal"})
        .indexEach({"idComputador"})
        .table();

    // Indexed by Id_Clinica. RecalcularAoAssinar defaults to 0.
    list << T("Padrao_RecalcularExame")
        .identity("Id_Padrao_RecalcularExame")
        .integer({"Id_Clinica"})
        .yesNo({"RecalcularAoAssinar"})
        .indexEach({"Id_Clinica"})
        .table();

    // Padrão_Backup and Padrão_Diretórios hold directory texts only, with no index.
    list << T("Padrão_Backup")
        .identity("ID_Padrão_Backup")
        .text({"Dir_Backup_Database", "Dir_Backup_Imagens"})
        .table();

    list << T("Padrão_Diretórios")
        .identity("ID_Padrão_Diretórios")
        .text({"Geral", "Imagens", "Audio", "Video", "PDF"})
        .table();

    // Which special fields of the exam a configured stage shows.
    list << T("Etapa_Campos_Especiais")
        .integerKey("ID_Etapa_Configuração")
        .yesNo({"Bloco", "CellBlock", "Fragmento", "Lâmina", "FrascoQTDE"})
        .table();

    // How a coding stage writes its codes.
    list << T("Etapa_CID_Configuracao")
        .integerKey("ID_Etapa_Configuração")
        .yesNo({"Orgao_Obrigatorio"})
        .integer({"Disposicao", "Conteudo"})
        .text({"Fonte"})
        .decimal({"Fonte_Tamanho"})
        .yesNo({"Negrito", "Italico", "Sublinhado"})
        .integer({"Cor"})
        .table();

    // Smart texts: a numbered choice list inserted at an "@nnn" marker.
    list << T("Texto_Inteligente")
        .identity("ID_Texto_Inteligente")
        .text({"Nome"})
        .integer({"ID_Clinica", "ID_Exame_Tipo", "ID_Usuário"})
        .dateTime({"Data_Alteração"})
        .yesNo({"Removido"})
        .index({"ID_Clinica", "ID_Exame_Tipo"})
        .table();

    // Ordem and Seguinte are integers. Options are indexed by their ID_Texto_Inteligente, then
    // Ordem, so one lookup returns them in order.
    list << T("Texto_Inteligente_Opcao")
        .identity("ID_Texto_Inteligente_Opcao")
        .integer({"ID_Texto_Inteligente", "Ordem"})
        .memo({"Texto"})
        .integer({"Seguinte"})
        .yesNo({"Negrito", "Italico", "Sublinhado"})
        .text({"Fonte"})
        .decimal({"Tamanho"})
        .integer({"Cor"})
        .index({"ID_Texto_Inteligente", "Ordem"})
        .table();

    // Overlay documents other than an image's own.
    list << T("Aplique_Usuario")
        .integerKey("ID_Usuário")
        .memo({"ApliqueXML"})
        .table();

    // Keyed by an exam type id supplied by the writer, so there is at most one row per type.
    list << T("Aplique_Exame_Tipo")
        .integerKey("ID_Exame_Tipo")
        .memo({"TextosPreDefinidosXML", "ReguasXML"})
        .table();

    // Unlike the other overlay tables, this one has an identity key, so the engine numbers its
    // rows.
    list << T("Aplique_Mascara")
        .identity("ID_Aplique_Mascara")
        .memo({"MascarasXML"})
        .table();

    // At most one row per clinic, keyed by ID_Clinica.
    list << T("Aplique_Clinica")
        .integerKey("ID_Clinica")
        .memo({"ConfiguracaoXML"})
        .table();

    // At most one row per Exame_Tipo_Imagem id.
    list << T("Aplique_Exame_Tipo_Imagem")
        .integerKey("ID_Exame_Tipo_Imagem")
        .memo({"ApliqueXML"})
        .table();

    // Returned in declaration order.
    return list;
}

// ---------------------------------------------------------------------------
// 5. Health-plan operators, price tables and procedures

QList<SchemaTable> operators()
{
    // The operator and price group. None of its tables is archived.
    QList<SchemaTable> list;

    // Every text field, Numero and DDD included, is text. Id_Convenio is the one integer and is
    // indexed along with RegistroANS and NomeFantasia.
    list << T("Operadora")
        .identity("IdOperadora")
        .text({"RazaoSocial", "NomeFantasia", "RegistroANS", "CNPJ", "Logradouro", "Numero", "Complemento",
               "Bairro", "Cidade", "UF", "CEP", "DDD", "Telefone", "Fax", "Email"})
        .integer({"Id_Convenio"})
        .indexEach({"RegistroANS", "Id_Convenio", "NomeFantasia"})
        .table();

    // IdOperadora and IdClinica are each indexed on their own.
    list << T("OperadoraPlano")
        .identity("IdOperadoraPlano")
        .integer({"IdOperadora", "IdClinica"})
        .text({"Nome"})
        .indexEach({"IdOperadora", "IdClinica"})
        .table();

    // A single index over the pair, leading with IdOperadora. Padrao defaults to 0.
    list << T("OperadoraDMTabelas")
        .identity("IdOperadoraDMTabelas")
        .integer({"IdOperadora", "IdClinica"})
        .yesNo({"Padrao"})
        .index({"IdOperadora", "IdClinica"})
        .table();

    // Priced procedures a clinic offers, by exam type.
    list << T("TabelaValor")
        .identity("IdTabela")
        .integer({"IdClinica", "IdExameTipo"})
        .text({"Codigo", "Descricao"})
        .yesNo({"Removido"})
        .index({"IdClinica", "IdExameTipo"})
        .table();

    // The priced procedures of a plan, with the plan's quantity and value.
    list << T("OperadoraPlanoTabelaValor")
        .identity("IdOperadoraPlanoTabelaValor")
        .integer({"IdOperadoraPlano", "IdTabela", "QTDE"})
        .money({"Valor"})
        .yesNo({"Removido"})
        .index({"IdOperadoraPlano", "IdTabela"})
        .table();

    // The index leads with ID_Tabela_Honorarios, so it serves lookups by that column alone or
    // together with Codigo.
    list << T("Procedimento")
        .identity("ID_Procedimento")
        .text({"Codigo"})
        .memo({"Procedimento"})
        .integer({"ID_Tabela_Honorarios"})
        .index({"ID_Tabela_Honorarios", "Codigo"})
        .table();

    // Both ids are indexed on their own, not as a pair.
    list << T("Procedimento_Prestado")
        .identity("ID_Procedimento_Prestado")
        .integer({"ID_Procedimento", "ID_Clinica"})
        .indexEach({"ID_Procedimento", "ID_Clinica"})
        .table();

    // A plain index over the pair, so the schema does not refuse a repeated pair.
    list << T("Plano_Procedimento")
        .identity("ID_Plano_Procedimento")
        .integer({"ID_Convenio_Plano", "ID_Procedimento_Prestado"})
        .index({"ID_Convenio_Plano", "ID_Procedimento_Prestado"})
        .table();

    // Tasks for the web report service and the financial system.
    list << T("NBServicoTarefa")
        .identity("IdNBServicoTarefa")
        .text({"IdCOMEmpresa"})
        .integer({"IdNBServicoTarefaAcao", "IdNBServicoTarefaStatus"})
        .text({"IdProprietario"})
        .dateTime({"Data", "DataUltimaTentativa", "DataProximaTentativa"})
        .memo({"Erro"})
        .yesNo({"EmailEnviado"})
        .index({"IdNBServicoTarefaStatus", "DataProximaTentativa"})
        .indexEach({"IdProprietario"})
        .table();

    // Returned in declaration order.
    return list;
}

// ---------------------------------------------------------------------------
// 6. Integration with a hospital system and DICOM equipment

QList<SchemaTable> integration()
{
    // The integration group, the last one declared.
    QList<SchemaTable> list;

    // Code mappings; table 3 maps DICOM modalities and attendance exam types
    // to local exam types. LIValor is the older name of VLValor.
    list << T("IntegracaoRelacionamento")
        .identity("ID_IntegracaoRelacionamento")
        .integer({"ID_IntegracaoRelacionamentoTabela"})
        .text({"RelacionamentoValor"})
        .integer({"VLValor"})
        .alias("LIValor", ColumnKind::Integer, "VLValor")
        .index({"ID_IntegracaoRelacionamentoTabela", "RelacionamentoValor"})
        .index({"ID_IntegracaoRelacionamentoTabela", "VLValor"})
        .table();

    // A plain index over the pair, leading with ID_etapa_configuracao.
    list << T("Protocolo_configuracao")
        .identity("ID_Protocolo_configuracao")
        .integer({"ID_etapa_configuracao", "Id_Protocolo_Projeto"})
        .index({"ID_etapa_configuracao", "Id_Protocolo_Projeto"})
        .table();

    // Indexed by Modality.
    list << T("DicomModalidadeMediaStorage")
        .identity("ID_DicomModalidadeMediaStorage")
        .text({"Modality", "SOAP"})
        .indexEach({"Modality"})
        .table();

    // Settings of the installation: the external patient source (type 1 to
    // 5), the web report and financial switches, the company code of tasks.
    list << T("IntegracaoInstalacao")
        .identity("ID_IntegracaoInstalacao")
        .yesNo({"Paciente_Externo_Ativo"})
        .integer({"Paciente_Externo_Tipo"})
        .yesNo({"Portavia_Ativo", "Financeiro_Ativo"})
        .integer({"Financeiro_Tipo_Calculo"})
        .text({"IdCOMEmpresa"})
        .integer({"DICOM_Dias_Antes", "DICOM_Dias_Depois"})
        .table();

    // Settings of a clinic's integration.
    list << T("IntegracaoClinica")
        .identity("ID_IntegracaoClinica")
        .integer({"ID_Clinica"})
        .yesNo({"Ativo", "Somente_Com_Atendimento", "Atualizar_Status_Atendimento"})
        .indexEach({"ID_Clinica"})
        .table();

    // Delivery of report files per clinic and file type (mode 2 folder, 3 FTP).
    list << T("IntegracaoArquivoTipo")
        .identity("ID_IntegracaoArquivoTipo")
        .integer({"ID_Clinica"})
        .text({"Tipo_Arquivo"})
        .integer({"Modo_Entrega"})
        .text({"Pasta_Destino"})
        .integer({"Nomeacao", "ID_IntegracaoFTP"})
        .index({"ID_Clinica", "Tipo_Arquivo"})
        .table();

    // No index besides its identity key. Passivo defaults to 0.
    list << T("IntegracaoFTP")
        .identity("ID_IntegracaoFTP")
        .text({"Host", "Usuario", "Senha_Cifrada", "Conta"})
        .integer({"Porta"})
        .yesNo({"Passivo"})
        .text({"Pasta_Destino"})
        .table();

    // Attendances handed over by the other system, with their images and
    // protocol answers.
    list << T("IntegracaoAtendimento")
        .identity("ID_IntegracaoAtendimento")
        .text({"Código_Atendimento", "Código_Tipo_Exame_Origem", "ID_Paciente_Origem", "Prontuário",
               "Requisitante", "Material", "Código_Extra1", "Código_Extra2"})
        .memo({"Campos_XML"})
        .text({"Status"})
        .dateTime({"Data"})
        // The requesting physician's CRM, registered with the name when missing.
        .text({"Requisitante_CRM"})
        .index({"Código_Atendimento", "Código_Tipo_Exame_Origem"})
        .indexEach({"Prontuário"})
        .table();

    // This table and the next share the (Código_Atendimento, Código_Tipo_Exame_Origem) index that
    // IntegracaoAtendimento also has.
    list << T("IntegracaoAtendimentoImagem")
        .identity("ID_IntegracaoAtendimentoImagem")
        .text({"Código_Atendimento", "Código_Tipo_Exame_Origem", "Arquivo"})
        .index({"Código_Atendimento", "Código_Tipo_Exame_Origem"})
        .table();

    list << T("IntegracaoAtendimentoProtocolo")
        .identity("ID_IntegracaoAtendimentoProtocolo")
        .text({"Código_Atendimento", "Código_Tipo_Exame_Origem"})
        .integer({"Id_Protocolo_Projeto"})
        .memo({"Resposta"})
        .index({"Código_Atendimento", "Código_Tipo_Exame_Origem"})
        .table();

    // The link of an exam to the attendance or worklist entry it came from.
    list << T("ExameIntegracao")
        .identity("ID_ExameIntegracao")
        .text({"Número_Exame", "Código_Atendimento", "Código_Tipo_Exame_Origem", "ID_Paciente_Origem",
               "Requisitante", "Material", "Código_Extra1", "Código_Extra2", "Estudo_DICOM", "Modalidade"})
        .yesNo({"DICOM"})
        .integer({"DICOM_Estado", "ID_Usuário"})
        .dateTime({"Data"})
        .indexEach({"Número_Exame"})
        .index({"Código_Atendimento", "Código_Tipo_Exame_Origem"})
        .table();

    // Reports and files delivered to the other system.
    list << T("IntegracaoLaudo")
        .identity("ID_IntegracaoLaudo")
        .text({"Número_Exame", "Código_Atendimento", "Código_Tipo_Exame_Origem"})
        .memo({"Laudo_Texto", "Laudo_RTF"})
        .dateTime({"Data"})
        .indexEach({"Número_Exame"})
        .index({"Código_Atendimento", "Código_Tipo_Exame_Origem"})
        .table();

    // Ordem is an integer. The index covers the same code pair as the attendance tables.
    list << T("IntegracaoArquivo")
        .identity("ID_IntegracaoArquivo")
        .text({"Nome_Arquivo", "Código_Atendimento"})
        .integer({"Ordem"})
        .text({"Tipo_Arquivo", "Código_Tipo_Exame_Origem"})
        .dateTime({"Data"})
        .index({"Código_Atendimento", "Código_Tipo_Exame_Origem"})
        .table();

    // Images already sent to DICOM storage.
    list << T("ExameImagemDICOM")
        .identity("ID_ExameImagemDICOM")
        .text({"Número_Exame", "Arquivo", "Serie_UID", "Instancia_UID"})
        .integer({"ID_Usuário"})
        .dateTime({"Data"})
        .index({"Número_Exame", "Arquivo"})
        .table();

    // Protocol answers stored in an exam's protocol stage.
    list << T("ExameEtapaProtocoloResposta")
        .identity("ID_ExameEtapaProtocoloResposta")
        .integer({"ID_Exame_Etapa", "Id_Protocolo_Projeto"})
        .memo({"Resposta"})
        .integer({"ID_Usuário"})
        .dateTime({"Data"})
        .index({"ID_Exame_Etapa", "Id_Protocolo_Projeto"})
        .table();

    // Returned in declaration order.
    return list;
}

// ---------------------------------------------------------------------------
// Bookkeeping of this schema, in every database.

SchemaTable versionTable()
{
    // Placement Both makes this the only table created in both targets. It is keyed by the text
    // Chave.
    return T("Vellumar_Esquema")
        .textKey("Chave")
        .text({"Valor"})
        .dateTime({"Data_Alteração"})
        .placed(Placement::Both)
        .table();
}

} // namespace

namespace SchemaDescription {

QList<SchemaTable> tables()
{
    QList<SchemaTable> all;
    // Every other table keeps Shared placement, so a Local target receives this table alone. In a
    // Shared target it comes before all the others.
    all << versionTable();
    // The order of the groups is the creation order that Schema::tables() reports.
    all << exams() << patients() << users() << settings() << operators() << integration();
    return all;
}

QList<SchemaView> views()
{
    // The priced procedures a plan offers (no exam number) and the entries
    // already recorded for exams (with the exam number and the entry's id).
    SchemaView priced;
    // Views keep the default Shared placement, so viewsFor(SchemaTarget::Local) returns none.
    priced.name = QStringLiteral("ExameTabelaValorTabelaView");
    // The two SELECTs of the UNION ALL must line up column by column: ten each, named by the
    // first. Plan rows give '' for Número_Exame and NULL for IdExameTabelaValor, and COALESCE
    // counts a null Removido as 0, so such rows stay in. Exam entries apply no Removido filter.
    // They LEFT JOIN TabelaValor, so an entry whose IdTabela matches no row still appears, with
    // null Codigo, Descricao and IdExameTipo.
    priced.select = QStringLiteral(
        "SELECT OperadoraPlano.IdClinica AS IdClinica, OperadoraPlanoTabelaValor.IdOperadoraPlano AS IdOperadoraPlano, "
        "TabelaValor.IdExameTipo AS IdExameTipo, '' AS Número_Exame, TabelaValor.IdTabela AS IdTabela, "
        "NULL AS IdExameTabelaValor, TabelaValor.Codigo AS Codigo, TabelaValor.Descricao AS Descricao, "
        "OperadoraPlanoTabelaValor.QTDE AS QTDE, OperadoraPlanoTabelaValor.Valor AS Valor "
        "FROM OperadoraPlanoTabelaValor "
        "INNER JOIN OperadoraPlano ON OperadoraPlano.IdOperadoraPlano = OperadoraPlanoTabelaValor.IdOperadoraPlano "
        "INNER JOIN TabelaValor ON TabelaValor.IdTabela = OperadoraPlanoTabelaValor.IdTabela "
        "WHERE COALESCE(OperadoraPlanoTabelaValor.Removido, 0) = 0 AND COALESCE(TabelaValor.Removido, 0) = 0 "
        "UNION ALL "
        "SELECT OperadoraPlano.IdClinica, ExameTabelaValor.IdOperadoraPlano, TabelaValor.IdExameTipo, "
        "ExameTabelaValor.Número_Exame, ExameTabelaValor.IdTabela, ExameTabelaValor.IdExameTabelaValor, "
        "TabelaValor.Codigo, TabelaValor.Descricao, ExameTabelaValor.QTDE, ExameTabelaValor.Valor "
        "FROM ExameTabelaValor "
        "INNER JOIN OperadoraPlano ON OperadoraPlano.IdOperadoraPlano = ExameTabelaValor.IdOperadoraPlano "
        "LEFT JOIN TabelaValor ON TabelaValor.IdTabela = ExameTabelaValor.IdTabela");
    // The only view in the description.
    return {priced};
}

} // namespace SchemaDescription
