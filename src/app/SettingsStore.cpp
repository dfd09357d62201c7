/*
 * Names every fixed per-user setting with its default, and reads and writes settings through one
 * QSettings INI file. Each value is written as text under "section/key". text, number and flag
 * read it back, taking the stored value when the key exists, then the key's own default, then the
 * caller's fallback. The plain section/key methods wrap the names in a key with no default, so
 * only the caller's fallback applies. SettingKeys::all lists the addresses of the fixed keys for
 * code that walks through them.
 */
#include "app/SettingsStore.h"

#include <QCoreApplication>

namespace SettingKeys {

namespace {
// Builds a key from UTF-8 literals, since many section and key names carry accented letters; an
// omitted value leaves the default null, so the caller's fallback is used.
SettingKey k(const char *section, const char *key, QVariant value = {})
{
    return {QString::fromUtf8(section), QString::fromUtf8(key), std::move(value)};
}
}

const SettingKey AppLeft = k("APPPosicao", "Left", 0);
const SettingKey AppTop = k("APPPosicao", "Top", 0);
const SettingKey LastUser = k("Senha", "Usuário", QStringLiteral("<Master>"));
const SettingKey OriginalResolution = k("Resolução", "ResoluçãoOriginal", QString());
const SettingKey PedalFullScreen = k("Resolução", "PedalTelaCheia", 1);
const SettingKey LastExam = k("Exame", "Último_Exame", QString());
const SettingKey ResignOnSave = k("Exame", "ReassinarAoSalvar", 1);
const SettingKey PreferredLayout = k("NomePreferido", "NomePreferido", QString());
const SettingKey PreferredSearchLayout = k("NomePreferidoConsulta", "NomePreferidoConsulta", QString());
const SettingKey PreferredSearchStageLayout = k("NomePreferidoConsulta", "NomePreferidoConsultaEtapa", QString());
const SettingKey PatientSearchMode = k("PACIENTE", "BUSCATIPO", QStringLiteral("1"));
const SettingKey PatientPreferredLayout = k("PACIENTE", "NOMEPREFERIDOPACIENTE", QString());
const SettingKey PatientPreferredSearchLayout = k("PACIENTE", "NOMEPREFERIDOCONSULTA", QString());
const SettingKey ExamListToday = k("CONFIGURAÇÕES", "EXAME_HOJE", 0);
const SettingKey ExamListOrder = k("CONFIGURAÇÕES", "EXAME_ORDENAR", 0);
const SettingKey ExamListShowPatient = k("CONFIGURAÇÕES", "PACIENTE_EXIBIR", 0);
const SettingKey ThumbnailSize = k("CONFIGURAÇÕES", "IMGVisualiza", 2);
const SettingKey ReferenceThumbnailSize = k("CONFIGURAÇÕES", "IMGVisualiza_Especiais", 0);
const SettingKey ShowImageComment = k("Configuração", "CHKCOMENTARIO", 1);
const SettingKey ShowImageOriginalSize = k("Configuração", "CHKEXIBIRIMGTAMANHOORIGINAL", 0);
const SettingKey LimitRecords = k("LimitarRegistros", "Limitar", 1);
const SettingKey CaptureDelay = k("Captura", "FotoDelay", 2000);
const SettingKey CaptureMethod = k("Captura", "Metodo", 0);
const SettingKey CaptureBoard = k("Captura", "Placa", QString());
const SettingKey Compression = k("Compressão", "Compressão");
const SettingKey ExternalCaptureLeft = k("CapturaExterna", "L", 0);
const SettingKey ExternalCaptureTop = k("CapturaExterna", "T", 0);
// The default is SoundsFolder + "Notify.wav", given by the caller.
const SettingKey CaptureSound = k("AUDIO", "AUDIO_CAPTURA");
// The settings window reads 0 and the image window 1: the caller gives it.
const SettingKey RemovableDiskRemove = k("DISCO REMOVIVEL", "REMOVER");
const SettingKey RemovableDiskSpecialImageField = k("DISCO REMOVIVEL", "IMAGEMESPECIALINSERIRCAMPO", QStringLiteral("Prontuário"));
const SettingKey ComparisonBarTop = k("COMPARAÇÃO", "PosBarraTop");
const SettingKey ComparisonSplitType = k("COMPARAÇÃO", "TIPO_DIVISÃO", 0);
const SettingKey ComparisonPhotoScroll = k("COMPARAÇÃO", "Photo_Scroll");
const SettingKey PrintPreviewZoom = k("PRINTPREVIEW", "ZOOM", 100);
const SettingKey SmartTextViewerX = k("TextoInteligenteViewer", "TextoInteligenteViewerX");
const SettingKey SmartTextViewerY = k("TextoInteligenteViewer", "TextoInteligenteViewerY");
const SettingKey LastClient = k("Último_Cliente", "Último_Cliente");
const SettingKey LastResponsiblePathologist = k("Último_Patologista_Responsável", "Último_Patologista_Responsável");
const SettingKey SigningStart = k("Assinatura", "Data_Início");
const SettingKey SigningEnd = k("Assinatura", "Data_Fim");
const SettingKey ReportViewDefaultLayouts = k("ZazudUrodu", "layoutsPadrao", QStringLiteral("11"));
const SettingKey OverlayApplyOnCapture = k("Apliques", "aplicarMascaraaoCapturar", 0);
const SettingKey OverlaySaveMasked = k("Apliques", "salvarMascaradaImagem", QString());
const SettingKey OverlayCropOnPrint = k("Apliques", "cortarImagemaoImprimir", 0);
const SettingKey SignArchive = k("chkAssinarArquivar", "chkAssinarArquivar", 0);
const SettingKey PrintSign = k("chkImprimirAssinar", "chkImprimirAssinar", 0);
// The workstation's interface style, layout type ("PADRAO" or 0..2) and full-screen flag.
const SettingKey DisplayStyle = k("Estilo", "Nome", QStringLiteral("Clássico"));
const SettingKey DisplayLayoutType = k("Estilo", "Layout", QStringLiteral("PADRAO"));
const SettingKey DisplayAtlas = k("Estilo", "Atlas", 0);

// Built on the first call and kept; it holds the addresses of the constants above, in declaration
// order, so callers see the same objects.
const QList<const SettingKey *> &all()
{
    static const QList<const SettingKey *> list{
        &AppLeft, &AppTop, &LastUser, &OriginalResolution, &PedalFullScreen, &LastExam, &ResignOnSave,
        &PreferredLayout, &PreferredSearchLayout, &PreferredSearchStageLayout, &PatientSearchMode,
        &PatientPreferredLayout, &PatientPreferredSearchLayout, &ExamListToday, &ExamListOrder,
        &ExamListShowPatient, &ThumbnailSize, &ReferenceThumbnailSize, &ShowImageComment,
        &ShowImageOriginalSize, &LimitRecords, &CaptureDelay, &CaptureMethod, &CaptureBoard, &Compression,
        &ExternalCaptureLeft, &ExternalCaptureTop, &CaptureSound, &RemovableDiskRemove,
        &RemovableDiskSpecialImageField, &ComparisonBarTop, &ComparisonSplitType, &ComparisonPhotoScroll,
        &PrintPreviewZoom, &SmartTextViewerX, &SmartTextViewerY, &LastClient, &LastResponsiblePathologist,
        &SigningStart, &SigningEnd, &ReportViewDefaultLayouts, &OverlayApplyOnCapture, &OverlaySaveMasked,
        &OverlayCropOnPrint, &SignArchive, &PrintSign, &DisplayStyle, &DisplayLayoutType, &DisplayAtlas,
    };
    return list;
}

SettingKey imageFolder(const QString &dialogSection) { return {dialogSection, QStringLiteral("PastaPadrao"), {}}; }
SettingKey textModel(const QString &procedure) { return {QStringLiteral("ModeloTEXTO"), procedure, {}}; }
SettingKey searchParameter(const QString &section, const QString &field) { return {section, field, QString()}; }
// For example, draftPrintChoice("X") reads section "XRascunho", key "Combo_Imprime", default 1.
SettingKey draftPrintChoice(const QString &examType) { return {examType + QStringLiteral("Rascunho"), QStringLiteral("Combo_Imprime"), 1}; }
SettingKey label(const QString &field) { return {QStringLiteral("Etiquetas"), field, {}}; }
SettingKey criteria(const QString &section, const QString &key)
{
    // Only the "N_Dias" key gets a default (10); any other criteria key leaves the default to the
    // caller.
    return {section, key, key == QLatin1String("N_Dias") ? QVariant(10) : QVariant()};
}
SettingKey mailText(const QString &messageType, const QString &key)
{
    // The section is the message type with "MSGMAIL" appended; only the header text key has a
    // default.
    return {messageType + QStringLiteral("MSGMAIL"), key,
            key == QStringLiteral("TEXTO_CABEÇALHO") ? QVariant(QStringLiteral("At.:")) : QVariant()};
}

} // namespace SettingKeys

namespace {
// QSettings treats '/' as a group separator, so each section becomes an INI group that holds its
// keys.
QString path(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}
}

// The per-user INI file, located by QSettings from the organization and application names given
// here.
SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Vellumar"), QStringLiteral("Vellumar")))
{
}

// Reads and writes the given INI file instead of the per-user location.
SettingsStore::SettingsStore(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::stored(const SettingKey &key) const
{
    const QVariant v = m_settings->value(path(key.section, key.key));
    // A missing value reads as an empty string.
    return v.isValid() ? v.toString() : QString();
}

bool SettingsStore::contains(const SettingKey &key) const
{
    return m_settings->contains(path(key.section, key.key));
}

QString SettingsStore::text(const SettingKey &key, const QString &fallback) const
{
    // A key that exists wins even when its stored text is empty; PatientSearchMode, for example,
    // reads "1" only when the store has no entry for it at all.
    if (contains(key))
        return stored(key);
    return key.defaultValue.isNull() ? fallback : key.defaultValue.toString();
}

int SettingsStore::number(const SettingKey &key, int fallback) const
{
    // The default is resolved first because it also replaces stored text that is not a number:
    // CaptureDelay stored as " 500 " reads 500 after trimming, and stored as "abc" it reads 2000.
    const int def = key.defaultValue.isNull() ? fallback : key.defaultValue.toInt();
    if (!contains(key))
        return def;
    bool ok = false;
    const int v = stored(key).trimmed().toInt(&ok);
    return ok ? v : def;
}

bool SettingsStore::flag(const SettingKey &key, bool fallback) const
{
    // The fallback passes through text() as "1" or "0", so a key's own default still beats it when
    // unset: ShowImageComment, default 1, reads true even with fallback false.
    const QString v = text(key, fallback ? QStringLiteral("1") : QStringLiteral("0")).trimmed();
    // Accepts "true" in any case, and whole numbers with nonzero meaning true; other text such as
    // "yes" or "false" returns the caller's fallback rather than the key's default.
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n != 0 : fallback;
}

void SettingsStore::setText(const SettingKey &key, const QString &value)
{
    m_settings->setValue(path(key.section, key.key), value);
}

void SettingsStore::setNumber(const SettingKey &key, qint64 value)
{
    // Written as decimal text; a value beyond int range does not parse in number() and reads back
    // as the default.
    setText(key, QString::number(value));
}

void SettingsStore::setFlag(const SettingKey &key, bool value)
{
    // Flags are stored as "1" or "0", which flag() parses as numbers.
    setText(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void SettingsStore::remove(const SettingKey &key)
{
    m_settings->remove(path(key.section, key.key));
}

QString SettingsStore::value(const QString &section, const QString &key, const QString &fallback) const
{
    // The key carries no default, so only the caller's fallback applies when the value is unset.
    return text(SettingKey{section, key, {}}, fallback);
}

void SettingsStore::setValue(const QString &section, const QString &key, const QString &value)
{
    setText(SettingKey{section, key, {}}, value);
}

QStringList SettingsStore::keys(const QString &section) const
{
    // childKeys lists only the direct keys of the group, not those of nested groups; endGroup
    // restores the root so later paths stay absolute.
    m_settings->beginGroup(section);
    const QStringList list = m_settings->childKeys();
    m_settings->endGroup();
    return list;
}

void SettingsStore::removeSection(const QString &section)
{
    // Removing a group name removes every key under it.
    m_settings->remove(section);
}

std::optional<QPoint> SettingsStore::windowPosition() const
{
    bool okLeft = false, okTop = false;
    // AppLeft and AppTop default to 0, so an unset position reads as (0, 0); the result is empty
    // only when the stored text is not a number.
    const int left = text(SettingKeys::AppLeft).trimmed().toInt(&okLeft);
    const int top = text(SettingKeys::AppTop).trimmed().toInt(&okTop);
    if (!okLeft || !okTop)
        return std::nullopt;
    return QPoint(left, top);
}

void SettingsStore::setWindowPosition(const QPoint &topLeft)
{
    setNumber(SettingKeys::AppLeft, topLeft.x());
    setNumber(SettingKeys::AppTop, topLeft.y());
}

void SettingsStore::sync()
{
    // QSettings::sync writes pending changes to the file and reloads what other processes wrote.
    m_settings->sync();
}

QString SettingsStore::fileName() const
{
    return m_settings->fileName();
}
