/*
 * Holds the four editable texts of one mail template and moves them between the public fields and
 * a SettingsStore. setMSGTipo fills the fields from the store, falling back to defaultText, and
 * records the type. SalvarMSG writes the fields back under that type and syncs. The destructor
 * calls SalvarMSG, so a loaded template is written on release unless Descartar cleared the type.
 */
#include "delivery/clsMSGEmail.h"

#include "app/SettingsStore.h"

namespace {
const QString kSubject = QStringLiteral("TEXTO_SUBJECT");
const QString kHeader = QStringLiteral("TEXTO_CABEÇALHO");
const QString kBody = QStringLiteral("TEXTO_CORPO");
const QString kFooter = QStringLiteral("TEXTO_RODAPÉ");
}

// m_ownStore is declared before m_store, so it already holds the new store when get() runs.
clsMSGEmail::clsMSGEmail()
    : m_ownStore(std::make_unique<SettingsStore>()), m_store(m_ownStore.get())
{
}

clsMSGEmail::clsMSGEmail(SettingsStore &store)
    : m_store(&store)
{
}

clsMSGEmail::~clsMSGEmail()
{
    // Writes back whatever the fields hold at release.
    SalvarMSG();
}

QString clsMSGEmail::section(int type)
{
    // Type 1 gives "1MSGMAIL".
    return QString::number(type) + QStringLiteral("MSGMAIL");
}

QString clsMSGEmail::defaultText(int type, const QString &key)
{
    // The header default "At.:" applies to every type, even unknown ones. Any other unmatched key
    // or type yields an empty string.
    if (key == kHeader)
        return QStringLiteral("At.:");
    if (type == WebPublication) {
        if (key == kSubject)
            return QStringLiteral("Relação de exames disponíveis na Internet");
        if (key == kBody)
            return QStringLiteral("Segue abaixo relação de exames requisitados que estão disponíveis na Internet");
        if (key == kFooter)
            return QStringLiteral("Utilize sua senha para consultar seus exames");
    } else if (type == ExamDelivery) {
        if (key == kSubject)
            return QStringLiteral("Entrega de exame requisitado");
        if (key == kBody)
            return QStringLiteral("Segue anexo exame concluído");
        if (key == kFooter)
            return QStringLiteral("Laudo e E-mail gerado com Vellumar\r\n"
                                  "Para visualizar os laudos o programa Acrobat Reader deverá estar instalado em seu computador.");
    }
    return QString();
}

void clsMSGEmail::setMSGTipo(int type)
{
    // Another number would later save the texts under a section nobody reads.
    if (type != WebPublication && type != ExamDelivery)
        return;
    m_type = type;
    const QString kind = QString::number(type);
    // Each key is built from the type number and the text's name. Each text falls back to its
    // default when the store has none.
    MSGSubject = m_store->text(SettingKeys::mailText(kind, kSubject), defaultText(type, kSubject));
    MSGCabeçalho = m_store->text(SettingKeys::mailText(kind, kHeader), defaultText(type, kHeader));
    MSGCorpo = m_store->text(SettingKeys::mailText(kind, kBody), defaultText(type, kBody));
    MSGRodapé = m_store->text(SettingKeys::mailText(kind, kFooter), defaultText(type, kFooter));
}

void clsMSGEmail::SalvarMSG()
{
    // -1 means the template was never loaded or was discarded by Descartar.
    if (m_type < 0)
        return;
    const QString kind = QString::number(m_type);
    m_store->setText(SettingKeys::mailText(kind, kSubject), MSGSubject);
    m_store->setText(SettingKeys::mailText(kind, kHeader), MSGCabeçalho);
    m_store->setText(SettingKeys::mailText(kind, kBody), MSGCorpo);
    m_store->setText(SettingKeys::mailText(kind, kFooter), MSGRodapé);
    // Runs only after all four texts are set.
    m_store->sync();
}
