#pragma once

#include "components/datalibrary/DataObject.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class ConfigReader;
class SettingsStore;

// Fills an empty, freshly initialised shared database with a demo clinic:
// the clinic and this workstation, a master user and a pathologist with their
// profiles, permissions and areas, exam types with stages, stage groups and
// automatic numbering, templates, registries, a few ICD-10 and ICD-O codes,
// the clinic's report options, patients and exams (signed and not, today and
// earlier) with their stages, pages and images. It also prepares the folders
// of the configuration: the exam images, the shipped panel layouts and the
// interface pictures of the three styles. The workstation's four label
// buttons print into files ("file:NAME" printers in the label output folder).
// Given a clip writer and the video folder, an endoscopy exam gets a clip; the
// server's program folder gets a stand-in for the disc recorder ("VideoBackup",
// which copies an exam's CD set into the demo) and the program-files folder
// the CD set's folder.
//
// Everything is one transaction; the files written are removed again when it
// fails. A database that already holds a clinic is refused and left as it is.
// Existing panel layouts and interface pictures are kept, never overwritten.
class DemoClinic : public DataObject
{
public:
    struct Folders
    {
        QString images;         // ImagesFolder
        QString panelLayouts;   // PanelLayoutsFolder
        QString styles;         // StyleKey: one subfolder per style
        QString reportTemplates;  // ReportPrintTemplatesFolder: the ".rpt" templates
        QString listReports;      // ReportTemplatesFolder: the report window's list reports
        QString reportFiles;      // ReportFilesFolder: the ".lau" page definitions
        QString pageLayouts;      // PageLayoutsFolder: the numbered page layouts
        QString printLayouts;     // PrintLayoutsXmlFolder: "layoutsdeimpressao.xml"
        QString signatures;       // SignaturesFolder: the physicians' signature pictures
        QString video;            // VideoFolder: the clips of the exams
        QString serverProgram;    // ServerProgramFolder: the stand-in disc recorder
        QString programFiles;     // ProgramFilesFolder: the CD set's folder and the discs "burnt"
        QString secretKeyFile;    // SecretKeyFile: seals the physician's mail password; none, no account
        QStringList others;     // the other folders of the configuration, created empty

        static Folders fromConfig(const ConfigReader &config);
    };

    struct Summary
    {
        int clinicId = 0;
        int workstationId = 0;
        QString clinicName;
        QString workstationName;
        QStringList examNumbers;
        QStringList filesWritten;
        int filesKept = 0;      // panel layouts and pictures that were already there
        int images = 0;
        int clientId = 0;       // the clinic's one logo (Número_Cliente)
        QString responsible;    // the physician user, as exams name their responsible
        QString clipExam;       // the exam with a clip; empty when none was written
    };

    // Writes a clip of `frames` at `framesPerSecond` into `file`; false with
    // the reason in `error`.
    using ClipWriter = std::function<bool(const QString &file, const QList<QImage> &frames, int framesPerSecond, QString *error)>;

    DemoClinic(const QSqlDatabase &db, const Folders &folders);

    // The day the demo's exams are dated from; today unless set.
    void setToday(const QDate &today);
    // The name registered for this workstation; the host name unless set.
    void setWorkstationName(const QString &name);
    // Unset, the demo has no clip.
    void setClipWriter(ClipWriter writer) { m_clipWriter = std::move(writer); }

    // The stand-in recorder's folder of "burnt" discs, one folder per exam.
    static QString recordedDiscsFolder(const QString &programFilesFolder);
    // The file names of the label buttons' printers ("file:" + name), button 1 to 4.
    static QStringList labelFiles();

    bool seed(const QString &masterPassword, const QString &physicianPassword);
    const Summary &summary() const { return m_summary; }

    static QString masterLogin();
    static QString physicianLogin();

    // A new exam of this user starts with the demo's logo and responsible
    // physician, as after an exam saved with them; choices the user already
    // made stay.
    static void presetNewExams(const Summary &summary, SettingsStore &store);

    // Refusal numbers; database errors carry the engine's.
    enum Error { AlreadySeeded = 1, NoSchema, MissingFolder, FileExists, FileFailed, BadPassword };

private:
    QSqlDatabase m_db;
    Folders m_folders;
    QDate m_today;
    QString m_workstation;
    ClipWriter m_clipWriter;
    Summary m_summary;
};
