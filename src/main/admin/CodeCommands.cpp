/*
 * Registers two admin commands: one loads a code table from a UTF-8 file of code;text lines, the
 * other writes a coding stage's layout settings. Both commands parse their arguments first, with
 * "--config FILE" stripped, and answer a usage error with exit 2 before the configuration is
 * loaded or the database opened. Each then opens the shared connection through AdminSupport and
 * does its work inside an inner block, so the importer or settings object ends before
 * Database::close. Once the connection is open, every path closes it; failures after parsing
 * return 1.
 */
#include "app/ConfigReader.h"
#include "components/datalibrary/CodeStageSettings.h"
#include "data/Database.h"
#include "main/admin/AdminCommand.h"
#include "report/coding/CodeTableImport.h"

#include <QFile>
#include <QRegularExpression>

#include <climits>
#include <optional>

namespace {

// Both commands use this connection name, open it after parsing and close it before returning.
const QString kConnection = QStringLiteral("admin-codes");

const char *const kImportUsage =
    "usage: vellumar-admin import-codes {CID10|CID_OT|CID_OM} FILE [--config FILE]\n"
    "  FILE  UTF-8 lines of code;text (the text may hold further ';')\n"
    "A new code is added, a known code takes the file's text, nothing is removed.\n"
    "All lines are loaded or none: a refused line is named with its number and reason.\n";

const char *const kStageUsage =
    "usage: vellumar-admin code-stage CONFIG_ID --arrangement N --content N [--organ-required]\n"
    "           [--font NAME] [--size POINTS] [--bold] [--italic] [--underline] [--color RRGGBB] [--config FILE]\n"
    "  CONFIG_ID  the coding stage's ID_Etapa_Configuração (kind 2, ICD-10, or 4, ICD-O)\n"
    "  --arrangement, --content  1 to 3 each: how the codes' lines are laid out and what they show\n"
    "  --organ-required  an ICD-10 code is attached only with an organ (kind 2 only)\n"
    "The stage's settings are written whole: what is not given is off or the text's own.\n";

// The arguments other than "--config FILE".
QStringList withoutConfig(const QStringList &args)
{
    // A trailing "--config" with no value after it is kept, so the caller treats it as a stray
    // argument. Example: {"CID10", "--config", "a.ini", "f.txt"} gives {"CID10", "f.txt"}.
    QStringList out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--config") && i + 1 < args.size()) {
            ++i;
            continue;
        }
        out << args.at(i);
    }
    return out;
}

int importCodes(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QStringList positional = withoutConfig(args);
    // Exactly two positionals are required and neither may look like an option, so "import-codes
    // CID10 --bold" is refused as usage.
    if (positional.size() != 2 || positional.at(0).startsWith(QLatin1String("--")) || positional.at(1).startsWith(QLatin1String("--"))) {
        err << kImportUsage;
        return 2;
    }
    const QString table = positional.at(0);
    if (!CodeTableImport::knownTable(table)) {
        err << "unknown code table '" << table << "': CID10, CID_OT or CID_OM\n" << kImportUsage;
        return 2;
    }
    // The file is read whole before the configuration and database are touched, so an unreadable
    // file fails without opening a connection.
    QFile file(positional.at(1));
    if (!file.open(QIODevice::ReadOnly)) {
        err << "the file " << positional.at(1) << " could not be read: " << file.errorString() << '\n';
        return 1;
    }
    // The raw bytes go to the importer; decoding and line splitting are left to CodeTableImport.
    const QByteArray content = file.readAll();

    ConfigReader config;
    // loadConfig gets the full argument list because it has to find "--config FILE", which
    // withoutConfig removed.
    if (!AdminSupport::loadConfig(args, &config, err) || !AdminSupport::openShared(config, kConnection, err))
        return 1;
    int rc = 0;
    {
        CodeTableImport import(kConnection);
        // On success the three counts are printed; on failure every refused line is listed, then
        // any database error, and the command exits 1.
        if (import.run(table, content)) {
            out << table << ": " << import.linesRead() << " lines read, " << import.added() << " codes added, " << import.updated()
                << " texts updated\n";
        } else {
            for (const CodeTableImport::Refusal &refusal : import.refusals())
                err << "Linha " << refusal.line << ": " << refusal.reason << '\n';
            if (import.hasError())
                err << import.lastErrorNumber() << " - " << import.lastErrorText() << '\n';
            err << "Nenhum código foi carregado.\n";
            rc = 1;
        }
    }
    Database::close(kConnection);
    return rc;
}

// The parsed number is stored in *value even when it is out of range or the text is not a number
// (toInt then gives 0). Example: "5" with range 1..3 sets *value to 5 and returns false.
bool numberIn(const QString &text, int low, int high, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value >= low && *value <= high;
}

int codeStage(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QStringList given = withoutConfig(args);
    // Options write straight into the settings object, so anything not given keeps the value
    // CodeStageSettings starts with, and save writes the whole set.
    CodeStageSettings settings(kConnection);
    int configurationId = 0;
    bool arrangement = false, content = false;
    // Moves i onto the option's value so the loop skips it; gives nullopt when the option is the
    // last argument.
    auto value = [&](qsizetype &i) -> std::optional<QString> {
        if (i + 1 >= given.size())
            return std::nullopt;
        return given.at(++i);
    };
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QString &arg = given.at(i);
        std::optional<QString> v;
        if (arg == QLatin1String("--arrangement")) {
            // The assignment inside the condition fetches the value first; a missing value or a
            // number outside 1..3 ends with exit 2.
            arrangement = (v = value(i)) && numberIn(*v, 1, 3, &settings.arrangement);
            if (!arrangement) {
                err << "--arrangement takes 1, 2 or 3\n" << kStageUsage;
                return 2;
            }
        } else if (arg == QLatin1String("--content")) {
            content = (v = value(i)) && numberIn(*v, 1, 3, &settings.content);
            if (!content) {
                err << "--content takes 1, 2 or 3\n" << kStageUsage;
                return 2;
            }
        } else if (arg == QLatin1String("--organ-required")) {
            settings.organRequired = true;
        } else if (arg == QLatin1String("--font")) {
            if (!(v = value(i)) || v->trimmed().isEmpty()) {
                err << "--font takes a font name\n" << kStageUsage;
                return 2;
            }
            settings.fontName = v->trimmed();
        } else if (arg == QLatin1String("--size")) {
            bool ok = false;
            if ((v = value(i)))
                settings.fontSize = QString(*v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            // With no value after "--size", ok stays false, so a missing size is refused the same
            // way as a bad one.
            if (!ok || settings.fontSize < 1 || settings.fontSize > 400) {
                err << "--size takes a size in points from 1 to 400\n" << kStageUsage;
                return 2;
            }
        } else if (arg == QLatin1String("--bold")) {
            settings.bold = true;
        } else if (arg == QLatin1String("--italic")) {
            settings.italic = true;
        } else if (arg == QLatin1String("--underline")) {
            settings.underline = true;
        } else if (arg == QLatin1String("--color")) {
            // Static, so the pattern is compiled only once however often "--color" appears.
            static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
            if (!(v = value(i)) || !hex.match(*v).hasMatch()) {
                err << "--color takes six hexadecimal digits, RRGGBB\n" << kStageUsage;
                return 2;
            }
            // Full opacity is ORed in above the six digits: "FF8000" parses to 0xFF8000 and gives
            // 0xFFFF8000.
            settings.color = QColor::fromRgb(QRgb(0xFF000000u | v->toUInt(nullptr, 16)));
        } else if (!arg.startsWith(QLatin1String("--")) && configurationId == 0 && numberIn(arg, 1, INT_MAX, &configurationId)) {
            continue;
        } else {
            err << kStageUsage;
            return 2;
        }
    }
    // The id, --arrangement and --content are all required; the other options are optional.
    if (configurationId == 0 || !arrangement || !content) {
        err << kStageUsage;
        return 2;
    }

    ConfigReader config;
    if (!AdminSupport::loadConfig(args, &config, err) || !AdminSupport::openShared(config, kConnection, err))
        return 1;
    // Starts at 1 so that only a successful save returns 0.
    int rc = 1;
    {
        // stageKind reports a database error as a negative value and a missing stage as 0; any
        // other value is the stage's kind, tested in this order.
        const int kind = settings.stageKind(configurationId);
        if (kind < 0)
            err << settings.lastErrorNumber() << " - " << settings.lastErrorText() << '\n';
        else if (kind == 0)
            err << "there is no configured stage " << configurationId << '\n';
        else if (kind != 2 && kind != 4)
            err << "the configured stage " << configurationId << " is of kind " << kind << ", not a coding stage (2 or 4)\n";
        else if (kind == 4 && settings.organRequired)
            err << "--organ-required is for ICD-10 stages (kind 2): ICD-O codes carry no organ\n";
        else if (!settings.save(configurationId))
            err << settings.lastErrorNumber() << " - " << settings.lastErrorText() << '\n';
        else {
            out << "coding stage " << configurationId << ": arrangement " << settings.arrangement << ", content " << settings.content
                << (settings.organRequired ? ", organ required" : "") << '\n';
            rc = 0;
        }
    }
    Database::close(kConnection);
    return rc;
}

// Built during static initialization, handing AdminCommand the command's name, help text and
// function.
const AdminCommand::Registrar importCodesCommand(
    {QStringLiteral("import-codes"),
     QStringLiteral("{CID10|CID_OT|CID_OM} FILE [--config FILE]  load a code table from UTF-8 lines of code;text in one "
                    "transaction (adds codes, updates texts, removes nothing)"),
     importCodes});

const AdminCommand::Registrar codeStageCommand(
    {QStringLiteral("code-stage"),
     QStringLiteral("CONFIG_ID --arrangement N --content N [--organ-required] [--font NAME --size N --bold --italic --underline "
                    "--color RRGGBB] [--config FILE]  set how a coding stage lays out its codes"),
     codeStage});

} // namespace
