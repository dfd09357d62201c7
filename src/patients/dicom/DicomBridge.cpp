/*
 * Queries a DICOM Modality Worklist with a C-FIND through DCMTK and turns the answers into
 * WorklistItem records, decoding each text by the answer's Specific Character Set. queryWorklist
 * checks the settings and the data dictionary, builds the key dataset, negotiates an association,
 * sends the request, and expands every answer into one item per scheduled procedure step. Failures
 * are kept as an error number and text through setError, reset to 0 at the start of each query.
 * decodeDate, decodeTime and dateRange convert between DICOM date and time strings and Qt types.
 */
#include "patients/dicom/DicomBridge.h"

#include <QRegularExpression>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcspchrs.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/diutil.h>
#include <dcmtk/dcmnet/scu.h>
#include <dcmtk/oflog/oflog.h>

namespace {

// DCMTK would otherwise write its warnings, names included, to the console.
void quietLogging()
{
    // The lambda runs once per process, so the log level is set a single time.
    static const bool done = [] {
        OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
        return true;
    }();
    Q_UNUSED(done)
}

// Chooses a decoding from the Specific Character Set value: empty, ISO_IR 6 or ISO_IR 100 (and
// their ISO 2022 forms) decode as Latin-1, ISO_IR 192 as UTF-8, and any other or multi-valued
// value goes through DCMTK's converter with the whole value.
class TextDecoder
{
public:
    explicit TextDecoder(const QString &charset)
        : m_charset(charset.trimmed())
    {
        // A value with a backslash lists several character sets, which only the converter handles.
        const QStringList terms = m_charset.split(QLatin1Char('\\'));
        if (terms.size() > 1) {
            m_kind = Kind::Converter;
            return;
        }
        const QString term = m_charset.toUpper();
        if (term.isEmpty() || term == QLatin1String("ISO_IR 6") || term == QLatin1String("ISO 2022 IR 6")
            || term == QLatin1String("ISO_IR 100") || term == QLatin1String("ISO 2022 IR 100"))
            m_kind = Kind::Latin1;
        else if (term == QLatin1String("ISO_IR 192"))
            m_kind = Kind::Utf8;
        else
            m_kind = Kind::Converter;
    }

    // delimiters are the characters at which the converter returns to the default character set:
    // "\\" between values, plus "^" and "=" between person-name components and groups.
    QString decode(const QByteArray &raw, const QByteArray &delimiters) const
    {
        switch (m_kind) {
        case Kind::Latin1:
            // Plain ASCII is Latin-1 too; bytes above 127 without a declared
            // set are read the way most Western equipment writes them.
            return QString::fromLatin1(raw);
        case Kind::Utf8:
            return QString::fromUtf8(raw);
        case Kind::Converter:
            break;
        }
        DcmSpecificCharacterSet converter;
        OFString out;
        if (converter.selectCharacterSet(OFString(m_charset.toLatin1().constData())).good()
            && converter.convertString(raw.constData(), size_t(raw.size()), out, OFString(delimiters.constData())).good())
            return QString::fromUtf8(out.c_str(), qsizetype(out.length()));
        // An unknown character set or a failed conversion falls back to Latin-1.
        return QString::fromLatin1(raw);
    }

private:
    enum class Kind { Latin1, Utf8, Converter };
    QString m_charset;
    Kind m_kind = Kind::Latin1;
};

// All values of the element, joined by backslashes; a missing element gives an empty array.
QByteArray rawValue(DcmItem &item, const DcmTagKey &tag)
{
    OFString value;
    if (item.findAndGetOFStringArray(tag, value).bad())
        return QByteArray();
    return QByteArray(value.c_str(), qsizetype(value.length()));
}

QString textOf(DcmItem &item, const DcmTagKey &tag, const TextDecoder &decoder)
{
    return decoder.decode(rawValue(item, tag), QByteArray("\\")).trimmed();
}

PersonName nameOf(DcmItem &item, const DcmTagKey &tag, const TextDecoder &decoder)
{
    return PersonName::fromDicom(decoder.decode(rawValue(item, tag), QByteArray("^=\\")).trimmed());
}

// Read as Latin-1 without applying the answer's character set, for dates, times, codes and UIDs.
QString asciiOf(DcmItem &item, const DcmTagKey &tag)
{
    return QString::fromLatin1(rawValue(item, tag)).trimmed();
}

// Each empty element asks the server to return that attribute.
void addReturnKeys(DcmItem &item, std::initializer_list<DcmTagKey> tags)
{
    for (const DcmTagKey &tag : tags)
        item.insertEmptyElement(tag);
}

} // namespace

void DicomBridge::setError(int number, const QString &text)
{
    m_errorNumber = number;
    m_errorText = text;
}

QString DicomBridge::decodeText(const QByteArray &raw, const QString &specificCharacterSet, const QByteArray &delimiters)
{
    return TextDecoder(specificCharacterSet).decode(raw, delimiters);
}

QDate DicomBridge::decodeDate(const QString &value)
{
    QString digits = value.trimmed();
    // Dots are dropped first so the dotted form reads too; anything other than eight digits, or a
    // day that does not exist, gives a null QDate.
    digits.remove(QLatin1Char('.'));
    if (digits.size() != 8)
        return QDate();
    for (const QChar c : digits) {
        if (!c.isDigit())
            return QDate();
    }
    return QDate::fromString(digits, QStringLiteral("yyyyMMdd"));
}

QTime DicomBridge::decodeTime(const QString &value)
{
    // Accepts HH, HHMM or HHMMSS, with optional colons, and a fraction of up to six digits.
    static const QRegularExpression form(QStringLiteral("^(\\d{2})(?::?(\\d{2}))?(?::?(\\d{2}))?(?:\\.(\\d{1,6}))?$"));
    const QRegularExpressionMatch m = form.match(value.trimmed());
    if (!m.hasMatch())
        return QTime();
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // The fraction is padded to six digits and cut to milliseconds: ".5" gives 500, ".123456"
    // gives 123. Out-of-range parts, such as hour 25, give an invalid QTime.
    const int ms = m.captured(4).isEmpty() ? 0 : m.captured(4).leftJustified(6, QLatin1Char('0')).left(3).toInt();
    return QTime(h, min, s, ms);
}

QString DicomBridge::dateRange(const QDate &from, const QDate &to)
{
    const QString a = from.isValid() ? from.toString(QStringLiteral("yyyyMMdd")) : QString();
    const QString b = to.isValid() ? to.toString(QStringLiteral("yyyyMMdd")) : QString();
    // No dates gives an empty key, which matches any date; one missing date gives an open range
    // such as "a-" or "-b"; equal dates give one date.
    if (a.isEmpty() && b.isEmpty())
        return QString();
    if (a == b)
        return a;
    return a + QLatin1Char('-') + b;
}

bool DicomBridge::queryWorklist(const WorklistSettings &settings, const WorklistQuery &query, QList<WorklistItem> *items)
{
    // Cleared first, so every failure below returns with an empty list.
    items->clear();
    setError(0, QString());
    quietLogging();
    const QString missing = settings.missing();
    // missing names the first setting that is not filled in.
    if (!missing.isEmpty()) {
        setError(-1, QStringLiteral("A configuração DICOM da estação está incompleta: falta %1.").arg(missing));
        return false;
    }
    // Without a loaded dictionary the tagged key dataset cannot be built.
    if (!dcmDataDict.isDictionaryLoaded()) {
        setError(-2, QStringLiteral("O dicionário de dados DICOM não foi carregado (DCMDICTPATH)."));
        return false;
    }

    // The query: one scheduled step per answer, filtered by date and patient.
    DcmDataset keys;
    const QString patientId = query.patientId.trimmed();
    // A character set is declared only when the patient id has a non-ASCII character; the id is
    // then sent as UTF-8.
    bool ascii = true;
    for (const QChar c : patientId)
        ascii = ascii && c.unicode() < 128;
    keys.putAndInsertString(DCM_SpecificCharacterSet, ascii ? "" : "ISO_IR 192");
    addReturnKeys(keys, {DCM_PatientName, DCM_PatientBirthDate, DCM_PatientSex, DCM_AccessionNumber,
                         DCM_StudyInstanceUID, DCM_RequestedProcedureID, DCM_RequestedProcedureDescription,
                         DCM_ReferringPhysicianName});
    keys.putAndInsertString(DCM_PatientID, patientId.toUtf8().constData());
    DcmItem *step = nullptr;
    // Position -2 creates a new item and appends it to the sequence.
    keys.findOrCreateSequenceItem(DCM_ScheduledProcedureStepSequence, step, -2);
    if (!step) {
        setError(-3, QStringLiteral("Não foi possível montar a consulta ao worklist."));
        return false;
    }
    addReturnKeys(*step, {DCM_Modality, DCM_ScheduledStationAETitle, DCM_ScheduledProcedureStepStartTime,
                          DCM_ScheduledProcedureStepID, DCM_ScheduledProcedureStepDescription,
                          DCM_ScheduledPerformingPhysicianName});
    // The step start date carries the date filter; an empty range matches every date.
    step->putAndInsertString(DCM_ScheduledProcedureStepStartDate,
                             dateRange(query.from, query.to).toLatin1().constData());

    DcmSCU scu;
    scu.setAETitle(settings.callingAeTitle.toLatin1().constData());
    scu.setPeerAETitle(settings.calledAeTitle.toLatin1().constData());
    scu.setPeerHostName(settings.host.toLatin1().constData());
    scu.setPeerPort(Uint16(settings.port));
    // One timeout serves connection, association and message exchange; non-blocking DIMSE mode
    // lets the message timeout apply.
    scu.setConnectionTimeout(settings.timeoutSeconds);
    scu.setACSETimeout(Uint32(settings.timeoutSeconds));
    scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    scu.setDIMSETimeout(Uint32(settings.timeoutSeconds));
    // The transfer syntaxes offered for the worklist model.
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_BigEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    scu.addPresentationContext(UID_FINDModalityWorklistInformationModel, syntaxes);

    // Keeps DCMTK's condition code as the error number and its text after the message.
    auto failed = [this](const OFCondition &cond, const QString &what) {
        setError(int(cond.code()), what + QStringLiteral(": ") + QString::fromLocal8Bit(cond.text()));
        return false;
    };
    OFCondition cond = scu.initNetwork();
    if (cond.bad())
        return failed(cond, QStringLiteral("Falha ao iniciar a rede DICOM"));
    cond = scu.negotiateAssociation();
    if (cond.bad())
        return failed(cond, QStringLiteral("Falha ao abrir a associação com '%1' em %2:%3")
                                .arg(settings.calledAeTitle, settings.host).arg(settings.port));
    // An empty syntax accepts any; 0 means the server accepted no context for the worklist model.
    const T_ASC_PresentationContextID context = scu.findPresentationContextID(UID_FINDModalityWorklistInformationModel, "");
    if (context == 0) {
        scu.releaseAssociation();
        setError(-4, QStringLiteral("O servidor '%1' não aceitou a consulta ao worklist.").arg(settings.calledAeTitle));
        return false;
    }

    // The responses are allocated by DCMTK and deleted one by one in the loop.
    OFList<QRResponse *> responses;
    cond = scu.sendFINDRequest(context, &keys, &responses);
    Uint16 finalStatus = 0;
    bool sawFinal = false;
    // Answers are read even when the request failed; that failure then clears the items below.
    for (QRResponse *response : responses) {
        if (response->m_dataset) {
            DcmDataset &ds = *response->m_dataset;
            const QString charset = asciiOf(ds, DCM_SpecificCharacterSet);
            const TextDecoder decoder(charset);
            WorklistItem base;
            base.specificCharacterSet = charset;
            base.patientId = textOf(ds, DCM_PatientID, decoder);
            base.patientName = nameOf(ds, DCM_PatientName, decoder);
            base.patientBirthDate = decodeDate(asciiOf(ds, DCM_PatientBirthDate));
            base.patientSex = asciiOf(ds, DCM_PatientSex).toUpper();
            base.accessionNumber = textOf(ds, DCM_AccessionNumber, decoder);
            base.studyInstanceUid = asciiOf(ds, DCM_StudyInstanceUID);
            base.requestedProcedureId = textOf(ds, DCM_RequestedProcedureID, decoder);
            base.requestedProcedureDescription = textOf(ds, DCM_RequestedProcedureDescription, decoder);
            base.referringPhysician = nameOf(ds, DCM_ReferringPhysicianName, decoder);
            DcmSequenceOfItems *sequence = nullptr;
            const bool hasSteps = ds.findAndGetSequence(DCM_ScheduledProcedureStepSequence, sequence).good() && sequence
                                  && sequence->card() > 0;
            // An answer without steps still gives one item, with only patient and request fields.
            if (!hasSteps) {
                items->append(base);
            } else {
                for (unsigned long i = 0; i < sequence->card(); ++i) {
                    DcmItem *sps = sequence->getItem(i);
                    WorklistItem item = base;
                    item.modality = asciiOf(*sps, DCM_Modality).toUpper();
                    item.scheduledStationAeTitle = asciiOf(*sps, DCM_ScheduledStationAETitle);
                    item.scheduledDate = decodeDate(asciiOf(*sps, DCM_ScheduledProcedureStepStartDate));
                    item.scheduledTime = decodeTime(asciiOf(*sps, DCM_ScheduledProcedureStepStartTime));
                    item.scheduledStepId = textOf(*sps, DCM_ScheduledProcedureStepID, decoder);
                    item.scheduledStepDescription = textOf(*sps, DCM_ScheduledProcedureStepDescription, decoder);
                    item.performingPhysician = nameOf(*sps, DCM_ScheduledPerformingPhysicianName, decoder);
                    items->append(item);
                }
            }
        }
        // Pending statuses are not final; the last non-pending status is kept.
        if (response->m_status != STATUS_Pending && response->m_status != STATUS_FIND_Pending_WarningUnsupportedOptionalKeys) {
            finalStatus = response->m_status;
            sawFinal = true;
        }
        delete response;
    }
    responses.clear();
    // A failed exchange aborts the association and drops any items already read.
    if (cond.bad()) {
        scu.abortAssociation();
        items->clear();
        return failed(cond, QStringLiteral("Falha na consulta ao worklist"));
    }
    scu.releaseAssociation();
    // A final status other than success clears the items; its number and DCMTK's text for it, with
    // the hex code, become the error.
    if (sawFinal && finalStatus != STATUS_Success) {
        items->clear();
        setError(int(finalStatus), QStringLiteral("O worklist respondeu: %1 (0x%2)")
                                       .arg(QString::fromLatin1(DU_cfindStatusString(finalStatus)))
                                       .arg(finalStatus, 4, 16, QLatin1Char('0')));
        return false;
    }
    return true;
}
