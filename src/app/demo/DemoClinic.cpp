/*
 * Fills an empty database with a demo clinic and writes the files the demo needs around it. `seed`
 * first runs checks that change nothing: passwords, required folders, that the Clinica table can
 * be queried and is empty, and that no exam still would be overwritten. Only then does it create
 * folders, open a transaction and have `Writer` insert the rows. After that it writes stills,
 * signatures, style pictures, an optional clip, the recorder script and the shipped resources
 * through `Files`, which records each finished path. A failed file or commit deletes the recorded
 * files and returns false. `m_summary` is filled only after a successful commit.
 */
#include "app/demo/DemoClinic.h"

#include "app/ConfigReader.h"
#include "app/demo/DemoClinic_p.h"
#include "app/demo/DemoContent.h"
#include "app/demo/DemoPictures.h"
#include "app/startup/ProductConstants.h"
#include "app/InterfacePictures.h"
#include "app/SettingsStore.h"
#include "app/users/GeneratedPassword.h"
#include "components/datalibrary/TransactionScope.h"
#include "data/Database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <numeric>

// The shipped panel layouts are compiled into the library; a static library
// needs its resources registered by hand.
static void registerDemoResources()
{
    // This must run before the `QDirIterator` loops over the ":/demo/..." roots, which is why
    // `seed` calls it just before copying.
    Q_INIT_RESOURCE(demo_panels);
}

using namespace DemoContent;
using namespace DemoClinicInternal;

namespace {

// `targetOf` compares a root against these three constants to choose the destination folder. The
// copy loop strips the root and its slash from each path it finds.
const QString kPanelResources = QStringLiteral(":/demo/panels");
const QString kReportResources = QStringLiteral(":/demo/reports");
const QString kLayoutResources = QStringLiteral(":/demo/layouts");

// Turns backslashes into slashes and adds a trailing slash, so callers can append file names
// directly. For example "C:\Imagens" becomes "C:/Imagens/". An empty value stays empty, so "not
// configured" can still be detected.
QString withSlash(QString folder)
{
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Exam numbers as automatic numbering gives them: two-digit year, six-digit
// counter per type and year in date order, and the type's Sigla.
QList<PlannedExam> plan(const QDate &today, QHash<int, int> *lastThisYear)
{
    const QList<Exam> &list = exams();
    QList<PlannedExam> planned;
    for (const Exam &e : list)
        planned << PlannedExam{&e, today.addDays(-e.daysAgo), QString()};
    // The exams are sorted by index, not moved, so that `planned` keeps the order of `exams()`.
    // `seed` pairs `planned[i]` with `stills[i]` and with the exam index it passes to `Writer`.
    QList<int> order(planned.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorting by date lets counters rise in date order. `stable_sort` keeps list order for exams
    // on the same day.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return planned[a].date < planned[b].date; });
    QHash<QPair<int, int>, int> counters;
    for (int i : order) {
        PlannedExam &p = planned[i];
        // A missing key starts at 0, so the first exam of a type in a year gets 1. The second exam
        // of that type in the same year gets "yy000002" followed by the sigla, where yy is the
        // year's last two digits.
        const int n = ++counters[qMakePair(p.exam->type, p.date.year())];
        p.number = p.date.toString(QStringLiteral("yy")) + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'))
            + typeOf(p.exam->type).sigla;
    }
    // Only counters for the current year are reported. `seed` hands these to `Writer::examTypes`
    // as each type's last number this year.
    for (auto it = counters.cbegin(); it != counters.cend(); ++it) {
        if (it.key().second == today.year())
            lastThisYear->insert(it.key().first, it.value());
    }
    return planned;
}

QString stillName(const QString &number, int index)
{
    // `index` is zero-based and the file suffix is one-based with three digits. Index 0 of an exam
    // therefore gives the exam number followed by "001.jpg".
    return number + QStringLiteral("%1.jpg").arg(index + 1, 3, 10, QLatin1Char('0'));
}

QImage still(const ExamType &type, const QString &number, int index)
{
    // The seed depends only on the exam number and the still's index, so stills of one exam differ
    // from each other. A `stills` value outside the three cases falls through and returns a null
    // `QImage`.
    const quint32 seed = qHash(number) ^ quint32(index * 7919);
    switch (type.stills) {
    case Stills::Histology: return DemoPictures::histology(seed);
    case Stills::Smear: return DemoPictures::papSmear(seed);
    case Stills::Endoscopy: return DemoPictures::endoscopy(seed);
    }
    return {};
}

// Files written by one run, removed again when the run fails.
class Files
{
public:
    bool jpeg(const QImage &image, const QString &path) { return picture(image, path, "jpg"); }

    // Writes through `QSaveFile`, so a failed write leaves no partial file at `path`. The path
    // joins `written` only after `commit` succeeds, so `removeWritten` deletes only files this run
    // finished. Quality 90 only matters to formats that use it, such as jpg.
    bool picture(const QImage &image, const QString &path, const char *format)
    {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return fail(path, file.errorString());
        QImageWriter writer(&file, format);
        writer.setQuality(90);
        if (!writer.write(image)) {
            file.cancelWriting();
            return fail(path, writer.errorString());
        }
        if (!file.commit())
            return fail(path, file.errorString());
        written << path;
        return true;
    }

    // Reads the whole source into memory and writes it through `QSaveFile`. Any failure in open,
    // write or commit reports `out`'s error text.
    bool copy(const QString &source, const QString &path)
    {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return fail(source, in.errorString());
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit())
            return fail(path, out.errorString());
        written << path;
        return true;
    }

    // Deletes every recorded path and empties the list, so a second call does nothing.
    void removeWritten()
    {
        for (const QString &path : std::as_const(written))
            QFile::remove(path);
        written.clear();
    }

    // `seed` also appends to `written` for the clip and the recorder script, and sets `error`
    // itself for folder and clip failures. `error` holds the message of the failure that set `ok`
    // false.
    QStringList written;
    QString error;

private:
    // Always returns false, so that callers can write `return fail(...)`.
    bool fail(const QString &path, const QString &why)
    {
        error = QStringLiteral("Ao gravar o arquivo '%1', ocorreu o seguinte erro: %2").arg(path, why);
        return false;
    }
};

// A text for the shell between single quotes.
QString shellQuoted(const QString &text)
{
    QString quoted = text;
    // Each single quote closes the quoting, adds an escaped quote and reopens it. "O'Neil" thus
    // becomes 'O'\''Neil'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The stand-in for the clinic's disc recorder.
QByteArray recorderScript(const QString &setFolder, const QString &videoFolder, const QString &discsFolder)
{
    // `QString::arg` fills only %1 to %3 with the quoted folders, so printf's "%s" reaches the
    // script unchanged. The script takes the exam as the text after the last comma of its argument
    // and exits with 2 when it is empty or not alphanumeric. It copies the set folder's regular
    // files and the clips whose names start with the exam number into one folder per exam, then
    // stores its argument in gravacao.txt.
    const QString script = QStringLiteral(
        "#!/bin/sh\n"
        "# VideoBackup of the demo clinic: a stand-in for the clinic's CD/DVD\n"
        "# recorder. It burns nothing: it copies the exam's PDF set and its clips\n"
        "# into a folder of the demo, one folder per exam.\n"
        "# Called with one argument: \"login,name,exam\".\n"
        "set -u\n"
        "set_folder=%1\n"
        "video_folder=%2\n"
        "discs=%3\n"
        "exam=${1##*,}\n"
        "case \"$exam\" in\n"
        "  ''|*[!A-Za-z0-9]*) echo \"VideoBackup: exame inválido\" >&2; exit 2 ;;\n"
        "esac\n"
        "target=\"$discs/$exam\"\n"
        "mkdir -p \"$target\" || exit 1\n"
        "for f in \"$set_folder\"/*; do\n"
        "  if [ -f \"$f\" ]; then cp \"$f\" \"$target/\" || exit 1; fi\n"
        "done\n"
        "for f in \"$video_folder\"/\"$exam\"*.avi; do\n"
        "  if [ -f \"$f\" ]; then cp \"$f\" \"$target/\" || exit 1; fi\n"
        "done\n"
        "printf '%s\\n' \"$1\" > \"$target/gravacao.txt\"\n")
        .arg(shellQuoted(setFolder), shellQuoted(videoFolder), shellQuoted(discsFolder));
    return script.toUtf8();
}

} // namespace

namespace DemoClinicInternal {

const ExamType &typeOf(int code)
{
    const QList<ExamType> &types = examTypes();
    // The result of `find_if` is dereferenced without a check, so `code` must be one of the codes
    // in `examTypes()`.
    return *std::find_if(types.begin(), types.end(), [code](const ExamType &t) { return t.code == code; });
}

QString signatureName(int index)
{
    // Zero-based index, one-based name: index 0 gives "assinatura1.png".
    return QStringLiteral("assinatura%1.png").arg(index + 1);
}

} // namespace DemoClinicInternal

// Every folder goes through `withSlash`; `secretKeyFile` is a file, so it is only trimmed.
// `others` receives each non-empty configured folder except images and panel layouts. Folders such
// as styles can appear in it again, which is harmless because `seed` creates them with `mkpath`.
DemoClinic::Folders DemoClinic::Folders::fromConfig(const ConfigReader &config)
{
    Folders f;
    f.images = withSlash(config.value(ConfigKeys::ImagesFolder));
    f.panelLayouts = withSlash(config.value(ConfigKeys::PanelLayoutsFolder));
    f.styles = withSlash(config.value(ConfigKeys::StyleKey));
    f.reportTemplates = withSlash(config.value(ConfigKeys::ReportPrintTemplatesFolder));
    f.listReports = withSlash(config.value(ConfigKeys::ReportTemplatesFolder));
    f.reportFiles = withSlash(config.value(ConfigKeys::ReportFilesFolder));
    f.pageLayouts = withSlash(config.value(ConfigKeys::PageLayoutsFolder));
    f.printLayouts = withSlash(config.value(ConfigKeys::PrintLayoutsXmlFolder));
    f.signatures = withSlash(config.value(ConfigKeys::SignaturesFolder));
    f.video = withSlash(config.value(ConfigKeys::VideoFolder));
    f.serverProgram = withSlash(config.value(ConfigKeys::ServerProgramFolder));
    f.programFiles = withSlash(config.value(ConfigKeys::ProgramFilesFolder));
    f.secretKeyFile = config.value(ConfigKeys::SecretKeyFile).trimmed();
    for (const ConfigKey &key : ConfigKeys::folders()) {
        const QString folder = withSlash(config.value(key));
        if (!folder.isEmpty() && folder != f.images && folder != f.panelLayouts)
            f.others << folder;
    }
    return f;
}

DemoClinic::DemoClinic(const QSqlDatabase &db, const Folders &folders)
    : m_db(db), m_folders(folders), m_today(QDate::currentDate())
{
    // These seven folders are normalised again because `Folders` may be built by hand rather than
    // by `fromConfig`. The report and layout folders are not normalised here; `targetOf` passes
    // them through `withSlash` when it uses them.
    m_folders.images = withSlash(m_folders.images);
    m_folders.panelLayouts = withSlash(m_folders.panelLayouts);
    m_folders.styles = withSlash(m_folders.styles);
    m_folders.signatures = withSlash(m_folders.signatures);
    m_folders.video = withSlash(m_folders.video);
    m_folders.serverProgram = withSlash(m_folders.serverProgram);
    m_folders.programFiles = withSlash(m_folders.programFiles);
    // The computer name start-up looks the workstation up by.
    m_workstation = QHostInfo::localHostName();
}

void DemoClinic::setToday(const QDate &today)
{
    m_today = today;
}

void DemoClinic::setWorkstationName(const QString &name)
{
    m_workstation = name;
}

QString DemoClinic::recordedDiscsFolder(const QString &programFilesFolder)
{
    const QString root = withSlash(programFilesFolder);
    // An empty program-files folder gives an empty result instead of a path starting at the
    // filesystem root.
    return root.isEmpty() ? QString() : root + ProductConstants::productFolderName() + QStringLiteral("/CDROM/Gravados/");
}

QStringList DemoClinic::labelFiles()
{
    return {QStringLiteral("identificacao.txt"), QStringLiteral("laminas.txt"), QStringLiteral("matricial.txt"),
            QStringLiteral("recepcao.txt")};
}

QString DemoClinic::masterLogin()
{
    return QStringLiteral("admin");
}

QString DemoClinic::physicianLogin()
{
    return QStringLiteral("carla");
}

bool DemoClinic::seed(const QString &masterPassword, const QString &physicianPassword)
{
    clearError();
    // The summary is reset first, so any refused or failed run leaves it at its defaults.
    m_summary = Summary();
    if (masterPassword.isEmpty() || physicianPassword.isEmpty()) {
        setError(BadPassword, QStringLiteral("A senha não pode ficar em branco."));
        return false;
    }
    // Holds references to the folders along with their configuration names, which the error
    // message uses.
    const struct { const QString &folder; const char *name; } required[] = {
        {m_folders.images, "ImagesFolder"}, {m_folders.panelLayouts, "PanelLayoutsFolder"}, {m_folders.styles, "StyleKey"}};
    for (const auto &r : required) {
        if (r.folder.isEmpty()) {
            setError(MissingFolder, QStringLiteral("O valor '%1' não está no arquivo de configuração.").arg(QLatin1String(r.name)));
            return false;
        }
    }

    QueryRunner probe(m_db.connectionName());
    // If this query fails, the database has no schema yet. A count above zero means a clinic
    // exists, and that is refused before anything is written.
    if (!probe.run(QStringLiteral("SELECT COUNT(*) FROM Clinica"))) {
        setError(NoSchema, QStringLiteral("O banco de dados não tem as tabelas do Vellumar (execute 'vellumar-admin init-db' antes): ")
                               + probe.lastErrorText());
        return false;
    }
    if (probe.scalar(0).toInt() > 0) {
        setError(AlreadySeeded, QStringLiteral("O banco de dados já tem uma clínica cadastrada; a clínica de demonstração "
                                               "só é criada num banco de dados vazio. Nada foi alterado."));
        return false;
    }

    QHash<int, int> lastThisYear;
    const QList<PlannedExam> planned = plan(m_today, &lastThisYear);
    QList<QStringList> stills;
    for (const PlannedExam &p : planned) {
        QStringList names;
        for (int i = 0; i < p.exam->stills; ++i) {
            names << stillName(p.number, i);
            // Every still name is checked before any folder or row is created, so a clash leaves
            // both the disk and the database untouched.
            if (QFileInfo::exists(m_folders.images + names.last())) {
                setError(FileExists, QStringLiteral("A imagem '%1' já existe; a clínica de demonstração não substitui "
                                                    "imagens. Nada foi alterado.").arg(m_folders.images + names.last()));
                return false;
            }
        }
        stills << names;
    }

    QStringList folders{m_folders.images, m_folders.panelLayouts, m_folders.styles};
    folders << m_folders.others;
    if (!m_folders.signatures.isEmpty())
        folders << m_folders.signatures;
    for (const QString &folder : std::as_const(folders)) {
        // These folders are created before the transaction begins.
        if (!QDir().mkpath(folder)) {
            setError(MissingFolder, QStringLiteral("Não foi possível criar a pasta '%1'.").arg(folder));
            return false;
        }
    }

    TransactionScope scope(m_db);
    if (!beginTransaction(scope))
        return false;
    // One generated password per patient, in the same order as `patients()`.
    QStringList internetPasswords;
    for (qsizetype i = 0; i < DemoContent::patients().size(); ++i)
        internetPasswords << GeneratedPassword::make(8);
    Writer w(m_db, m_today);
    w.clinic(m_workstation);
    QStringList labelPrinters;
    for (const QString &file : labelFiles())
        labelPrinters << QStringLiteral("file:") + file;
    w.labels(labelPrinters);
    w.pathologists(!m_folders.signatures.isEmpty());
    w.users(masterPassword, physicianPassword);
    w.mailAccount(m_folders.secretKeyFile);
    w.examTypes(lastThisYear);
    w.rows.exec(Database::dialectOf(m_db).identityPastMax(QStringLiteral("Exame_Tipo"), QStringLiteral("Id_Exame_Tipo")));
    w.registries();
    w.billing();
    w.coding();
    w.patients(internetPasswords);
    w.archivedExams();
    // The signed endoscopy gets a clip: its last still is the clip's picture.
    qsizetype clipExam = -1;
    // The clip exam is the first exam whose type has endoscopy stills, whose report is signed and
    // which has at least one still. It stays -1 when there is no clip writer or no video folder.
    if (m_clipWriter && !m_folders.video.isEmpty()) {
        for (qsizetype i = 0; i < planned.size() && clipExam < 0; ++i)
            if (typeOf(planned.at(i).exam->type).stills == Stills::Endoscopy && planned.at(i).exam->signedReport
                && !stills.at(i).isEmpty())
                clipExam = i;
    }
    for (qsizetype i = 0; i < planned.size(); ++i)
        w.exam(planned.at(i), int(i), stills.at(i), i == clipExam ? int(stills.at(i).size() - 1) : -1);
    w.echocardiography();
    // The `Writer` calls are not checked one by one; `rows` keeps the failure, and it is reported
    // once here.
    if (w.rows.failed()) {
        setError(w.rows.errorNumber(), w.rows.errorText());
        return false;
    }

    Files files;
    bool ok = true;
    // Every file loop tests `ok`, so the first failure stops all further writes. The loops that
    // follow still run but write nothing.
    for (qsizetype i = 0; ok && i < planned.size(); ++i) {
        const ExamType &type = typeOf(planned.at(i).exam->type);
        for (qsizetype k = 0; ok && k < stills.at(i).size(); ++k)
            ok = files.jpeg(still(type, planned.at(i).number, int(k)), m_folders.images + stills.at(i).at(k));
    }
    for (qsizetype i = 0; ok && !m_folders.signatures.isEmpty() && i < DemoContent::pathologists().size(); ++i) {
        const QString path = m_folders.signatures + signatureName(int(i));
        // Existing signatures are left alone, but unlike the other kept files they are not added
        // to `kept`.
        if (!QFileInfo::exists(path))
            ok = files.picture(DemoPictures::signature(DemoContent::pathologists().at(i).name, quint32(31 + i)), path, "png");
    }
    // Counts the existing files left untouched; it becomes `Summary::filesKept`.
    int kept = 0;
    for (const DemoPictures::Style &style : DemoPictures::styles()) {
        const QString folder = m_folders.styles + style.name + QLatin1Char('/');
        if (ok && !QDir().mkpath(folder)) {
            files.error = QStringLiteral("Não foi possível criar a pasta '%1'.").arg(folder);
            ok = false;
        }
        for (const QSize size : {QSize(640, 480), QSize(800, 600), QSize(1024, 768)}) {
            // Each entrance picture is named by its width, for example "Entrada800.jpg".
            const QString path = folder + QStringLiteral("Entrada%1.jpg").arg(size.width());
            if (ok && QFileInfo::exists(path))
                ++kept;
            else if (ok)
                ok = files.jpeg(DemoPictures::entrance(style, size), path);
        }
        const QString handle = folder + QStringLiteral("botaomover.jpg");
        if (ok && QFileInfo::exists(handle))
            ++kept;
        else if (ok)
            ok = files.jpeg(DemoPictures::dragHandle(style), handle);
        // The main window's buttons, each file in the format its name gives.
        for (const InterfacePictures::ButtonPicture &button :
             InterfacePictures::mainWindowButtons() + InterfacePictures::statusPictures()) {
            // The writer format comes from the lowercased suffix, so a name ending in ".PNG" is
            // written as png.
            const QString path = folder + button.file;
            if (ok && QFileInfo::exists(path))
                ++kept;
            else if (ok)
                ok = files.picture(DemoPictures::buttonPicture(style, button.pictogram, button.face), path,
                                   QFileInfo(button.file).suffix().toLower().toLatin1().constData());
        }
    }
    if (ok && clipExam >= 0) {
        const QString still = stills.at(clipExam).last();
        // The clip shares the base name of the last still and goes to the video folder. It has 20
        // frames of 320×240 at 10 frames per second, two seconds in all. The clip writer's file
        // joins `written`, so it is deleted if a later step fails.
        const QString clip = m_folders.video + QFileInfo(still).completeBaseName() + QStringLiteral(".avi");
        QList<QImage> frames;
        const quint32 seed = qHash(planned.at(clipExam).number);
        for (int f = 0; f < 20; ++f)
            frames << DemoPictures::endoscopy(seed ^ quint32(f * 104729), QSize(320, 240));
        QString why;
        if (QFileInfo::exists(clip)) {
            ++kept;
        } else if (m_clipWriter(clip, frames, 10, &why)) {
            files.written << clip;
        } else {
            files.error = QStringLiteral("Ao gravar o arquivo '%1', ocorreu o seguinte erro: %2").arg(clip, why);
            ok = false;
        }
    }
    // The CD set's folder, and the recorder that "burns" it into the demo.
    const QString cdSet = m_folders.programFiles.isEmpty()
        ? QString()
        : m_folders.programFiles + ProductConstants::productFolderName() + QStringLiteral("/CDROM/Temp/PDF/");
    // Without a program-files folder there is no CD set, and so no recorder.
    if (ok && !cdSet.isEmpty() && !QDir().mkpath(cdSet)) {
        files.error = QStringLiteral("Não foi possível criar a pasta '%1'.").arg(cdSet);
        ok = false;
    }
    if (ok && !cdSet.isEmpty() && !m_folders.serverProgram.isEmpty()) {
        const QString recorder = m_folders.serverProgram + QStringLiteral("VideoBackup");
        // An existing recorder is kept. A new one is made executable for its owner only; the
        // result of `setPermissions` is not checked.
        if (QFileInfo::exists(recorder)) {
            ++kept;
        } else {
            QSaveFile file(recorder);
            const QByteArray script = recorderScript(cdSet, m_folders.video, recordedDiscsFolder(m_folders.programFiles));
            if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size() || !file.commit()) {
                files.error = QStringLiteral("Ao gravar o arquivo '%1', ocorreu o seguinte erro: %2").arg(recorder, file.errorString());
                ok = false;
            } else {
                files.written << recorder;
                QFile::setPermissions(recorder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            }
        }
    }
    registerDemoResources();
    // Each shipped file goes to the folder of its kind; a kind whose folder
    // is not configured is left out.
    const auto targetOf = [this](const QString &root, const QString &relative) -> QString {
        if (root == kPanelResources)
            return m_folders.panelLayouts.isEmpty() ? QString() : m_folders.panelLayouts + relative;
        const QString suffix = QFileInfo(relative).suffix().toLower();
        QString folder;
        bool layout = false;
        QFileInfo(relative).completeBaseName().toInt(&layout);
        // Layouts are numbered; a named report is a list report of the report window.
        if (root == kReportResources)
            folder = suffix == QLatin1String("lau") ? m_folders.reportFiles : layout ? m_folders.reportTemplates : m_folders.listReports;
        else
            folder = suffix == QLatin1String("xml") ? m_folders.printLayouts : m_folders.pageLayouts;
        return folder.isEmpty() ? QString() : withSlash(folder) + relative;
    };
    for (const QString &root : {kPanelResources, kReportResources, kLayoutResources}) {
        QDirIterator shipped(root, QDir::Files, QDirIterator::Subdirectories);
        while (ok && shipped.hasNext()) {
            const QString source = shipped.next();
            // Strips the root and its slash, so ":/demo/panels/a/b.xml" becomes "a/b.xml", which
            // keeps subfolders.
            const QString target = targetOf(root, source.mid(root.size() + 1));
            if (target.isEmpty())
                continue;
            if (QFileInfo::exists(target)) {
                ++kept;
                continue;
            }
            // Creates any subfolders the relative path brings.
            if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
                files.error = QStringLiteral("Não foi possível criar a pasta '%1'.").arg(QFileInfo(target).absolutePath());
                ok = false;
            } else {
                ok = files.copy(source, target);
            }
        }
    }
    // File failures return before the commit, so the rows are never committed, and the files this
    // run wrote are deleted.
    if (!ok) {
        files.removeWritten();
        setError(FileFailed, files.error);
        return false;
    }
    // A failed commit deletes the files as well, since they would describe rows that were not
    // kept.
    if (!commitTransaction(scope)) {
        files.removeWritten();
        return false;
    }

    m_summary.clinicId = w.clinicId;
    m_summary.workstationId = w.workstationId;
    m_summary.clinicName = DemoContent::clinicName();
    m_summary.clientId = w.clientId;
    // The responsible physician is the first pathologist listed in the demo content.
    m_summary.responsible = DemoContent::pathologists().first().name;
    m_summary.workstationName = m_workstation;
    for (const PlannedExam &p : planned)
        m_summary.examNumbers << p.number;
    for (const QStringList &names : std::as_const(stills))
        m_summary.images += int(names.size());
    m_summary.filesWritten = files.written;
    if (clipExam >= 0)
        m_summary.clipExam = planned.at(clipExam).number;
    m_summary.filesKept = kept;
    return true;
}

void DemoClinic::presetNewExams(const Summary &summary, SettingsStore &store)
{
    // Each setting is filled only while it is still empty and the summary has a value for it, so
    // choices the user already made are kept.
    if (summary.clientId > 0 && store.text(SettingKeys::LastClient).isEmpty())
        store.setText(SettingKeys::LastClient, QString::number(summary.clientId));
    if (!summary.responsible.isEmpty() && store.text(SettingKeys::LastResponsiblePathologist).isEmpty())
        store.setText(SettingKeys::LastResponsiblePathologist, summary.responsible);
}
